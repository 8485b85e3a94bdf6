// Test program for the fatal path: sets the error box as the path and starts
// the display like the report program, then ends through the path named by
// its first argument. A first argument "plain" before the mode leaves both
// out: the program ends through the plain path of a program without a screen.
//   fatal | memfail | nested | long | lines   end through fatalf or memfail
//   notice         fatalf, its hook waiting for a key while the blinking
//                  notice is up
//   spr N          spr of N characters (prints the caller's address first)
//   opt FILE NAME  prints the option's value (or "(null)")
//   oom            memget under a small data limit until the heap runs out
// A second argument "mono" switches to the monochrome display first. At exit
// the attributes of a few cells of the error box go to standard output when
// that is no terminal.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/pc.h"
#include "screen/cells.h"
#include "screen/console.h"
#include "support/keyboard.h"
#include "fatalbox/fatalbox.h"
#include "support/fatal.h"
#include "support/memory.h"
#include "support/options.h"
#include "support/text.h"

namespace {

// Blocks taken by the oom mode, chained through their first bytes.
void* hoard = nullptr;

// Gives the oom mode's blocks back so that the display can print at exit.
void freehoard() {
  while (hoard) {
    void* next = *static_cast<void**>(hoard);
    std::free(hoard);
    hoard = next;
  }
}

// Takes 64 KB blocks under a 64 MB data limit until memget has to fail.
[[noreturn]] void exhaust() {
  std::atexit(freehoard);
  rlimit lim{64u << 20, 64u << 20};
  setrlimit(RLIMIT_DATA, &lim);
  for (;;) {
    void* p = memget(65535);
    *static_cast<void**>(p) = hoard;
    hoard = p;
  }
}

// Waits for a key, with the screen shown.
void keyhook(const char*) { getkey(); }

// Prints the attributes of the outer frame, inner frame and inside of the box,
// and where the cursor was left.
void dumpbox() {
  const uint8_t* cells = platform::cells();
  const int probes[][2] = {{7, 8}, {8, 9}, {9, 9}, {71, 13}, {70, 13}, {74, 9}};
  for (const auto& p : probes)
    std::printf("cell %d,%d %02X\n", p[0], p[1], cells[(p[1] * 80 + p[0]) * 2 + 1]);
  std::printf("cursor %d,%d\n", curx(), cury());
  std::fflush(stdout);
}

// Tells that the hook ran, with the name it got and the log's size by then.
void printhook(const char* name) {
  long size = -1;
  if (FILE* f = std::fopen(name, "rb")) {
    std::fseek(f, 0, SEEK_END);
    size = std::ftell(f);
    std::fclose(f);
  }
  std::printf("hook %s %ld\n", name, size);
}

// Raises a second fatal error while the first one is being shown.
void nestedhook(const char*) { fatalf("SECOND %s", "ERROR"); }

// Calls spr with a text of n characters; prints where the call comes from.
__attribute__((noinline)) void callspr(int n) {
  std::printf("callspr %llX\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&callspr)));
  std::fflush(stdout);
  std::string text(static_cast<size_t>(n), 'x');
  char* r = spr("%s", text.c_str());
  std::printf("returned %zu\n", std::strlen(r));
}

// Ends through the path named by mode; returns only for the non-fatal modes.
int run(const std::string& mode, int argc, char** argv) {
  if (mode == "fatal") fatalf("BTRIEVE OPEN ERROR %d ON FILE \"%s\" (100%% sure)", 12, "qorpnqs2.dat");
  if (mode == "memfail") memfail();
  if (mode == "notice") {
    loghook = keyhook;
    fatalf("BTRIEVE OPEN ERROR %d ON FILE \"%s\"", 12, "qorpnqs2.dat");
  }
  if (mode == "nested") {
    loghook = nestedhook;
    fatalf("FIRST %s", "ERROR");
  }
  if (mode == "long") {
    std::string text;
    for (int i = 0; i < 128; ++i) text += static_cast<char>('A' + i % 26);
    fatalf("%s", text.c_str());
  }
  if (mode == "oom") exhaust();
  if (mode == "lines") fatalf("line one\nline two");
  if (mode == "cp437") fatalf("CAN'T OPEN \"CAF\x90\x1b[2J.DAT\"");
  if (mode == "huge") fatalf("%s", std::string(2000, 'M').c_str());
  if (mode == "spr" && argc > 2) {
    callspr(std::atoi(argv[2]));
    return 0;
  }
  if (mode == "opt" && argc > 3) {
    const char* v = optvalue(argv[2], argv[3]);
    std::printf("%s\n", v ? v : "(null)");
    return 0;
  }
  std::fprintf(stderr, "unknown mode\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "plain") == 0) {
    loghook = printhook;
    return run(argc > 2 ? argv[2] : "", argc - 1, argv + 1);
  }
  usefatalbox();
  platform::start(argc, argv);
  scrinit();
  std::string mode = argc > 1 ? argv[1] : "";
  if (argc > 2 && std::strcmp(argv[2], "mono") == 0) scrcolor = 0;
  if (!isatty(1)) std::atexit(dumpbox);
  loghook = printhook;
  return run(mode, argc, argv);
}
