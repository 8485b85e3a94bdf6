// The demo data set. Everything is derived from fixed tables by fixed rules,
// so every run writes the same records; the tallies are counted from the
// answers, so the summary reports agree with the user reports.
#include "tools/mkdemo/demodata.h"

#include <string>
#include <vector>

namespace mkdemo {
namespace {

// One question as the demo defines it.
struct DemoQuestion {
  int16_t number;
  int16_t type;  // 3 display only; 4, 7, 8 tallied; 1 free text
  std::string text;
  std::vector<std::string> choices;   // as stored now ("" for a retired choice)
  std::vector<std::string> answered;  // each choice's text when users chose it
  bool unanswered = false;            // added lately: nobody answered it yet
  std::vector<std::string> replies;   // free-text answers users gave
};

// One poll or questionnaire with its questions.
struct DemoDefinition {
  std::string name;
  int16_t type;  // 1 poll, 2 questionnaire
  bool hidden;
  std::vector<DemoQuestion> questions;
};

// A tallied question whose choices were never changed.
DemoQuestion tallied(int16_t number, int16_t type, const std::string& text,
                     const std::vector<std::string>& choices) {
  return {number, type, text, choices, choices, false, {}};
}

// A display-only question.
DemoQuestion display(int16_t number, const std::string& text) {
  return {number, 3, text, {}, {}, false, {}};
}

// A free-text question (type 1) with the answers users give to it.
DemoQuestion freetext(int16_t number, const std::string& text,
                      const std::vector<std::string>& replies) {
  return {number, 1, text, {}, {}, false, replies};
}

// The definitions, in the order their records are inserted (not name order).
const std::vector<DemoDefinition>& definitions() {
  static const std::vector<DemoDefinition> defs = {
      {"FAVORITE COLOR", 1, false,
       {{0, 4, "What is your favorite color?",
         {"Red", "Blue", "Green", "", "Yellow"},
         {"Red", "Blue", "Green", "Purple", "Yellow"}, false, {}},
        tallied(1, 7,
                "Which colors would you paint\rthe message base menus?\r"
                "(pick the one you like best)",
                {"Black on cyan, like the old days", "White on blue",
                 "Amber on black", "Green on black"}),
        tallied(4, 8, "How often do you change your\rterminal colors?",
                {"Never", "Once a year", "Monthly", "Every call"}),
        display(5, "Thank you for voting!"),
        freetext(6, "Any other color you would\rlike to see on the board?",
                 {"Orange, of course.", "", "Magenta for the\rsysop's messages.",
                  "No, the colors are fine.", "Bright white\ron black\rlike a real terminal."})}},
      {"SYSOP APPRECIATION SURVEY", 2, false,
       {tallied(0, 8, "How helpful is the sysop?",
                {"Very helpful", "Helpful", "Not very helpful"}),
        freetext(1, "What should the sysop\rimprove first?",
                 {"More file areas\rand a faster modem line.", "Nothing, keep it up!",
                  "A second phone line.", "Answer chat requests\ra little faster :-)", ""}),
        tallied(2, 4, "Would you support the board\rwith a donation?",
                {"Yes", "No", "Maybe later"})}},
      {"MODEM SPEED", 1, false,
       {tallied(0, 4, "How fast is your modem?",
                {"2400 baud", "9600 baud", "14400 baud", "28800 baud", "33600 baud"}),
        {1, 8, "Do you plan to get ISDN?\r(added this week)",
         {"Yes", "No", "What is ISDN?"}, {"Yes", "No", "What is ISDN?"}, true, {}}}},
      {"NEW USER QUESTIONNAIRE", 2, false,
       {display(0, "Welcome to the board!\rPlease answer a few questions\r"
                   "so the sysop knows you."),
        freetext(1, "Where did you hear about us?",
                 {"A friend told me about it.", "Saw the number on a\rcomputer club flyer.",
                  "The local BBS list.", "I run my own board too.\rMaybe we can exchange mail?"}),
        tallied(2, 4, "How old is your computer?",
                {"Less than a year", "1 to 3 years", "More than 3 years"}),
        freetext(3, "What are your hobbies?\r(one per line)",
                 {"Ham radio\rChess\rGardening", "Reading\rHiking", "Model trains",
                  "Programming in Pascal\rMusic", ""}),
        tallied(4, 7, "Which file areas will you use most?",
                {"Utilities", "Games", "Graphics", "Programming", "Text files"}),
        freetext(5, "Anything else the sysop\rshould know?",
                 {"", "I am usually on late at night.", "Thanks for running the board!",
                  "My modem drops the line\rsometimes, sorry about that."})}},
      {"BEST DOOR GAME", 1, false,
       {tallied(0, 4, "Which door game do you play most?",
                {"Legend of the Red Dragon", "TradeWars 2002", "Usurper",
                 "Barren Realms Elite", "Solar Realms Elite"}),
        tallied(1, 4, "Would you play a new door\rif the sysop added one?",
                {"Yes", "No", "Maybe"})}},
      {"SECRET TEST POLL", 1, true,
       {tallied(0, 4, "Does the new poll door work?", {"Yes", "No"})}},
      {"CHAT HOURS", 1, false,
       {tallied(0, 4, "When should the sysop\rbe available for chat?",
                {"Mornings", "Afternoons", "Evenings", "Late night"})}},
      {"PIZZA TOPPINGS", 1, false,
       {tallied(0, 7, "Pizza for the next user meeting?",
                {"Cheese", "Pepperoni", "Mushrooms", "Pineapple"})}},
      {"OPERATING SYSTEM", 1, false,
       {tallied(0, 4, "Which system do you call from?",
                {"MS-DOS", "OS/2", "Windows 3.1", "Amiga", "Other"})}},
      {"WEEKEND EVENTS", 1, false,
       {tallied(0, 8, "Which weekend event\rwould you join?",
                {"Door game tournament", "Trivia night", "File swap"})}},
      {"UPLOAD RATIO", 1, false,
       {tallied(0, 4, "Should the upload ratio stay?", {"Keep it", "Loosen it", "Drop it"})}},
      {"FILE AREA WISHES", 1, false,
       {tallied(0, 4, "Which new file area\rwould you like?",
                {"Fonts", "Sound files", "Source code", "Shareware games"})}},
  };
  return defs;
}

// The users; "Jos\x82 M\x81ller" is José Müller in the PC code page.
const std::vector<std::string>& users() {
  static const std::vector<std::string> list = {
      "John Doe",     "Jane Smith",  "Jos\x82 M\x81ller", "Mary O'Brien",
      "Bob Jones",    "Carl Baker",  "Diane Fox",         "Ed Gomez",
      "Fran Hill",    "Gus Ivanov",  "Hanna Jung",        "Ivan Kerr",
      "Judy Lane",    "Kurt Mayer",  "Lena Nash",         "Mike Ortiz",
      "Nina Park",    "Otto Quinn",  "Pat Reyes",         "Ray Stone",
      "Sue Tran",     "1st Place",   "Quiet Quentin"};
  return list;
}

// Whether user u completed definition d.
bool takes(size_t u, size_t d) {
  const std::string& name = users()[u];
  bool hidden = definitions()[d].hidden;
  if (name == "Quiet Quentin") return hidden;
  if (name == "John Doe") return true;
  if (hidden) return u % 5 == 0;
  return (u * 5 + d * 3) % 4 != 0;
}

// The choice user u picked for question q of definition d.
size_t pick(size_t u, size_t d, const DemoQuestion& q) {
  return (u * 7 + d * 3 + size_t(q.number) * 5 + u / 3) % q.choices.size();
}

// The answer text of user u to question q of definition d.
std::string answertext(size_t u, size_t d, const DemoQuestion& q) {
  if (q.type == 3) return "(read)";
  if (q.choices.empty()) return q.replies[(u * 3 + d + size_t(q.number)) % q.replies.size()];
  size_t k = pick(u, d, q);
  return std::string(1, char('A' + k)) + ". " + q.answered[k];
}

// Adds the records of definition d: its questions, every answer and
// completion of the users who took it, and its tally.
void adddefinition(pqdata::DataSet& data, size_t d) {
  const DemoDefinition& def = definitions()[d];
  data.definitions.push_back({def.name, def.type, def.hidden});
  pqdata::Tally tally{def.name, {}};
  for (const DemoQuestion& q : def.questions) {
    data.questions.push_back({def.name, q.number, q.type, q.choices, q.text});
    if (!q.choices.empty()) tally.questions.push_back({q.number, std::vector<int16_t>(q.choices.size(), 0)});
  }
  for (size_t u = 0; u < users().size(); u++) {
    if (!takes(u, d)) continue;
    for (const DemoQuestion& q : def.questions) {
      if (q.unanswered) continue;
      data.answers.push_back({def.name, users()[u], q.number, answertext(u, d, q)});
      for (pqdata::QuestionCounts& c : tally.questions)
        if (c.number == q.number) c.counts[pick(u, d, q)]++;
    }
  }
  data.tallies.push_back(tally);
}

// Completions user by user, each user's in the definitions' order, so a
// user's list is in completion order rather than name order.
void addcompletions(pqdata::DataSet& data) {
  for (size_t u = 0; u < users().size(); u++)
    for (size_t d = 0; d < definitions().size(); d++)
      if (takes(u, d)) data.completions.push_back({users()[u], definitions()[d].name});
}

}  // namespace

pqdata::DataSet demodata() {
  pqdata::DataSet data;
  for (size_t d = 0; d < definitions().size(); d++) adddefinition(data, d);
  addcompletions(data);
  return data;
}

}  // namespace mkdemo
