#pragma once
// The record files of the terminal tests: one poll and one questionnaire whose
// names, question and choices carry the bytes of terminal controls (title and
// clipboard OSC, a cursor position query, an 8-bit CSI), and a plain poll.
#include "tools/pqdata/pqdata.h"

namespace termtest {

// A title change, a clipboard write ("HIJACK") and a position query.
constexpr const char* titleosc = "\x1b]0;PWNED\x07";
constexpr const char* clipboardosc = "\x1b]52;c;SElKQUNL\x07";
constexpr const char* positionquery = "\x1b[6n";

inline pqdata::DataSet hostiledata() {
  pqdata::DataSet d;
  std::string poll = std::string(titleosc) + " POLL";
  std::string quest = std::string(clipboardosc) + " QUEST";
  d.definitions = {{poll, 1, false}, {quest, 2, false}, {"PLAIN POLL", 1, false}};
  d.questions = {{poll, 0, 4, {std::string("Red") + positionquery, "\x9b" "2J Blue"},
                  std::string("Which colour?") + clipboardosc},
                 {quest, 0, 1, {}, std::string("Your name?") + titleosc}};
  d.tallies = {{poll, {{0, {3, 1}}}}};
  d.completions = {{"John Doe", poll}, {"John Doe", quest}};
  d.answers = {{quest, "John Doe", 0, std::string("John") + positionquery}};
  return d;
}

}  // namespace termtest
