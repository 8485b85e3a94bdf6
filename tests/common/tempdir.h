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

// What a snapshot keeps of each entry: its bytes only, or also its mode and
// modification time (a rewrite with the same bytes, a changed mode).
enum class Keep { bytes, modeandtime };

// Every entry of a directory (not below it), by name: a file's bytes, "<dir>"
// for a subdirectory, "<link to TARGET>" for a symbolic link (not followed),
// "<special>" for a FIFO, socket or device (not read); with Keep::modeandtime
// each behind its mode and modification time. To prove that a run changed
// nothing in a directory, or to read what it left there. Empty when dir
// cannot be read.
std::map<std::string, std::string> snapshot(const std::string& dir, Keep keep = Keep::bytes);

}  // namespace testcommon
