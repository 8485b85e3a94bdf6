// Type words, record predicates and key building for the five record files.
#include "app/records.h"

#include <cstring>

#include "support/text.h"

namespace {

// Type words indexed by the definition type.
constexpr const char* typewords[3] = {"Questionnaire", "Poll", "Questionnaire"};

}  // namespace

const char* typeword(int type) {
  if (type < 0 || type > 2) return typewords[0];
  return typewords[type];
}

int ishidden(const DefinitionRecord* def) { return (def->flags & 1) ? 1 : 0; }

int istalliedtype(int type) { return (type == 4 || type == 7 || type == 8) ? 1 : 0; }

int16_t crtolf(char* text) {
  int16_t n = 0;
  for (char* p = std::strchr(text, '\r'); p; p = std::strchr(p + 1, '\r')) {
    *p = '\n';
    n++;
  }
  return n;
}

void questkey(QuestionKey* key, const char* name, int16_t number) {
  copypad(key->name, name, namesize);
  key->number = number;
}

void answerkey(AnswerKey* key, const char* name, const char* uid, int16_t number) {
  copypad(key->name, name, namesize);
  copypad(key->uid, uid, uidsize);
  key->number = number;
}
