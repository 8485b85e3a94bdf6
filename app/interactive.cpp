// Interactive use: the outer loop over the dialogs and reports.
#include "app/interactive.h"

#include "app/dialogs.h"

// First version: the dialogs are being connected; the loop follows.
int interactive() { return 0; }
