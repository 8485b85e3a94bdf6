#pragma once
// A fresh temporary directory, removed with everything in it at the end.
#include <map>
#include <string>

namespace testcommon {

class TempDir {
 public:
  TempDir();   // creates $TMPDIR/rodazir-test-XXXXXX (or /tmp/...)
  ~TempDir();  // removes it recursively
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return dir; }
  // path() + "/" + name
  std::string file(const std::string& name) const;
  // Writes bytes to path()/name (replacing it) and returns the full path.
  std::string write(const std::string& name, const std::string& bytes) const;
  // The bytes of path()/name, or "" when it cannot be read.
  std::string read(const std::string& name) const;

 private:
  std::string dir;
};

// The whole content of a file ("" when it cannot be read).
std::string readfile(const std::string& path);

// Every entry below a directory, by its path from there ("a.dat",
// "sub/b.dat"), with its mode, modification time and bytes (a link's as what
// it leads to; "<dir>" for a subdirectory, "<special>" for a FIFO, socket or
// device, which are not read), to prove that a run changed nothing in it.
// Empty when dir cannot be read.
std::map<std::string, std::string> snapshot(const std::string& dir);

}  // namespace testcommon
