// rodazir: reports on the polls and questionnaires of the board.
#include "app/batch.h"
#include "platform/video.h"

// Sets up the display, then runs the program.
int main(int argc, char** argv) {
  platform::start(argc, argv);
  return rodazirmain(argc, argv);
}
