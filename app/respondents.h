#pragma once
// The respondents table: one row per user who completed a poll or
// questionnaire, one column per question.
#include <string>
#include <vector>

#include "app/reportdata.h"

// Hands w the columns (every question of the definition in the definition
// buffer but the display-only ones, by number) and then one row per
// completion record of the definition, in the completion file's key 0 order
// (User-ID): each cell the user's answer record for that question, if any.
// begin and end are the caller's.
void respondentswalk(ReportWriter& w);

// The chosen letters an answer text tells for a choice question whose listed
// choices are given: the text is one letter of a listed choice ("B"), that
// letter with its choice's text ("B. Blue"), a listed choice's text exactly
// ("Blue"), or letters of listed choices separated by commas or blanks
// ("A, C"). Letters come in the order of the choices, each once. Empty when
// the text is none of these: then the text does not say.
std::string chosenletters(const std::string& answer, const std::vector<ChoiceData>& choices);
