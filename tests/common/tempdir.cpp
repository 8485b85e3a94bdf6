// Temporary directories, whole-file reads and directory snapshots for tests.
#include "tests/common/tempdir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testcommon {

// Creates a fresh directory under TMPDIR (or /tmp).
TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/rodazir-test-XXXXXX";
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed: " + templ);
  dir = templ;
}

// Removes the directory and everything below it.
TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// The full path of a name inside the directory.
std::string TempDir::file(const std::string& name) const { return dir + "/" + name; }

// Writes bytes to a file in the directory and returns its path.
std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  std::string p = file(name);
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return p;
}

// Reads a file of the directory.
std::string TempDir::read(const std::string& name) const { return readfile(file(name)); }

// Reads a whole file, "" when it cannot be opened.
std::string readfile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return "";
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::map<std::string, std::string> snapshot(const std::string& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string path = it->path().string();
    struct stat sb {};
    if (stat(path.c_str(), &sb) != 0) {
      files[path.substr(dir.size() + 1)] = "<unreadable>";
      continue;
    }
    files[path.substr(dir.size() + 1)] =
        std::to_string(sb.st_mode) + " " + std::to_string(sb.st_mtim.tv_sec) + "." +
        std::to_string(sb.st_mtim.tv_nsec) + " " +
        (S_ISREG(sb.st_mode) ? readfile(path) : S_ISDIR(sb.st_mode) ? std::string("<dir>") : std::string("<special>"));
  }
  return files;
}

}  // namespace testcommon
