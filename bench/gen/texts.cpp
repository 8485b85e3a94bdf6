// Word tables and the texts built from them.
#include "bench/gen/texts.h"

#include <array>

namespace pqgen {
namespace {

// Builds made-up names and texts by drawing from fixed word tables with a seeded generator. Each
// text function advances the caller's Rng, so the same seed and order of calls give the same
// texts. Adding, dropping or reordering a draw can change every text after it.
constexpr std::array<const char*, 24> firstnames = {
    "Ann", "Bob", "Carla", "Dave", "Edith", "Frank", "Gina", "Hank",
    "Iris", "Jack", "Kim", "Lou", "Mona", "Ned", "Olga", "Pete",
    "Quinn", "Rosa", "Sam", "Tina", "Ugo", "Vera", "Walt", "Xena"};
constexpr std::array<const char*, 20> lastnames = {
    "Baker", "Chang", "Diaz", "Evans", "Fox", "Grant", "Hale", "Ito", "Jones", "Kent",
    "Lopez", "Moss", "Nash", "Ortiz", "Park", "Reyes", "Stone", "Tate", "Vance", "Wolfe"};
constexpr std::array<const char*, 16> topics = {
    "COLOR", "MODEMS", "DOORS", "FILES", "SYSOP", "GAMES", "MUSIC", "FOOD",
    "MOVIES", "NETMAIL", "UPLOADS", "HOURS", "SOFTWARE", "HARDWARE", "RULES", "MEETUP"};
constexpr std::array<const char*, 40> words = {
    "the", "board", "message", "base", "file", "area", "door", "game", "modem", "speed",
    "upload", "ratio", "sysop", "chat", "menu", "color", "night", "weekend", "call", "users",
    "often", "best", "new", "old", "would", "you", "like", "to", "see", "more",
    "less", "time", "online", "echo", "mail", "node", "list", "today", "why", "how"};

// A run of n words from the table, separated by blanks.
std::string wordrun(Rng& rng, int n) {
  std::string s;
  for (int i = 0; i < n; i++) {
    if (i) s += ' ';
    s += words[size_t(rng.below(int(words.size())))];
  }
  return s;
}

}  // namespace

// Seeds the state from the seed and the two stream numbers.
Rng::Rng(uint64_t seed, uint64_t stream1, uint64_t stream2)
    : state_(seed * 0x9E3779B97F4A7C15ull ^ (stream1 + 1) * 0xBF58476D1CE4E5B9ull ^
             (stream2 + 7) * 0x94D049BB133111EBull) {
  // Takes one step and drops its result, so callers start with the second.
  next();
}

uint64_t Rng::next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int Rng::below(int n) { return int(next() % uint64_t(n)); }

// The top 53 bits fit a double exactly and scale to a value from 0 to just below 1, so p = 0 never
// gives 1 and p = 1 always does.
int Rng::chance(double p) { return double(next() >> 11) * 0x1.0p-53 < p ? 1 : 0; }

std::string userid(Rng& rng, int n) {
  std::string s = firstnames[size_t(rng.below(int(firstnames.size())))];
  s += ' ';
  s += lastnames[size_t(rng.below(int(lastnames.size())))];
  // The number keeps IDs distinct when both names repeat: n = 0 can give "Ann Baker 1".
  return s + ' ' + std::to_string(n + 1);
}

std::string definitionname(Rng& rng, int n, int poll) {
  std::string s = poll ? "POLL " : "SURVEY ";
  s += std::to_string(n + 1) + ' ' + topics[size_t(rng.below(int(topics.size())))];
  // "SURVEY " (7), 9 digits, a blank and the longest topic (8) make exactly 25, so only a longer
  // number loses letters of the topic.
  return s.substr(0, 25);
}

std::string questiontext(Rng& rng, int number) {
  std::string s = "Question " + std::to_string(number + 1) + ": " + wordrun(rng, 4 + rng.below(8)) + '?';
  int more = rng.below(3);
  for (int i = 0; i < more; i++) {
    s += '\r';
    s += wordrun(rng, 3 + rng.below(9));
  }
  return s;
}

std::string choicetext(Rng& rng, int k) {
  std::string s = "Choice ";
  s += char('A' + k);
  // At most 6 words of 7 letters and 5 blanks follow the 10-character label: 57 in all.
  return s + ": " + wordrun(rng, 1 + rng.below(6));
}

std::string answertext(Rng& rng) {
  // The longest answer is 21 words, a carriage return and 13 words, 271 characters at most.
  std::string s = wordrun(rng, 2 + rng.below(20));
  if (rng.chance(0.25)) {
    s += '\r';
    s += wordrun(rng, 2 + rng.below(12));
  }
  return s;
}

}  // namespace pqgen
