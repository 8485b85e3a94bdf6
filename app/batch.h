#pragma once
// Program start and end around the reports: the command-line grammar, the batch
// runs, the record files, and the final screen.
#include <cstdint>
#include <cstdio>
#include <string>

constexpr int tokensize = 80;   // one argument, cut to 79 characters
constexpr int optsize = 50;     // output option text

// Normalises a 30-byte User-ID buffer in place: trailing white space removed,
// single-case text put in title case, the rest of the buffer zero-filled.
void normuid(char* uid);

// Opens the five record files in order and allocates the four record buffers.
void openall();

// Closes the five record files and the report stream, releases the screen.
void closeall();

// Final screen: attribute 7, a blank at the cursor, cursor to row 24, the start
// screen back when restore is 1, the normal cursor.
void endscreen(int16_t restore);

// The command-line texts of a batch run.
struct BatchArgs {
  char uid[30];
  char name[26];
  char option[optsize];
  int16_t longfile;  // 1 when the option's first word was a file name too long to keep
};

// What became of a batch report.
enum BatchResult : int16_t {
  batchdone = 0,   // produced where it was asked for
  batchnoname,     // no visible poll or questionnaire of that name
  batchnotdone,    // the user has not completed it
  batchnofile,     // the report file was refused or could not be opened
  batchnoprinter,  // the printer's queue refused the job or did not print it
};

// Why the last batch report was not produced, for the message after exit.
struct BatchFailure {
  int16_t result = batchdone;
  std::string uid, name;  // CP437, as looked up
  std::string file;       // the report file name in the locale's encoding
  int reason = 0;         // errno of the failed open, or one of the refusals
  std::string queue;      // the print queue that did not print (empty: none named)
  std::string spooler;    // why, from the print spooler
};
constexpr int refuseddevice = -1, refusedrecord = -2, refusedterminal = -3, refusedlog = -4,
              refusednoname = -5;

// The failure of the last batch report (result batchdone when it was produced).
BatchFailure& batchfailure();

// The one-line message for a failure, "rodazir: ..." with its line end, in
// the locale's encoding, names and file names shown through termtext::visible.
std::string failuremessage(const BatchFailure& f);

// Ends a batch run: the display restored and its lasting rows printed, then
// the failure's message on standard error. Returns the exit status, 0 when
// the report was produced, else 1.
int batchexit();

// Normalises the texts (lookupform) and looks up
// what report kind 'u', 'p' or 'q' needs into the record buffers; batchdone
// when it can be produced, else the failure is recorded and returned.
int16_t batchfind(char kind, char* uid, char* name);

// The texts of either command line as the lookup uses them, in place (CP437,
// zero-terminated): the name's ASCII letters in upper case, the User-ID (when
// uid is not null) through normuid. batchfind applies it; the Linux command
// line also applies it to show a name too long to look up.
void lookupform(char* uid, char* name);

// A name as lookupform gives it (the whole text, whatever its length).
std::string lookupname(std::string name);

// An argument of the Linux command line as the board's command line gathers
// the same text typed as words: white space at both ends dropped, every run
// of it inside the text one blank.
std::string typedwords(const std::string& text);

// Opens a report file unless it is a device or one of the record files; null
// with the reason (errno, refuseddevice, refusedrecord or refusedlog)
// otherwise. A text report file gets CR LF line ends; binary writes the bytes
// as they are.
FILE* openreport(const char* name, int* reason, bool binary = false);

// Makes fp the report stream; a report file (name given) gets the date and
// time line first, the printer (name null) does not.
void reportto(FILE* fp, const char* name);

// Runs report kind 'u', 'p' or 'q' (buffers loaded by batchfind) to rout's
// destination, then waits pausems milliseconds.
void batchreport(char kind, uint16_t pausems);

// Runs report kind 'u', 'p' or 'q' (buffers loaded by batchfind) on the
// screen with the paging prompts of the interactive report view, to the end
// or ESC, then restores the start screen.
void screenreport(char kind);

// Gathers the arguments after the switch (argv[first] onwards) into args by
// the section grammar; withuid 1 for "/u" (sections User-ID, name, option),
// 0 for "/p" and "/q" (name, option).
void gatherargs(BatchArgs* args, int argc, char** argv, int first, int withuid);

// Sets the report destination from the upper-cased option text; 0 when the
// printer could not be opened (the run ends), else 1.
int16_t batchdest(char* option);

// After a report: when it went to the printer, closes the printer's stream
// and waits for its job. batchdone when the job printed (or there was none);
// else batchnoprinter, recorded with the spooler's reason, and with notice 1
// the printer notice shown to stay on the screen after the program ends.
int16_t batchprinted(int16_t notice);

// Records that the printer did not print, with the spooler's reason;
// returns batchnoprinter.
int16_t batchnoprint();

// The three batch runs of the slash command line; their texts are changed in
// place. Each returns a BatchResult.
int16_t batchuser(BatchArgs* args);
int16_t batchpoll(BatchArgs* args);
int16_t batchquest(BatchArgs* args);

// The usage screen; does not return (exit status 0).
[[noreturn]] void usage();
