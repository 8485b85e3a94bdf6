#pragma once
// Interactive use: the loop from the main menu through the dialogs to each
// report and back, until ESC ends it.

// Opens the record files, runs menus and reports until the user leaves with
// ESC, restores the start screen and closes everything; returns the exit
// status (0).
int interactive();
