#pragma once
// The generated data set: its size parameters, and writing it into the five
// record files of a directory.
#include <cstdint>
#include <string>

namespace pqgen {

struct Sizes {
  int users = 200, polls = 5, quests = 5, questions = 20;
  uint64_t seed = 1;
  double rate = 0.05;  // mean share of the definitions each user takes part in
};

// What was written, and the names the benchmarks run their reports on.
struct Summary {
  long definitions = 0, questions = 0, answers = 0, completions = 0, tallies = 0;
  std::string largestpoll, largestquest;  // the poll and questionnaire with most answers
  std::string sampleuser;                 // a user who completed largestquest
};

// Creates the five record files in dir and fills them, each in one
// transaction. The same sizes and seed give the same files.
Summary generate(const std::string& dir, const Sizes& sizes);

}  // namespace pqgen
