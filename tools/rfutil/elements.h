#pragma once
// The elements of a description file as a sequence to read in order.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct Element {
  std::string keyword;  // lower case
  std::string value;    // as written
  int line;             // 1-based line of the element
};

// Reader over the elements of one description file.
class Elements {
 public:
  // Splits the text (after an opening /* */ comment; a trailing Ctrl-Z is
  // ignored); throws Failure for an element without "=".
  Elements(std::string_view text, const std::string& filename);
  // The value of the next element when it has this keyword (consumed), else null.
  const std::string* take(const char* keyword);
  // The value of the next element, which must have this keyword.
  const std::string& need(const char* keyword);
  // Throws unless every element has been read.
  void finish();
  // A Failure message for the element last read: "FILE: line N: what".
  [[noreturn]] void fail(const std::string& what) const;

 private:
  std::vector<Element> items;
  size_t next = 0;
  std::string file;
  int lastline = 1;
};
