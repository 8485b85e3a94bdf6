// Temporary directories and whole-file reads for tests.
#include "tests/common/tempdir.h"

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

}  // namespace testcommon
