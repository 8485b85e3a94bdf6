#pragma once
// Builds poll-and-questionnaire record files for tests and the demo: the five
// files with their key layouts, filled from plain C++ values. Writes through
// the embedded record manager like any other client.
#include <cstdint>
#include <string>
#include <vector>

#include "pqrecords/layouts.h"

namespace pqdata {

struct Definition {
  std::string name;
  int16_t type = 1;  // 1 poll, 2 questionnaire
  bool hidden = false;
};

struct Question {
  std::string name;
  int16_t number = 0;  // counted from 0
  int16_t type = 4;
  std::vector<std::string> choices;  // A, B, ... (at most 16)
  std::string text;                  // lines separated by "\r"
};

struct Answer {
  std::string name;
  std::string uid;
  int16_t number = 0;
  std::string text;
};

struct Completion {
  std::string uid;
  std::string name;
};

// Counts of one question: counts[k] for choice k (missing ones are 0).
struct QuestionCounts {
  int16_t number = 0;
  std::vector<int16_t> counts;
};

struct Tally {
  std::string name;
  std::vector<QuestionCounts> questions;
};

// Everything that goes into the five files; records are inserted in this order.
struct DataSet {
  std::vector<Definition> definitions;
  std::vector<Question> questions;
  std::vector<Answer> answers;
  std::vector<Completion> completions;
  std::vector<Tally> tallies;
};

// The record bytes of one value (texts cut to their field, zero-filled).
DefinitionRecord makedefinition(const Definition& d);
QuestionRecord makequestion(const Question& q);
AnswerRecord makeanswer(const Answer& a);
CompletionRecord makecompletion(const Completion& c);
TallyRecord maketally(const Tally& t);

// Creates the five record files, empty, in dir (replacing existing ones).
// Throws std::runtime_error naming the file and status on failure.
void createfiles(const std::string& dir);

// Creates the five files in dir and inserts every record of data.
void build(const std::string& dir, const DataSet& data);

// The full path of one of the five files in dir ("qorpnqs2.dat" and so on).
std::string filepath(const std::string& dir, const char* name);

// The five file names in their opening order.
const std::vector<std::string>& filenames();

}  // namespace pqdata
