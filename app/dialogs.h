#pragma once
// The interactive selection dialogs: the main menu, the User-ID entry, the
// lists of polls and questionnaires, the output device and file name dialogs,
// the building of the lists behind them and the lookups that turn a list index
// back into records.
#include <cstdint>

// The one list of choices shown by choosepq; built by enteruid (through
// listtaken) or listtype, released by freechoices on the way back to the menu.
// The User-ID text the dialogs work with is uidtext (app/appstate.h).
struct ChoiceList {
  int16_t count;   // number of entries, at least 1 while a list exists
  char* texts;     // count x 26 bytes: blank, name, blanks to 25 characters, zero
  char** items;    // count + 1 pointers into texts, the last one null
};

// The current choice list (count 0 and null blocks when there is none).
extern ChoiceList choices;

// Outcomes of enteruid.
constexpr int16_t uidesc = -27;  // the entry was left with ESC
constexpr int16_t uidnone = 0;   // confirmed, but no visible completed entry
constexpr int16_t uidlist = 1;   // the user's choice list is ready

// Main-menu selections (also the list types of choosepq and listtype).
constexpr int16_t menuuid = 0, menupolls = 1, menuquests = 2, menuesc = -27;

// Shows the main menu; 0 User-ID, 1 Polls, 2 Questionnaires, -27 ESC.
int16_t mainmenu();

// Asks for the User-ID and builds the user's list: uidesc, uidnone or uidlist.
int16_t enteruid();

// Shows the current choice list titled by type t; the chosen index or -27.
int16_t choosepq(int16_t t);

// Builds the list of the User-ID's visible completed entries; 1 built, 0 none.
int16_t listtaken();

// Builds the list of all visible definitions of type t; 1 built, 0 none.
int16_t listtype(int16_t t);

// Leaves entry i of the user's list in the completion and definition buffers.
void findtaken(int16_t i);

// Leaves entry i of the type-t list in the definition buffer.
void findtype(int16_t i, int16_t t);

// Asks for the output device and sets ReportOut; 1 run the report, 0 cancelled.
int16_t choosedev();

// After a report: when it went to the printer, the printer's job ends and is
// waited for; when it was not printed, the printer notice until a key.
void endprinterjob();

// Asks for a report file name and opens it as the stream; 1 opened, 0 cancelled.
int16_t choosefile();

// Releases the current choice list (nothing when there is none).
void freechoices();

// Field filter of the User-ID entry: the verdict of isidchar.
int uidkey(int16_t c);

// Field filter of the device choice: a digit 1 to 3 replaces the field text
// and gives 0; any other character gives 1.
int devkey(int16_t c, char* text);

// Field filter of the file name: 1 for printable ASCII 32 to 126, else 0.
int filekey(int16_t c);

// Most entries a choice list holds: its text block must fit one heap block.
constexpr int16_t maxchoices = 2520;
