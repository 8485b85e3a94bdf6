// pqgen DIR [small|large] [--users N] [--polls N] [--quests N] [--questions N]
//       [--seed N] [--rate R]
// Writes a generated poll-and-questionnaire data set into DIR (created when
// missing) and a description of it, DIR/dataset.txt, with the names the
// benchmarks run their reports on.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "bench/gen/dataset.h"

namespace {

// Prints the usage line; returns the exit status 2.
int usage() {
  std::fprintf(stderr,
               "usage: pqgen DIR [small|large] [--users N] [--polls N] [--quests N]"
               " [--questions N] [--seed N] [--rate R]\n");
  return 2;
}

// Applies one "--name value" option; 0 when it is not known.
int option(pqgen::Sizes& s, const char* name, const char* value) {
  if (!std::strcmp(name, "--users")) s.users = std::atoi(value);
  else if (!std::strcmp(name, "--polls")) s.polls = std::atoi(value);
  else if (!std::strcmp(name, "--quests")) s.quests = std::atoi(value);
  else if (!std::strcmp(name, "--questions")) s.questions = std::atoi(value);
  else if (!std::strcmp(name, "--seed")) s.seed = std::strtoull(value, nullptr, 10);
  else if (!std::strcmp(name, "--rate")) s.rate = std::atof(value);
  else return 0;
  return 1;
}

// Sizes from the arguments after DIR; 0 on a bad argument.
int parse(pqgen::Sizes& s, int argc, char** argv) {
  for (int i = 2; i < argc; i++) {
    if (!std::strcmp(argv[i], "small")) s = pqgen::Sizes{};
    else if (!std::strcmp(argv[i], "large")) s.users = 5000, s.polls = 20, s.quests = 20, s.questions = 40, s.rate = 0.0528;
    else if (i + 1 >= argc || !option(s, argv[i], argv[i + 1])) return 0;
    else i++;
  }
  return s.users > 0 && s.polls >= 0 && s.quests >= 0 && s.polls + s.quests > 0 &&
         s.questions > 0 && s.questions <= 100 && s.rate > 0;
}

// Writes DIR/dataset.txt: one "name value" line per fact.
int describe(const std::string& dir, const pqgen::Sizes& z, const pqgen::Summary& s) {
  FILE* f = std::fopen((dir + "/dataset.txt").c_str(), "w");
  if (!f) return 0;
  std::fprintf(f, "users %d\npolls %d\nquestionnaires %d\nquestions_each %d\nseed %llu\n",
               z.users, z.polls, z.quests, z.questions, static_cast<unsigned long long>(z.seed));
  std::fprintf(f, "definitions %ld\nquestions %ld\nanswers %ld\ncompletions %ld\ntallies %ld\n",
               s.definitions, s.questions, s.answers, s.completions, s.tallies);
  std::fprintf(f, "largest_poll %s\nlargest_questionnaire %s\nsample_user %s\n",
               s.largestpoll.c_str(), s.largestquest.c_str(), s.sampleuser.c_str());
  return std::fclose(f) == 0;
}

}  // namespace

// Generates the data set named on the command line.
int main(int argc, char** argv) {
  pqgen::Sizes sizes;
  if (argc < 2 || !parse(sizes, argc, argv)) return usage();
  std::string dir = argv[1];
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "pqgen: cannot create %s: %s\n", dir.c_str(), std::strerror(errno));
    return 1;
  }
  try {
    pqgen::Summary s = pqgen::generate(dir, sizes);
    if (!describe(dir, sizes, s)) throw std::runtime_error("cannot write " + dir + "/dataset.txt");
    std::printf("pqgen: %ld definitions, %ld questions, %ld answers, %ld completions in %s\n",
                s.definitions, s.questions, s.answers, s.completions, dir.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pqgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
