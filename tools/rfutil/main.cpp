// rfutil: record-file maintenance (create, load, save, recover, stat,
// describe, clone, copy).
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "termtext/visible.h"

#include "tools/rfutil/commands.h"
#include "tools/rfutil/failure.h"

namespace {

// The command list and exit statuses here are kept by hand. A change to the table below, to the
// statuses main returns, or to the short usage at its end must be repeated here.
constexpr const char* helptext =
    "rfutil: record-file maintenance\n"
    "\n"
    "usage:\n"
    "  rfutil create FILE DESCFILE          new empty FILE from a description file\n"
    "  rfutil load SEQFILE FILE             insert the records of SEQFILE (all or none)\n"
    "  rfutil save FILE SEQFILE [N KEYNUM]  write every record in the order of key KEYNUM (0)\n"
    "  rfutil recover FILE SEQFILE          write every record in physical order\n"
    "  rfutil stat FILE                     record length, page size, record count and keys\n"
    "  rfutil describe FILE [DESCFILE]      a description file of FILE's layout\n"
    "  rfutil clone NEWFILE FILE            new empty NEWFILE with the layout of FILE\n"
    "  rfutil copy FROM TO                  insert every record of FROM into TO (all or none)\n"
    "  rfutil --help                        this text\n"
    "  rfutil --version                     the version\n"
    "\n"
    "Commands may be written -CREATE or /CREATE as well, in any case.\n"
    "SEQFILE - is standard input for load, standard output for save and recover.\n"
    "Sequential files: per record its length, a comma, the bytes, CR LF; Ctrl-Z at the end.\n"
    "Exit status: 0 done, 1 failed (files left as they were), 2 wrong command line.\n";

// How each command is called.
struct Command {
  const char* name;
  const char* usage;
  // Inclusive bounds on the arguments after the command word; run checks them before it indexes
  // the arguments.
  size_t minargs, maxargs;
};

// Names must be lower case, because main compares them with the word commandword has lowered. Each
// also needs its branch in run, where a name without one would end up in cmdcopy.
constexpr Command commands[] = {
    {"create", "rfutil create FILE DESCFILE", 2, 2},
    {"load", "rfutil load SEQFILE FILE", 2, 2},
    {"save", "rfutil save FILE SEQFILE [N KEYNUM]", 2, 4},
    {"recover", "rfutil recover FILE SEQFILE", 2, 2},
    {"stat", "rfutil stat FILE", 1, 1},
    {"describe", "rfutil describe FILE [DESCFILE]", 1, 2},
    {"clone", "rfutil clone NEWFILE FILE", 2, 2},
    {"copy", "rfutil copy FROM TO", 2, 2},
};

// The command word without a leading - or /, in lower case.
std::string commandword(std::string w) {
  // Only one character is dropped: "-CREATE" becomes "create", but "--help" becomes "-help", which
  // is why main tests for that spelling too.
  if (!w.empty() && (w[0] == '-' || w[0] == '/')) w.erase(0, 1);
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF, which bytes above 127 can be where char is signed.
  for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return w;
}

// The key number of save's optional "N KEYNUM".
int keynumber(const std::vector<std::string>& a, const Command& c) {
  if (a.size() == 2) return 0;
  char* end = nullptr;
  // With three arguments k stays -1 and end stays null; the size test that opens the next
  // condition then stops it before a[3] or *end is touched.
  long k = a.size() == 4 ? std::strtol(a[3].c_str(), &end, 10) : -1;
  // "12x" fails because end stops at the x; an empty word needs its own test, since strtol would
  // leave end at the terminator and return 0. The N goes through commandword, so "n", "-N" and
  // "/n" pass as well.
  if (a.size() != 4 || commandword(a[2]) != "n" || a[3].empty() || *end || k < 0 || k > 118)
    throw UsageError(std::string("after SEQFILE give N and a key number\nusage: ") + c.usage);
  return static_cast<int>(k);
}

// Runs one command with its arguments; returns the exit status.
int run(const Command& c, const std::vector<std::string>& a) {
  if (a.size() < c.minargs || a.size() > c.maxargs)
    throw UsageError(std::string("wrong number of arguments\nusage: ") + c.usage);
  std::string n = c.name;
  if (n == "create") return cmdcreate(a[0], a[1]);
  if (n == "load") return cmdload(a[0], a[1]);
  // The last argument tells a key number given on the command line from the default 0. keynumber
  // throws before cmdsave is entered, so a bad key number starts no work.
  if (n == "save") return cmdsave(a[0], a[1], keynumber(a, c), a.size() == 4);
  if (n == "recover") return cmdrecover(a[0], a[1]);
  if (n == "stat") return cmdstat(a[0]);
  // Without DESCFILE the name passed is "-", which OutputFile takes as standard output.
  if (n == "describe") return cmddescribe(a[0], a.size() == 2 ? a[1] : "-");
  if (n == "clone") return cmdclone(a[0], a[1]);
  // Reached by elimination, for "copy".
  return cmdcopy(a[0], a[1]);
}

// Writes a message on standard error, each line made visible (names and
// words from files may hold control bytes).
void complain(const std::string& text) {
  size_t at = 0;
  // The <= lets empty text still print one blank line. With "a\nb" (size 3), at goes 0, 2, 4 and
  // the loop ends after two lines. Splitting comes before visible, so the message's own line
  // breaks survive.
  while (at <= text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    std::string line = termtext::visible(text.substr(at, nl - at));
    std::fprintf(stderr, "%s\n", line.c_str());
    at = nl + 1;
  }
}

}  // namespace

// Picks the command and reports its failure.
int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "");  // how messages show names; file bytes are never converted
  std::string word = argc > 1 ? commandword(argv[1]) : "";
  if (word == "-help" || word == "help" || word == "h" || word == "?") {
    std::fputs(helptext, stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  if (word == "-version" || word == "version") {
    std::printf("rfutil (rodazir) %s\n", RODAZIR_VERSION);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  for (const Command& c : commands) {
    if (word != c.name) continue;
    int status;
    try {
      status = run(c, std::vector<std::string>(argv + 2, argv + argc));
    } catch (const UsageError& e) {
      complain(std::string("rfutil ") + c.name + ": " + e.what());
      return 2;
    } catch (const Failure& e) {
      complain(std::string("rfutil ") + c.name + ": " + e.what());
      return 1;
    } catch (const std::bad_alloc&) {
      complain(std::string("rfutil ") + c.name + ": out of memory; the files were left as they were");
      return 1;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      complain(std::string("rfutil ") + c.name + ": cannot write to standard output");
      return 1;
    }
    return status;
  }
  complain(std::string("rfutil: ") +
           (argc > 1 ? "unknown command \"" + std::string(argv[1]) + "\"" : "no command given") +
           "\nusage: rfutil create|load|save|recover|stat|describe|clone|copy ARGUMENTS...\n"
           "Try 'rfutil --help'.");
  return 2;
}
