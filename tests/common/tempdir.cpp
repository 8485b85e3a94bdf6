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

std::map<std::string, std::string> snapshot(const std::string& dir, Keep keep) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string path = it->path().string();
    std::string& entry = files[it->path().filename().string()];
    std::error_code linkerr;
    struct stat sb {};
    if (lstat(path.c_str(), &sb) != 0) {
      entry = "<gone>";
      continue;
    }
    if (S_ISREG(sb.st_mode)) entry = readfile(path);
    else if (S_ISDIR(sb.st_mode)) entry = "<dir>";
    else if (S_ISLNK(sb.st_mode)) entry = "<link to " + fs::read_symlink(path, linkerr).string() + ">";
    else entry = "<special>";
    if (keep == Keep::modeandtime)
      entry = std::to_string(sb.st_mode) + " " + std::to_string(sb.st_mtim.tv_sec) + "." +
              std::to_string(sb.st_mtim.tv_nsec) + " " + entry;
  }
  return files;
}

}  // namespace testcommon
