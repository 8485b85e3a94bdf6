// The SGR state of a tmux capture at a text.
#include "tests/common/sgr.h"

#include <regex>

namespace testcommon {

// Replays each SGR sequence that stands before the first occurrence of text; a sequence after it
// has no effect on the result.
std::set<int> sgrat(const std::string& capture, const std::string& text) {
  size_t at = capture.find(text);
  if (at == std::string::npos) return {};
  std::string head = capture.substr(0, at);
  std::set<int> params;
  int fg = 0, bg = 0;
  std::regex sgr("\x1b\\[([0-9;]*)m");
  for (std::sregex_iterator it(head.begin(), head.end(), sgr), end; it != end; ++it) {
    // The added ";" ends the last parameter too, so "1;31" is read as 1 and 31, and a bare ESC[m
    // still yields one empty parameter, which counts as 0 and resets everything.
    std::string p = std::string((*it)[1]) + ";";
    for (size_t pos = 0, semi; (semi = p.find(';', pos)) != std::string::npos; pos = semi + 1) {
      int v = semi > pos ? std::stoi(p.substr(pos, semi - pos)) : 0;
      if (v == 0) params.clear(), fg = bg = 0;
      else if ((v >= 30 && v <= 39) || (v >= 90 && v <= 97)) fg = v == 39 ? 0 : v;
      else if (v >= 40 && v <= 49) bg = v == 49 ? 0 : v;
      else if (v == 25) params.erase(5);
      else if (v == 22) params.erase(1);
      else params.insert(v);
    }
  }
  // Colours join the set only here, so a replaced one leaves no trace: 31 then 32 gives 32 alone.
  if (fg) params.insert(fg);
  if (bg) params.insert(bg);
  return params;
}

}  // namespace testcommon
