// The usage screen.
#include <cstdlib>

#include "app/batch.h"
#include "app/images.h"
#include "screen/console.h"
#include "screen/cells.h"
#include "screen/window.h"

// The usage image on a cleared screen; the text stays after the program ends.
void usage() {
  scrclear(nullptr, 7);
  imgwindow(usageimage, 0, 0, 79, 22, 0, 0);
  locate(0, 23);
  cursorset(1);
  closeall();
  exit(0);
}
