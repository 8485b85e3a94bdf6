// Splitting a description file into keyword=value elements.
#include "tools/rfutil/elements.h"

#include <cctype>

#include "tools/rfutil/failure.h"

namespace {

constexpr size_t maxcomment = 5120;

// Lower-cases ASCII letters.
std::string lower(std::string_view v) {
  std::string s(v);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// White space that separates elements: blank, tab, CR, LF, VT, FF.
int isgap(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Lines counted up to offset.
int lineat(std::string_view text, size_t offset) {
  int line = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) line += text[i] == '\n';
  return line;
}

}  // namespace

// Splits the text into elements; "type=unsigned binary" stays one element.
Elements::Elements(std::string_view text, const std::string& filename) : file(filename) {
  size_t at = 0, end = text.size();
  while (end > 0 && (text[end - 1] == 0x1A || isgap(text[end - 1]))) --end;
  while (at < end && isgap(text[at])) ++at;
  if (text.compare(at, 2, "/*") == 0) {
    size_t close = text.find("*/", at + 2);
    if (close == std::string::npos || close + 2 - at > maxcomment)
      throw Failure(file + ": line " + std::to_string(lineat(text, at)) +
                    ": the opening comment has no end within 5120 bytes");
    at = close + 2;
  }
  while (at < end) {
    while (at < end && isgap(text[at])) ++at;
    if (at >= end) break;
    size_t stop = at;
    while (stop < end && !isgap(text[stop])) ++stop;
    std::string word(text.substr(at, stop - at));
    int line = lineat(text, at);
    size_t eq = word.find('=');
    if (eq == std::string::npos || eq == 0)
      throw Failure(file + ": line " + std::to_string(line) + ": \"" + word +
                    "\" is not a keyword=value element");
    Element e{lower(word.substr(0, eq)), word.substr(eq + 1), line};
    at = stop;
    // The type name "unsigned binary" holds a blank.
    if (e.keyword == "type" && lower(e.value) == "unsigned") {
      size_t nx = at;
      while (nx < end && isgap(text[nx])) ++nx;
      if (lower(text.substr(nx, 6)) == "binary" && (nx + 6 >= end || isgap(text[nx + 6]))) {
        e.value += " binary";
        at = nx + 6;
      }
    }
    items.push_back(e);
  }
}

const std::string* Elements::take(const char* keyword) {
  if (next >= items.size() || items[next].keyword != keyword) return nullptr;
  lastline = items[next].line;
  return &items[next++].value;
}

const std::string& Elements::need(const char* keyword) {
  if (const std::string* v = take(keyword)) return *v;
  if (next >= items.size()) {
    lastline = items.empty() ? 1 : items.back().line;
    fail(std::string("\"") + keyword + "=\" is missing at the end of the file");
  }
  lastline = items[next].line;
  fail(std::string("\"") + keyword + "=\" expected here, found \"" + items[next].keyword +
       "=\" (elements must come in the standard order)");
}

// Every element must have been read.
void Elements::finish() {
  if (next >= items.size()) return;
  lastline = items[next].line;
  fail("\"" + items[next].keyword + "=\" is out of place or unknown");
}

// Throws a Failure for the element last looked at.
void Elements::fail(const std::string& what) const {
  throw Failure(file + ": line " + std::to_string(lastline) + ": " + what);
}
