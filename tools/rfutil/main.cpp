// rfutil: record-file maintenance (create, load, save, stat, clone, copy).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/rfutil/commands.h"
#include "tools/rfutil/failure.h"

namespace {

constexpr const char* helptext =
    "rfutil: record-file maintenance\n"
    "\n"
    "usage:\n"
    "  rfutil create FILE DESCFILE          new empty FILE from a description file\n"
    "  rfutil load SEQFILE FILE             insert the records of SEQFILE (all or none)\n"
    "  rfutil save FILE SEQFILE [N KEYNUM]  write every record in the order of key KEYNUM (0)\n"
    "  rfutil stat FILE                     record length, page size, record count and keys\n"
    "  rfutil clone NEWFILE FILE            new empty NEWFILE with the layout of FILE\n"
    "  rfutil copy FROM TO                  insert every record of FROM into TO (all or none)\n"
    "  rfutil --help                        this text\n"
    "\n"
    "Commands may be written -CREATE or /CREATE as well, in any case.\n"
    "Sequential files: per record its length, a comma, the bytes, CR LF; Ctrl-Z at the end.\n"
    "Exit status: 0 done, 1 failed (files left as they were), 2 wrong command line.\n";

// How each command is called.
struct Command {
  const char* name;
  const char* usage;
  size_t minargs, maxargs;
};

constexpr Command commands[] = {
    {"create", "rfutil create FILE DESCFILE", 2, 2},
    {"load", "rfutil load SEQFILE FILE", 2, 2},
    {"save", "rfutil save FILE SEQFILE [N KEYNUM]", 2, 4},
    {"stat", "rfutil stat FILE", 1, 1},
    {"clone", "rfutil clone NEWFILE FILE", 2, 2},
    {"copy", "rfutil copy FROM TO", 2, 2},
};

// The command word without a leading - or /, in lower case.
std::string commandword(std::string w) {
  if (!w.empty() && (w[0] == '-' || w[0] == '/')) w.erase(0, 1);
  for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return w;
}

// The key number of save's optional "N KEYNUM".
int keynumber(const std::vector<std::string>& a, const Command& c) {
  if (a.size() == 2) return 0;
  char* end = nullptr;
  long k = a.size() == 4 ? std::strtol(a[3].c_str(), &end, 10) : -1;
  if (a.size() != 4 || commandword(a[2]) != "n" || a[3].empty() || *end || k < 0 || k > 118)
    throw UsageError(std::string("after SEQFILE give N and a key number\nusage: ") + c.usage);
  return static_cast<int>(k);
}

// Runs one command with its arguments.
void run(const Command& c, const std::vector<std::string>& a) {
  if (a.size() < c.minargs || a.size() > c.maxargs)
    throw UsageError(std::string("wrong number of arguments\nusage: ") + c.usage);
  std::string n = c.name;
  if (n == "create") cmdcreate(a[0], a[1]);
  else if (n == "load") cmdload(a[0], a[1]);
  else if (n == "save") cmdsave(a[0], a[1], keynumber(a, c));
  else if (n == "stat") cmdstat(a[0]);
  else if (n == "clone") cmdclone(a[0], a[1]);
  else cmdcopy(a[0], a[1]);
}

}  // namespace

// Picks the command and reports its failure.
int main(int argc, char** argv) {
  std::string word = argc > 1 ? commandword(argv[1]) : "";
  if (word == "-help" || word == "help" || word == "h" || word == "?") {
    std::fputs(helptext, stdout);
    return 0;
  }
  for (const Command& c : commands) {
    if (word != c.name) continue;
    try {
      run(c, std::vector<std::string>(argv + 2, argv + argc));
      return 0;
    } catch (const UsageError& e) {
      std::fprintf(stderr, "rfutil %s: %s\n", c.name, e.what());
      return 2;
    } catch (const Failure& e) {
      std::fprintf(stderr, "rfutil %s: %s\nusage: %s\n", c.name, e.what(), c.usage);
      return 1;
    }
  }
  std::fprintf(stderr, "rfutil: %s\n%sTry 'rfutil --help'.\n",
               argc > 1 ? ("unknown command \"" + std::string(argv[1]) + "\"").c_str() : "no command given",
               "usage: rfutil create|load|save|stat|clone|copy ARGUMENTS...\n");
  return 2;
}
