#pragma once
// The Linux command line: subcommands and options beside the slash command
// line, chosen when the first argument does not begin with "/".
//
//   rodazir poll NAME [OUTPUT] [--format F] [-d DIR]
//   rodazir questionnaire NAME [OUTPUT] [--format F] [-d DIR]
//   rodazir user USER-ID NAME [OUTPUT] [--format F] [-d DIR]
//   rodazir list polls|questionnaires|users [-d DIR]
//   rodazir --help | -h        rodazir --version | -V
//   OUTPUT: -o FILE | --output FILE (- standard output), --printer[=QUEUE],
//           --screen; none: standard output (text through the pager on a
//           terminal)
//   --format text|csv|json|html, --encoding cp437|utf-8 (text), --table
//   summary|answers (csv of a questionnaire)|respondents (not text), --csv-raw
#include <string>

// What the Linux command line asks for.
struct CliRequest {
  enum Command { help, version, poll, questionnaire, user, list } command = help;
  enum Output { toscreen, tofile, toprinter } output = toscreen;
  std::string uid, name;   // as given, in the locale's encoding
  std::string file;        // -o FILE ("-" standard output)
  std::string queue;       // --printer=QUEUE; empty: the default queue
  std::string format = "text";   // text, csv, json or html
  std::string encoding = "cp437"; // text: cp437, utf-8, or "locale" (see standard)
  bool standard = false;   // text with no output option: standard output, in the
                           // locale's characters unless --encoding is given,
                           // through the pager when it is a terminal
  bool encodinggiven = false;     // --encoding was given (the printer's queue chooses otherwise)
  std::string table = "summary";  // summary; answers (csv of a questionnaire); respondents
  bool rawcsv = false;     // --csv-raw: stored texts in the csv as they are
  std::string data;        // -d DIR; empty: the current folder
  std::string listed;      // list: "polls", "questionnaires" or "users"
  std::string error;       // a usage error: its message; empty when none
};

// Parses the arguments (argv[1] a word of the Linux command line) with
// getopt_long: options in any order, "--opt=value" and "--opt value", "--"
// ending the options.
CliRequest cliparse(int argc, char** argv);

// The help text (standard output of --help).
std::string clihelp();

// The version text (standard output of --version).
std::string cliversion();

// Runs the Linux command line on argv as given (not yet converted to CP437);
// returns the exit status: 0 done, 1 report not produced, 2 usage error (90
// and 128 + n through the fatal path and signals).
int climain(int argc, char** argv);

// The User-ID and name arguments as the lookup uses them, into fields of
// uidsize and namesize bytes: converted to CP437, gathered as the board's
// command line gathers typed words (typedwords), then lookupform. Returns
// clifitsuid and clifitsname for each text that fits its field; a field
// whose text does not fit is left empty.
constexpr int clifitsuid = 1, clifitsname = 2;
int clitexts(const std::string& uid, const std::string& name, char* uidfield, char* namefield);
