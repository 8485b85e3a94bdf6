#pragma once
// State of the report application that exists once and is shared by the
// batch runs, the reports and the dialogs.
#include <cstdint>
#include "app/records.h"

struct RecFile;

// The five record files, opened by openall() in this order.
extern RecFile* compfile;   // "qorpnqs2.dat", completions
extern RecFile* deffile;    // "qorpnqp2.dat", definitions
extern RecFile* questfile;  // "qorpnqq2.dat", questions
extern RecFile* ansfile;    // "qorpnqa2.dat", answers
extern RecFile* tallyfile;  // "qorpnqt2.dat", tallies

// The record buffers (allocated zero-filled by openall()); get-equal lookups
// read into them.
extern CompletionRecord* comprec;
extern DefinitionRecord* defrec;
extern QuestionRecord* questrec;
extern AnswerRecord* ansrec;

// The tally record buffer (3226 bytes, the application's own).
extern TallyRecord tallybuf;

// The User-ID as entered (dialog or command line) and normalised; the user
// report's title shows it.
extern char uidtext[uidsize];

constexpr int screensize = 4000;

// The whole screen as it was at start; reports, the main menu and the
// shutdown restore it.
extern uint8_t startscreen[screensize];

// The screen saved when the output device dialog opened; the summary reports
// restore it when they end in interactive use.
extern uint8_t devscreen[screensize];

// 1 when name is one of the five record files, 2 when it is the error log
// RODODI.OUT (the same file on disk, by any path or link), which a report must
// never overwrite; 0 otherwise.
int isrecordfile(const char* name);

// Start-up steps before the first argument is read: report stream, screen,
// start screen, display mode (from the option file), images, hidden cursor.
void appstart();
