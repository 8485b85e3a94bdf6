// rfutil's sequential-file reader over any bytes: records or a Failure that
// names the file. Records written back in the same form read back the same.
#include <string>
#include <vector>

#include "tools/rfutil/failure.h"
#include "tools/rfutil/sequential.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> records;
  try {
    records = readsequential(bytes, "fuzz.seq");
  } catch (const Failure& f) {
    if (std::string(f.what()).find("fuzz.seq") == std::string::npos) __builtin_trap();
    return 0;
  }
  std::string again;
  for (const std::string& r : records) again += seqrecord(r);
  again += seqend;
  if (readsequential(again, "again.seq") != records) __builtin_trap();
  return 0;
}
