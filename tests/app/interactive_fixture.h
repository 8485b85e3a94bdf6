#pragma once
// Small record-file fixtures for the interactive tests and screen helpers
// that read a tmux capture by column and row.
#include <string>
#include <vector>

#include "tests/common/tempdir.h"
#include "tools/pqdata/pqdata.h"

namespace interactive_fixture {

// Polls ZEBRA POLL and APPLE POLL (inserted in that order), a hidden poll,
// questionnaires MIDDLE QUEST, ALPHA QUEST and one with a 25-character name.
// John Doe completed ZEBRA POLL, HIDDEN POLL and ALPHA QUEST; Hidden Hal only
// HIDDEN POLL; Pager Pat MIDDLE QUEST, answering its 20 questions.
inline pqdata::DataSet standard() {
  pqdata::DataSet d;
  d.definitions = {{"ZEBRA POLL", 1, false},   {"APPLE POLL", 1, false},
                   {"HIDDEN POLL", 1, true},   {"MIDDLE QUEST", 2, false},
                   {"ALPHA QUEST", 2, false},  {"ABCDEFGHIJKLMNOPQRSTUVWXY", 2, false}};
  d.questions = {{"APPLE POLL", 0, 4, {"Red", "Green"}, "Which apple?"},
                 {"APPLE POLL", 2, 4, {"Yes", "No"}, "Peel it?"},
                 {"ZEBRA POLL", 0, 4, {"Stripes", "Dots"}, "Pattern?"},
                 {"ALPHA QUEST", 0, 1, {}, "Your name?"}};
  d.tallies = {{"APPLE POLL", {{0, {3, 1}}, {2, {1, 1}}}}, {"ZEBRA POLL", {{0, {1, 0}}}}};
  d.completions = {{"John Doe", "ZEBRA POLL"}, {"John Doe", "HIDDEN POLL"},
                   {"John Doe", "ALPHA QUEST"}, {"Hidden Hal", "HIDDEN POLL"},
                   {"Pager Pat", "MIDDLE QUEST"}};
  d.answers = {{"ALPHA QUEST", "John Doe", 0, "John"}};
  for (int16_t q = 0; q < 20; q++) {
    std::string n = std::to_string(q + 1);
    d.questions.push_back({"MIDDLE QUEST", q, 1, {}, "Question " + n});
    d.answers.push_back({"MIDDLE QUEST", "Pager Pat", q, "Answer " + n});
  }
  return d;
}

// Only polls (no questionnaire at all, hidden or not).
inline pqdata::DataSet pollsonly() {
  pqdata::DataSet d;
  d.definitions = {{"ONLY POLL", 1, false}, {"SHY QUEST", 2, true}};
  return d;
}

// Only questionnaires (the one poll is hidden).
inline pqdata::DataSet questsonly() {
  pqdata::DataSet d;
  d.definitions = {{"ONLY QUEST", 2, false}, {"SHY POLL", 1, true}};
  return d;
}

// Decodes UTF-8 into code points (invalid bytes pass as themselves).
inline std::u32string decode(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    int n = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t cp = n == 0 ? c : c & (0x3F >> n);
    for (int k = 1; k <= n && i + k < s.size(); k++) cp = (cp << 6) | (s[i + k] & 0x3F);
    out.push_back(cp);
    i += n + 1;
  }
  return out;
}

// Row r of a plain capture as code points, padded with blanks to 80 columns.
inline std::u32string screenrow(const std::string& capture, int r) {
  size_t start = 0;
  for (int i = 0; i < r && start != std::string::npos; i++) {
    start = capture.find('\n', start);
    if (start != std::string::npos) start++;
  }
  std::u32string row;
  if (start != std::string::npos) row = decode(capture.substr(start, capture.find('\n', start) - start));
  if (row.size() < 80) row.resize(80, U' ');
  return row;
}

// The text at column c of row r, as long as expected (ASCII expected text;
// character 255 of the images shows as U+00A0 and compares equal to a blank).
inline std::string at(const std::string& capture, int c, int r, size_t len) {
  std::u32string row = screenrow(capture, r);
  std::string out;
  for (size_t i = 0; i < len && c + i < row.size(); i++) {
    char32_t cp = row[c + i];
    out.push_back(cp == 0xA0 ? ' ' : cp < 0x80 ? char(cp) : '?');
  }
  return out;
}

}  // namespace interactive_fixture
