// rfutil's description-file parser over any text: it either builds a Create
// buffer or throws Failure naming the file; nothing else.
#include <string>

#include "tools/rfutil/describe.h"
#include "tools/rfutil/failure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    Description d = describe(text, "fuzz.des");
    // A Create buffer always holds at least the 16-byte file header.
    if (d.layout.size() < 16) __builtin_trap();
  } catch (const Failure& f) {
    if (std::string(f.what()).find("fuzz.des") == std::string::npos) __builtin_trap();
  }
  return 0;
}
