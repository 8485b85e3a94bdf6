// rodazir: reports on the polls and questionnaires of the board. A first
// argument that does not begin with "/" (a command of the Linux command line,
// an option, or a typo of either) goes to climain. Otherwise, after start-up:
// no argument interactive use (status 1 on a terminal that cannot show the
// menus), "/u", "/p" or "/q" one batch report, anything else the usage
// screen.
#include <cstring>

#include "app/appstate.h"
#include "app/batch.h"
#include "app/cli.h"
#include "app/interactive.h"
#include "fatalbox/fatalbox.h"
#include "platform/pc.h"
#include "support/text.h"

namespace {

// One batch run of the switch kind ('u', 'p' or 'q'); exit status 0 when the
// report was produced where asked, else 1 with a line on standard error.
int batchrun(char kind, int argc, char** argv) {
  openall();
  BatchArgs args;
  std::memset(&args, 0, sizeof args);
  gatherargs(&args, argc, argv, 2, kind == 'u');
  if (kind == 'u') batchuser(&args);
  else if (kind == 'p') batchpoll(&args);
  else batchquest(&args);
  endscreen(0);
  closeall();
  return batchexit();
}

}  // namespace

// Sets up the fatal path and the display, then runs the program as the first
// argument says.
int main(int argc, char** argv) {
  usefatalbox();
  if (argc >= 2 && argv[1][0] && argv[1][0] != '/') return climain(argc, argv);
  if (argc < 2 && platform::nomenusterminal()) return 1;
  platform::start(argc, argv);
  appstart();
  if (argc < 2) return interactive();
  const char* first = argv[1];
  if (samestr(first, "/u")) return batchrun('u', argc, argv);
  if (samestr(first, "/p")) return batchrun('p', argc, argv);
  if (samestr(first, "/q")) return batchrun('q', argc, argv);
  usage();
}
