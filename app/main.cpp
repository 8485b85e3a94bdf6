// rodazir: reports on the polls and questionnaires of the board. Start-up,
// then the first argument decides: none interactive use, "/u", "/p" or "/q"
// one batch report, anything else the usage screen.
#include <cstdio>
#include <cstring>

#include "app/appstate.h"
#include "app/batch.h"
#include "app/images.h"
#include "app/interactive.h"
#include "app/reportout.h"
#include "platform/video.h"
#include "screen/video.h"
#include "support/options.h"
#include "support/text.h"

namespace {

// Start-up steps before the first argument is read: report stream, screen,
// start screen, display mode, images, hidden cursor.
void startup() {
  rout.stream = stdout;
  scrinit();
  scrsave(startscreen, 0, screensize);
  scrconfig();
  monoimage(image1);
  monoimage(image2);
  monoimage(image3);
  monoimage(usageimage);
  cursorset(0);
}

// One batch run of the switch kind ('u', 'p' or 'q'); exit status 0.
int batchrun(char kind, int argc, char** argv) {
  openall();
  BatchArgs args;
  std::memset(&args, 0, sizeof args);
  gatherargs(&args, argc, argv, 2, kind == 'u');
  if (kind == 'u') batchuser(args.uid, args.name, args.option);
  else if (kind == 'p') batchpoll(args.name, args.option);
  else batchquest(args.name, args.option);
  endscreen(0);
  closeall();
  return 0;
}

}  // namespace

// Sets up the display, then runs the program as the first argument says.
int main(int argc, char** argv) {
  platform::start(argc, argv);
  startup();
  if (argc < 2) return interactive();
  const char* first = argv[1];
  if (samestr(first, "/u")) return batchrun('u', argc, argv);
  if (samestr(first, "/p")) return batchrun('p', argc, argv);
  if (samestr(first, "/q")) return batchrun('q', argc, argv);
  usage();
}
