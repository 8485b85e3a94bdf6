#pragma once
// The five record layouts of the poll-and-questionnaire files, as plain
// byte-exact structures (16-bit little-endian numbers, zero-terminated texts in
// fixed-width fields), with their file names and key values. Header only:
// the application, the data builders and the benchmarks share it.
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "record layouts are read in place as little-endian data");

// File names and record lengths, in the order the files are opened.
constexpr const char* compname = "qorpnqs2.dat";
constexpr const char* defname = "qorpnqp2.dat";
constexpr const char* questname = "qorpnqq2.dat";
constexpr const char* ansname = "qorpnqa2.dat";
constexpr const char* tallyname = "qorpnqt2.dat";

constexpr int uidsize = 30;      // User-ID field, terminator included
constexpr int namesize = 26;     // poll or questionnaire name field
constexpr int choicecount = 16;  // choices A to P
constexpr int choicesize = 65;   // one choice text
constexpr int questmax = 100;    // question numbers 0 to 99
constexpr int qtextsize = 2000;  // question text
constexpr int atextsize = 1000;  // answer text

#pragma pack(push, 1)

// One user's completion of one poll or questionnaire (key 0: the whole record).
struct CompletionRecord {
  char uid[uidsize];
  char name[namesize];
};

// A poll or questionnaire definition (key 0: name).
struct DefinitionRecord {
  char name[namesize];
  uint8_t unused1[40];
  int16_t type;  // 1 poll, 2 questionnaire
  uint8_t unused2[374];
  uint8_t flags;  // bit 0: hidden
};

// One question (key 0: name then number).
struct QuestionRecord {
  int16_t number;  // counted from 0
  char name[namesize];
  int16_t type;  // 3 display only; 4, 7, 8 tallied
  char choices[choicecount][choicesize];
  uint8_t unused[50];
  char text[qtextsize];  // lines separated by CR
};

// One user's answer to one question (key 0: name, User-ID, number).
struct AnswerRecord {
  int16_t number;
  char name[namesize];
  char uid[uidsize];
  char text[atextsize];  // lines separated by CR
};

// The choice counts of one poll or questionnaire (key 0: name).
struct TallyRecord {
  char name[namesize];
  int16_t counts[questmax][choicecount];
};

// Key 0 value of the question file.
struct QuestionKey {
  char name[namesize];
  int16_t number;
};

// Key 0 value of the answer file.
struct AnswerKey {
  char name[namesize];
  char uid[uidsize];
  int16_t number;
};

#pragma pack(pop)

constexpr uint16_t complen = 56;
constexpr uint16_t deflen = 443;
constexpr uint16_t questlen = 3120;
constexpr uint16_t anslen = 1058;
constexpr uint16_t tallylen = 3226;

static_assert(sizeof(CompletionRecord) == complen);
static_assert(sizeof(DefinitionRecord) == deflen);
static_assert(sizeof(QuestionRecord) == questlen);
static_assert(sizeof(AnswerRecord) == anslen);
static_assert(sizeof(TallyRecord) == tallylen);
static_assert(sizeof(QuestionKey) == 28);
static_assert(sizeof(AnswerKey) == 58);
static_assert(offsetof(DefinitionRecord, type) == 66);
static_assert(offsetof(DefinitionRecord, flags) == 442);
static_assert(offsetof(QuestionRecord, type) == 28);
static_assert(offsetof(QuestionRecord, choices) == 30);
static_assert(offsetof(QuestionRecord, text) == 1120);
static_assert(offsetof(AnswerRecord, uid) == 28);
static_assert(offsetof(AnswerRecord, text) == 58);
static_assert(offsetof(TallyRecord, counts) == 26);
