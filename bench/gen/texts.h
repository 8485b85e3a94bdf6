#pragma once
// Deterministic random numbers and the made-up texts of the generated data:
// User-IDs, poll and questionnaire names, question, choice and answer texts.
#include <cstdint>
#include <string>

namespace pqgen {

// A small, fast generator (splitmix64) whose sequence depends only on the
// values it was seeded with, on every platform.
class Rng {
 public:
  Rng(uint64_t seed, uint64_t stream1 = 0, uint64_t stream2 = 0);
  // Next 64 random bits (splitmix64).
  uint64_t next();
  // A number from 0 to n - 1 (n > 0).
  int below(int n);
  // 1 with probability p.
  int chance(double p);

 private:
  uint64_t state_;
};

// The User-ID of user number n: a mixed-case name, unique per n.
std::string userid(Rng& rng, int n);

// The name of definition number n, upper case, at most 25 characters.
std::string definitionname(Rng& rng, int n, int poll);

// A question text of one to three lines separated by carriage returns.
std::string questiontext(Rng& rng, int number);

// A choice text of at most 64 characters.
std::string choicetext(Rng& rng, int k);

// A free-text answer of one or two lines, at most 999 characters.
std::string answertext(Rng& rng);

}  // namespace pqgen
