#pragma once
// The type words, the few record predicates and key building for the five
// record files (their layouts are in pqrecords/layouts.h).
#include <cstdint>

#include "pqrecords/layouts.h"

// Type word of a definition type: "Poll" for 1, "Questionnaire" otherwise
// (0, 2 and any value outside the table).
const char* typeword(int type);

// 1 when the definition's hidden bit is set, else 0.
int ishidden(const DefinitionRecord* def);

// 1 when a question type carries tallies (4, 7 or 8), else 0.
int istalliedtype(int type);

// Turns every carriage return of text into a line feed; returns how many.
int16_t crtolf(char* text);

// Fills a question key: the name zero-filled to 26 bytes, then the number.
void questkey(QuestionKey* key, const char* name, int16_t number);

// Fills an answer key: name and User-ID zero-filled, then the number.
void answerkey(AnswerKey* key, const char* name, const char* uid, int16_t number);
