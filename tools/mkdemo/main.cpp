// mkdemo DIR: writes the five demo record files into DIR (created when it
// does not exist; existing record files there are replaced).
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "tools/mkdemo/demodata.h"

// Creates dir when it does not exist yet; 0 when that failed.
static int makedir(const std::string& dir) {
  if (mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST) return 1;
  std::fprintf(stderr, "mkdemo: cannot create %s: %s\n", dir.c_str(), std::strerror(errno));
  return 0;
}

// Builds the demo data set in the directory named on the command line.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdemo DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  if (!makedir(dir)) return 1;
  try {
    pqdata::DataSet data = mkdemo::demodata();
    pqdata::build(dir, data);
    std::printf("mkdemo: %zu definitions, %zu questions, %zu answers, %zu completions in %s\n",
                data.definitions.size(), data.questions.size(), data.answers.size(),
                data.completions.size(), dir.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mkdemo: %s\n", e.what());
    return 1;
  }
  return 0;
}
