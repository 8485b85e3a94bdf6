// A small program over the record-file layer, for tests that need the fatal
// path as a real process: "recfile_probe NAME RECLEN" opens and closes a file.
#include <cstdio>
#include <cstdlib>

#include "fatalbox/fatalbox.h"
#include "platform/pc.h"
#include "recfile/recfile.h"

// Opens the file named in argv[1] with the record length in argv[2].
int main(int argc, char** argv) {
  usefatalbox();
  platform::start(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: recfile_probe NAME RECLEN\n");
    return 2;
  }
  RecFile* f = rfopen(argv[1], static_cast<uint16_t>(std::atoi(argv[2])), nullptr);
  std::printf("opened %s keylen0=%u\n", f->name, f->keylen[0]);
  rfclose(f);
  return 0;
}
