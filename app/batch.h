#pragma once
// Program start and end around the reports: the command-line grammar, the batch
// runs, the record files, and the final screen.
#include <cstdint>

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
};

// Gathers the arguments after the switch (argv[first] onwards) into args by
// the section grammar; withuid 1 for "/u" (sections User-ID, name, option),
// 0 for "/p" and "/q" (name, option).
void gatherargs(BatchArgs* args, int argc, char** argv, int first, int withuid);

// Sets the report destination from the upper-cased option text; 0 when the
// printer could not be opened (the run ends), else 1.
int16_t batchdest(char* option);

// The three batch runs; their texts are changed in place.
void batchuser(char* uid, char* name, char* option);
void batchpoll(char* name, char* option);
void batchquest(char* name, char* option);

// The usage screen; does not return (exit status 0).
[[noreturn]] void usage();
