// rfutil's sequential-file reader over any bytes: records or a Failure that
// names the file. Records written back in the same form read back the same.
// The bytes reach the reader as a file (an anonymous one, through /proc).
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tools/rfutil/failure.h"
#include "tools/rfutil/files.h"
#include "tools/rfutil/sequential.h"

namespace {

// An anonymous file holding bytes, and its /proc path.
struct MemFile {
  explicit MemFile(const std::string& bytes) {
    fd = memfd_create("fuzz", 0);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) __builtin_trap();
    path = "/proc/self/fd/" + std::to_string(fd);
  }
  ~MemFile() { close(fd); }
  int fd;
  std::string path;
};

// Every record of the file at path.
std::vector<std::string> readall(const std::string& path) {
  InputFile in(path);
  SeqReader reader(in);
  std::vector<std::string> records;
  std::string r;
  while (reader.next(r)) records.push_back(r);
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemFile file(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<std::string> records;
  try {
    records = readall(file.path);
  } catch (const Failure& f) {
    if (std::string(f.what()).find(file.path) == std::string::npos) __builtin_trap();
    return 0;
  }
  MemFile again("");
  {
    OutputFile out(again.path);  // a link: written directly
    SeqWriter writer(out);
    for (const std::string& r : records) writer.put(r.data(), r.size());
    writer.finish();
    out.commit();
  }
  if (readall(again.path) != records) __builtin_trap();
  return 0;
}
