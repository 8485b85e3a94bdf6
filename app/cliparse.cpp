// The Linux command line's grammar: its words, getopt_long over the
// arguments, the help and version texts.
#include <getopt.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/cli.h"
#include "termtext/visible.h"

#ifndef RODAZIR_VERSION
// The value must be a quoted string literal, because cliversion joins it to its neighbours as
// adjacent literals.
#define RODAZIR_VERSION "unknown"
#endif

namespace {

// A word added here also needs its own branch in positionals, whose last branches take whatever is
// left to be list.
constexpr const char* commands[] = {"poll", "questionnaire", "user", "list"};
constexpr const char* listables[] = {"polls", "questionnaires", "users"};
constexpr const char* formats[] = {"text", "csv", "json", "html"};  // the report formats written
// The value "locale" is left out, so it cannot be asked for by name; cliparse sets it itself once
// the values have been checked.
constexpr const char* encodings[] = {"cp437", "utf-8"};            // of the text format
constexpr const char* tables[] = {"summary", "answers", "respondents"};  // answers: a questionnaire's csv

// Option values of the long options that have no short form.
enum : int { optprinter = 1000, optscreen, optformat, optencoding, opttable, optcsvraw };

// With a null flag getopt_long returns the last member, so a long option with a short form lands
// in the same case as its letter. Values from 1000 up cannot be mistaken for a character. The
// all-zero entry ends the table.
constexpr option longopts[] = {
    {"output", required_argument, nullptr, 'o'},
    {"printer", optional_argument, nullptr, optprinter},
    {"screen", no_argument, nullptr, optscreen},
    {"format", required_argument, nullptr, optformat},
    {"encoding", required_argument, nullptr, optencoding},
    {"table", required_argument, nullptr, opttable},
    {"csv-raw", no_argument, nullptr, optcsvraw},
    {"data", required_argument, nullptr, 'd'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};
// The leading colon makes getopt_long answer ':' for a missing argument and keep '?' for the other
// errors; optionerror relies on that difference.
constexpr const char* shortopts = ":o:d:hV";

// An argument as it may be shown in a message.
std::string shown(const char* arg) { return "'" + termtext::visible(arg) + "'"; }

// 1 when word is one of the n texts.
template <size_t n>
int oneof(const std::string& word, const char* const (&texts)[n]) {
  // The comparison is exact, so "Poll" is not accepted as a command; unknowncommand then suggests
  // "poll", since distance ignores case.
  for (const char* t : texts)
    if (word == t) return 1;
  return 0;
}

// The usage error of a getopt_long answer '?' or ':' for the argument at
// argv[at].
std::string optionerror(int answer, int optopt, const char* arg) {
  // A long option with a short form reports that letter too: "--output" without its value gives
  // optopt 'o'. The second character of the argument therefore has to tell the two forms apart.
  bool isshort = optopt > 0 && optopt < 256 && arg[0] == '-' && arg[1] != '-';
  if (answer == ':') {
    // Only o and d require an argument among the short options, so this character is printable as
    // it is; the invalid one below may be any byte and goes through shown.
    if (isshort) return "option requires an argument -- '" + std::string(1, char(optopt)) + "'";
    return "option " + shown(arg) + " requires an argument";
  }
  if (isshort) return "invalid option -- " + shown(std::string(1, char(optopt)).c_str());
  return "unrecognized option " + shown(arg);
}

// The edit distance of a and b ignoring the case of A-Z: insertions,
// deletions, substitutions and swaps of two neighbours each count one.
size_t distance(const std::string& a, const std::string& b) {
  auto low = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  // d[i][j] is the distance between the first i characters of a and the first j of b. Row 0 and
  // column 0 stand for an empty text, hence the extra one in each size.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); i++) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); j++) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); i++)
    for (size_t j = 1; j <= b.size(); j++) {
      size_t cost = low(a[i - 1]) == low(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // A swap continues from the entry two back in both texts. For "plol" and "poll", d[3][3]
      // becomes d[1][1] + 1 = 1, and the equal last letters keep the result at 1; two
      // substitutions would have made it 2.
      if (i > 1 && j > 1 && low(a[i - 1]) == low(b[j - 2]) && low(a[i - 2]) == low(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// The usage error of a first word that is no command, with the command it
// most likely stands for: the one it begins (at least two letters), else the
// nearest within two edits.
std::string unknowncommand(const std::string& word) {
  std::string line = "unknown command \"" + termtext::visible(word) + "\"";
  const char* best = nullptr;
  // One more than the two edits allowed, because the test below is a strict less-than. It also
  // means that on a tie the earlier command in the table stays.
  size_t bestdistance = 3;
  for (const char* c : commands) {
    std::string cmd = c;
    // A distance of 0 serves as a comparison that ignores case: "QUEST" matches the first five
    // letters of "questionnaire", although the whole words are eight edits apart. No two commands
    // share their first two letters, so at most one can match, and it replaces a nearest word
    // found earlier.
    if (word.size() >= 2 && word.size() < cmd.size() && distance(word, cmd.substr(0, word.size())) == 0) {
      best = c;
      break;
    }
    size_t n = distance(word, cmd);
    // "usr" is one insertion from "user" and is suggested. The second limit would matter for a
    // command of three letters or fewer, where two edits could change nearly the whole word; the
    // present ones have at least four.
    if (n < bestdistance && n < cmd.size() - 1) best = c, bestdistance = n;
  }
  if (best) line += std::string("; did you mean \"") + best + "\"?";
  return line;
}

// The positional arguments after the command word, checked against what the
// command takes; sets the request's texts or its error.
void positionals(CliRequest& rq, const std::vector<std::string>& words) {
  // The caller has already found words[0] in commands, so the list is not empty here.
  const std::string& cmd = words[0];
  // The counts include the command word itself: user, User-ID and name make 3.
  size_t want = cmd == "user" ? 3 : 2;
  if (words.size() < want) {
    // For user, one word means both texts are missing, while "user ANNA" has two and lacks only
    // the name, which may be that of a poll or a questionnaire.
    if (cmd == "list") rq.error = "list what? give polls, questionnaires or users";
    else if (cmd == "user" && words.size() < 2) rq.error = "missing User-ID and name";
    else rq.error = "missing " + std::string(cmd == "poll" ? "poll" : cmd == "user" ? "poll or questionnaire" : "questionnaire") + " name";
    return;
  }
  if (words.size() > want) {
    // words[want] is the first surplus word: "poll Best Film" has three words where two are
    // wanted, so 'Film' is named.
    rq.error = "unexpected argument " + shown(words[want].c_str()) +
               " (quote a name that holds spaces)";
    return;
  }
  if (cmd == "poll") rq.command = CliRequest::poll, rq.name = words[1];
  else if (cmd == "questionnaire") rq.command = CliRequest::questionnaire, rq.name = words[1];
  else if (cmd == "user") rq.command = CliRequest::user, rq.uid = words[1], rq.name = words[2];
  else if (!oneof(words[1], listables))
    rq.error = "cannot list " + shown(words[1].c_str()) + "; give polls, questionnaires or users";
  else rq.command = CliRequest::list, rq.listed = words[1];
}

// Which options the command line gave.
struct Given {
  // These flags are kept because the request's defaults look the same as given values: output
  // starts as toscreen and encoding as "cp437". The screen flag holds only while --screen is the
  // last output option given.
  bool outputs = false, format = false, encoding = false, table = false, screen = false;
  bool csvraw = false;
};

// The usage error of option values that are unknown or do not go together, or
// empty.
std::string combination(const CliRequest& rq, const Given& g) {
  // The first rule broken gives the message. The three values are checked against their tables
  // before the rules that combine them, and rq.command must already be set by positionals.
  bool text = rq.format == "text";
  if (rq.command == CliRequest::list && (g.outputs || g.format || g.encoding || g.table || g.csvraw))
    return "list takes no output or format option";
  if (!oneof(rq.format, formats))
    return "unsupported format " + shown(rq.format.c_str()) + " (give text, csv, json or html)";
  if (!oneof(rq.encoding, encodings))
    return "unsupported encoding " + shown(rq.encoding.c_str()) + " (give cp437 or utf-8)";
  if (!oneof(rq.table, tables))
    return "unknown table " + shown(rq.table.c_str()) + " (give summary, answers or respondents)";
  // Without the flag a plain "--format csv" would be refused, as rq.encoding still holds its
  // default "cp437".
  if (!text && g.encoding && rq.encoding != "utf-8")
    return "the " + rq.format + " format is always written in UTF-8";
  if (g.table && rq.table == "respondents" && (text || rq.command == CliRequest::user))
    return "--table respondents applies to the csv, json or html of a poll or questionnaire";
  // Even "--table summary" is refused outside a questionnaire's csv; the flag keeps the default
  // table from causing this error.
  if (g.table && rq.table != "respondents" && (rq.format != "csv" || rq.command != CliRequest::questionnaire))
    return "--table applies to the csv format of a questionnaire";
  if (g.csvraw && rq.format != "csv") return "--csv-raw applies to the csv format";
  if (!text && rq.output == CliRequest::toprinter) return "only the text format goes to the printer";
  // rq.output cannot be tested here: it is also toscreen when no output option was given, a case
  // cliparse turns into standard output only after these checks.
  if (!text && g.screen) return "the screen shows the text format only; use -o FILE or -o -";
  if (text && g.encoding && g.outputs && rq.output != CliRequest::tofile && rq.output != CliRequest::toprinter)
    return "--encoding applies to a report written with -o, to standard output or to the printer";
  // The file is tested only when it is the destination in force, since an -o followed by --printer
  // leaves its name behind in rq.file.
  if (rq.output == CliRequest::tofile && rq.file.empty()) return "empty report file name";
  return "";
}

}  // namespace

// getopt_long with permutation; the first positional argument is the command.
// As in GNU programs, --help, --version or a bad option ends the scan where
// it stands: what comes first counts.
CliRequest cliparse(int argc, char** argv) {
  CliRequest rq;
  Given g;
  std::string error;
  // getopt_long prints nothing itself; optionerror words the message instead.
  opterr = 0;
  optind = 0;  // a full restart of getopt's scan
  for (int c; error.empty() && (c = getopt_long(argc, argv, shortopts, longopts, nullptr)) != -1;) {
    switch (c) {
      case 'o': rq.output = CliRequest::tofile, rq.file = optarg, g.outputs = true, g.screen = false; break;
      case optprinter:
        // An optional argument counts only when attached with "=". In "--printer lp" optarg is
        // null, the default queue is meant, and "lp" becomes a positional word.
        rq.output = CliRequest::toprinter, rq.queue = optarg ? optarg : "", g.outputs = true, g.screen = false;
        break;
      case optscreen: rq.output = CliRequest::toscreen, g.outputs = true, g.screen = true; break;
      case optformat: rq.format = optarg, g.format = true; break;
      case optencoding: rq.encoding = optarg, g.encoding = rq.encodinggiven = true; break;
      case opttable: rq.table = optarg, g.table = true; break;
      case optcsvraw: rq.rawcsv = true, g.csvraw = true; break;
      case 'd': rq.data = optarg; break;
      // A fresh request has the command help and drops what was read before it. Option values are
      // checked only after the scan, so "--format nonsense --help" still gives the help.
      case 'h': return CliRequest{};
      case 'V': {
        CliRequest v;
        v.command = CliRequest::version;
        return v;
      }
      default: error = optionerror(c, optopt, argv[optind - 1]);
    }
  }
  if (!error.empty()) {
    // The command still has its default, help, on this path, so a caller has to look at error
    // before command.
    rq.error = error;
    return rq;
  }
  // The scan has moved the positional words behind the options, so they run from optind to the
  // end, without a "--" that ended the options.
  std::vector<std::string> words(argv + optind, argv + argc);
  if (words.empty() || !oneof(words[0], commands))
    error = words.empty() ? "missing command" : unknowncommand(words[0]);
  if (error.empty()) positionals(rq, words);
  // Each stage runs only when the earlier ones left both error texts empty, so the first error
  // found is the one reported.
  if (error.empty() && rq.error.empty()) error = combination(rq, g);
  // This has to follow combination, which would refuse the encoding "locale" and needs to see the
  // output as the user gave it.
  if (error.empty() && rq.error.empty() && !g.outputs) {
    rq.output = CliRequest::tofile;  // standard output by default
    rq.file = "-";
    if (rq.format == "text") {  // for people: paged, and readable in their locale
      rq.standard = true;
      if (!g.encoding) rq.encoding = "locale";
    }
  }
  if (!error.empty()) rq.error = error;
  return rq;
}

// The option names, values and defaults are written out by hand here, so a change to the tables
// above or to the defaults in cliparse has to be repeated in this text.
std::string clihelp() {
  return "Usage: rodazir poll NAME [OUTPUT] [FORMAT] [-d DIR]\n"
         "  or:  rodazir questionnaire NAME [OUTPUT] [FORMAT] [-d DIR]\n"
         "  or:  rodazir user USER-ID NAME [OUTPUT] [FORMAT] [-d DIR]\n"
         "  or:  rodazir list polls|questionnaires|users [-d DIR]\n"
         "  or:  rodazir                       (interactive)\n"
         "  or:  rodazir /p|/q|/u ...          (the board's own command line)\n"
         "Report on the polls and questionnaires of the board.\n"
         "\n"
         "Commands:\n"
         "  poll NAME             the poll summary report of NAME\n"
         "  questionnaire NAME    the questionnaire summary report of NAME\n"
         "  user USER-ID NAME     the answers USER-ID gave to NAME\n"
         "  list polls            the names of the visible polls, one a line\n"
         "  list questionnaires   the names of the visible questionnaires\n"
         "  list users            the User-IDs that have completed anything\n"
         "Names are matched in upper case (ASCII letters), User-IDs as the board\n"
         "writes them; blanks at either end are dropped and runs of them count as\n"
         "one. Quote a name that holds blanks.\n"
         "\n"
         "OUTPUT, one of (the last one given counts; none: standard output):\n"
         "  -o, --output=FILE     write the report to FILE (any path; - is standard\n"
         "                        output, not a terminal), in CP437 with CR LF line ends\n"
         "      --printer[=QUEUE] print the report on the default print queue, or QUEUE:\n"
         "                        UTF-8 text, or the board's bytes to a raw queue\n"
         "      --screen          show the board's report window, a page at a time\n"
         "With no OUTPUT the text goes to standard output in the locale's characters\n"
         "(UTF-8; ASCII in the C locale) with LF line ends, through $PAGER (else less)\n"
         "when standard output is a terminal.\n"
         "\n"
         "FORMAT, any of:\n"
         "      --format=F        text (the default: the board's report), csv, json or\n"
         "                        html (UTF-8; written to standard output unless -o\n"
         "                        names a file)\n"
         "      --encoding=E      for text to a file or standard output: cp437 (the\n"
         "                        default with -o, CR LF line ends) or utf-8 (LF);\n"
         "                        with --printer it overrides the queue's choice\n"
         "      --table=T         for the csv of a questionnaire: summary (the\n"
         "                        default: one row per choice) or answers (one row\n"
         "                        per answer of every user)\n"
         "      --table=respondents  for csv, json or html of a poll or questionnaire:\n"
         "                        one row per user who completed it, one column per\n"
         "                        question (a choice question's chosen letters)\n"
         "      --csv-raw         csv texts exactly as stored; by default a text that\n"
         "                        begins with = + - @ TAB or CR gets a leading ' so a\n"
         "                        spreadsheet shows it as text and never runs it\n"
         "\n"
         "Other options:\n"
         "  -d, --data=DIR        the folder of the five record files (default: the\n"
         "                        current one); RODODI.OUT and tqsvorex.msg are there too\n"
         "  -h, --help            show this help and exit\n"
         "  -V, --version         show the version and exit\n"
         "Options may come in any order, before or after the command; -- ends them.\n"
         "\n"
         "Exit status:\n"
         "  0    the report was produced (or the list printed)\n"
         "  1    the report was not produced where asked: no such visible poll or\n"
         "       questionnaire, the user has not completed it, the report file\n"
         "       cannot be opened, or the printer did not print it (one line on\n"
         "       standard error says which)\n"
         "  2    a usage error of this command line, such as an unknown command or\n"
         "       option\n"
         "  90   a fatal error (error box and one line on standard error, entry in\n"
         "       RODODI.OUT)\n"
         "  128+n  ended by signal n\n"
         "\n"
         "Full documentation: man rodazir\n";
}

std::string cliversion() { return "rodazir " RODAZIR_VERSION "\n"; }
