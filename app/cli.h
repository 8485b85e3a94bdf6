#pragma once
// The Linux command line: subcommands and options beside the slash command
// line, chosen when the first argument is one of its words.
//
//   rodazir poll NAME [OUTPUT] [--format F] [-d DIR]
//   rodazir questionnaire NAME [OUTPUT] [--format F] [-d DIR]
//   rodazir user USER-ID NAME [OUTPUT] [--format F] [-d DIR]
//   rodazir list polls|questionnaires|users [-d DIR]
//   rodazir --help | -h        rodazir --version | -V
//   OUTPUT: -o FILE | --output FILE (- standard output), --printer[=QUEUE],
//           --screen (the default for text; csv, json and html go to
//           standard output unless -o names a file)
//   --format text|csv|json|html, --encoding cp437|utf-8 (text), --table
//   summary|answers (csv of a questionnaire)
#include <string>

// 1 when arg is a word of the Linux command line (a subcommand, --help, -h,
// --version or -V).
int iscliword(const char* arg);

// What the Linux command line asks for.
struct CliRequest {
  enum Command { help, version, poll, questionnaire, user, list } command = help;
  enum Output { toscreen, tofile, toprinter } output = toscreen;
  std::string uid, name;   // as given, in the locale's encoding
  std::string file;        // -o FILE ("-" standard output)
  std::string queue;       // --printer=QUEUE; empty: the default queue
  std::string format = "text";   // text, csv, json or html
  std::string encoding = "cp437"; // text: cp437 or utf-8
  bool encodinggiven = false;     // --encoding was given (the printer's queue chooses otherwise)
  std::string table = "summary";  // csv of a questionnaire: summary or answers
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
