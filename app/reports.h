#pragma once
// The three reports. Each expects its records in the record buffers (appstate.h)
// and the destination in `rout` (reportout.h); interactive is 1 for interactive
// use (paging prompts), 0 for a batch run.
#include <cstdint>

// One user's answers to one poll or questionnaire (completion and definition
// records in their buffers; the title shows uidtext).
void userreport(int16_t interactive);

// Every tallied question of the definition in the definition buffer.
void pollreport(int16_t interactive);

// Every question of the definition, then every user's answers to it.
void questreport(int16_t interactive);

// 1 when the question in the question buffer is of type 4, 7 or 8, else 0.
int16_t istallied();

// Forgets the tally record read for the last report; a report calls it first.
void tallyforget();

// Prints the question in the question buffer with its choices and tallies;
// 0 when ESC was pressed at a prompt, else 1.
int16_t showtally(int16_t interactive);

// "(%3ld.%1.1ld%%)" of count in total, truncated; text in a buffer of spr.
char* pcttext(int16_t count, int16_t total);

// The half cells of a bar width characters wide for count in total: rounded
// to the nearest, halves up, and clamped to 0 and the width (damaged tallies
// can make a count negative or larger than its total).
int64_t barhalves(int16_t width, int32_t count, int32_t total);

// A bar of exactly width characters (full and half blocks, then blanks) for
// count in total; one static buffer that the next call overwrites.
char* bartext(int16_t width, int32_t count, int32_t total);

// The roads of the questionnaire report's answer section: answerfast takes
// one key range of the definition's answers when the files' key layout
// allows it (else the probe walk); answerprobe always probes every User-ID of
// key 2 for every question. Both write the same lines.
constexpr int answerfast = 0, answerprobe = 1;
void answerroadset(int which);
// The road the last answer section took (-1 before the first).
int answerroadtaken();
