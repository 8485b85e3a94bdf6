// Option lookup in a message source file of any bytes: the name to look up
// is taken from the first line of the input, the rest is the file.
#include <cstdio>
#include <cstring>
#include <string>

#include "support/options.h"
#include "support/text.h"
#include "tests/fuzz/fuzzcommon.h"

namespace {

struct Lookup {
  std::string path;
  std::string name;
};

// Looks the name up; the value found must be a terminated text of at most
// 199 characters inside the value buffer.
void lookup(void* arg) {
  auto* l = static_cast<Lookup*>(arg);
  const char* v = optvalue(l->path.c_str(), l->name.c_str());
  if (v && std::strlen(v) > 199) __builtin_trap();
}

// The value reader on its own, over the same bytes as a stream.
void body(const uint8_t* data, size_t size) {
  FILE* fp = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!fp) return;
  char dest[200];
  int r = optbody(fp, dest);
  if (r != 0 && r != 1) __builtin_trap();
  if (std::strlen(dest) > 199) __builtin_trap();
  std::fclose(fp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::setup();
  const uint8_t* nl = static_cast<const uint8_t*>(std::memchr(data, '\n', size < 16 ? size : 16));
  size_t namelen = nl ? size_t(nl - data) : 0;
  Lookup l;
  l.name.assign(reinterpret_cast<const char*>(data), namelen);
  if (l.name.find('\0') != std::string::npos) l.name.clear();
  if (l.name.empty()) l.name = "CRT";
  size_t skip = nl ? namelen + 1 : 0;
  l.path = fuzzing::writefile("tqsvorex.msg", data + skip, size - skip);
  if (!fuzzing::guarded(lookup, &l)) fuzzing::closeleaked(l.path);
  if (size > 0) body(data, size);
  return 0;
}
