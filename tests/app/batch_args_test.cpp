// The command-line grammar of batch runs and User-ID normalisation.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/cli.h"
#include "pqrecords/layouts.h"
#include "platform/localetext.h"

namespace {

// normuid on a copy in a 30-byte buffer filled with junk first.
std::string norm(const char* in, std::string* buffer = nullptr) {
  char uid[30];
  std::memset(uid, 'Z', sizeof uid);
  std::strncpy(uid, in, sizeof uid - 1);
  uid[std::strlen(in) < 29 ? std::strlen(in) : 29] = 0;
  normuid(uid);
  if (buffer) buffer->assign(uid, sizeof uid);
  return uid;
}

TEST(BatchNormuid, Table) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"JOHN DOE", "John Doe"},    {"john doe", "John Doe"},      {"McDonald", "McDonald"},
      {"1st place", "1st Place"},  {"JOHN", "John"},              {"john doe  \t\r\n", "John Doe"},
      {"  john", "  John"},        {"jOhN", "jOhN"},              {"", ""},
      {"1234", "1234"},            {"a-b c", "A-b C"},            {"MARY-ANN SMITH", "Mary-ann Smith"},
      {"x  y", "X  Y"},            {"\tjohn", "\tjohn"},          {"john\tdoe", "John\tdoe"},
      // Mixed case only by the letters at the ends of the alphabet: kept as written.
      {"bAnana", "bAnana"},        {"piZza", "piZza"},            {"JOHNa", "JOHNa"},
      {"JAZz", "JAZz"},            {"A b", "A b"},                {"z Y", "z Y"},
  };
  for (const Case& c : cases) EXPECT_EQ(norm(c.in), c.out) << "[" << c.in << "]";
}

TEST(BatchNormuid, ZeroFillsTheWholeBuffer) {
  std::string buf;
  norm("JOHN DOE   ", &buf);
  EXPECT_EQ(buf.substr(0, 8), "John Doe");
  EXPECT_EQ(buf.substr(8), std::string(22, '\0'));
}

TEST(BatchNormuid, FullLengthUidStaysInsideItsField) {
  // 30 bytes of User-ID field and a neighbour byte: the terminator goes into
  // the field's last byte, the neighbour is never touched.
  for (size_t len : {28u, 29u, 30u}) {
    char buf[31];
    std::memset(buf, 'x', 30);
    buf[30] = '#';
    if (len < 30) buf[len] = 0;
    normuid(buf);
    size_t want = len < 29 ? len : 29;
    EXPECT_EQ(std::strlen(buf), want) << len;
    EXPECT_EQ(std::string(buf, want), "X" + std::string(want - 1, 'x')) << len;
    EXPECT_EQ(buf[30], '#') << len;
  }
}

TEST(BatchNormuid, NonAsciiBytesStay) {
  // CP437 letters are not ASCII letters: unchanged, and they do not count.
  EXPECT_EQ(norm("\x81" "BER"), "\x81" "ber");
}

struct Gathered {
  std::string uid, name, option;
};

// gatherargs over a command line whose argv[1] is the switch.
Gathered gather(std::vector<std::string> words, int withuid) {
  std::vector<std::string> all = {"rodazir", withuid ? "/u" : "/p"};
  all.insert(all.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& s : all) argv.push_back(s.data());
  BatchArgs a;
  std::memset(&a, 0, sizeof a);
  gatherargs(&a, int(argv.size()), argv.data(), 2, withuid);
  return {a.uid, a.name, a.option};
}

TEST(BatchGrammar, UserReportSections) {
  struct Case {
    std::vector<std::string> words;
    Gathered want;
  } cases[] = {
      {{"John", "Doe", "/Favorite", "Color", "/f", "report.txt"},
       {"John Doe", "Favorite Color", "freport.txt"}},
      {{"John", "/Poll", "/fREPORT.TXT"}, {"John", "Poll", "fREPORT.TXT"}},
      {{}, {"", "", ""}},
      {{"John", "/Poll", "/s", "/extra", "words"}, {"John", "Poll", "s"}},
      {{"John", "/Poll", "/"}, {"John", "Poll", "s"}},
      // A word that would make the User-ID longer than 29 characters is
      // dropped; a later, shorter word still joins.
      {{"Abcdefghij", "Klmnopqrst", "Uvwxyzabcd", "Q"},
       {"Abcdefghij Klmnopqrst Q", "", ""}},
      // A first word of 30 characters or more is dropped and the next word
      // is taken as the first.
      {{std::string(30, 'x'), "Bob"}, {"Bob", "", ""}},
      {{std::string(29, 'x')}, {std::string(29, 'x'), "", ""}},
  };
  for (const Case& c : cases) {
    Gathered g = gather(c.words, 1);
    EXPECT_EQ(g.uid, c.want.uid);
    EXPECT_EQ(g.name, c.want.name);
    EXPECT_EQ(g.option, c.want.option);
  }
}

TEST(BatchGrammar, SummarySections) {
  struct Case {
    std::vector<std::string> words;
    Gathered want;
  } cases[] = {
      {{"Favorite", "Color", "/"}, {"", "Favorite Color", "s"}},
      {{"Favorite", "/file", "x.txt"}, {"", "Favorite", "filex.txt"}},
      {{"Favorite"}, {"", "Favorite", ""}},
      {{"Favorite", "/p", "/f", "x"}, {"", "Favorite", "p"}},
      // Name: 25 characters at most.
      {{std::string(25, 'n')}, {"", std::string(25, 'n'), ""}},
      {{std::string(26, 'n'), "Short"}, {"", "Short", ""}},
      {{"Abcdefghijkl", "Mnopqrstuvwx"}, {"", "Abcdefghijkl Mnopqrstuvwx", ""}},
      {{"Abcdefghijkl", "Mnopqrstuvwxy"}, {"", "Abcdefghijkl", ""}},
      // Option: fewer than 50 characters; later words join only while the
      // whole stays below 50.
      {{"N", "/f" + std::string(47, 'a')}, {"", "N", "f" + std::string(47, 'a')}},
      {{"N", "/f" + std::string(48, 'a')}, {"", "N", "f" + std::string(48, 'a')}},
      {{"N", "/f" + std::string(49, 'a')}, {"", "N", ""}},
      {{"N", "/f" + std::string(40, 'a'), "b.txt", "cc"},
       {"", "N", "f" + std::string(40, 'a') + "b.txt" + "cc"}},
      {{"N", "/f" + std::string(40, 'a'), "bbbbbbbbb", "c"},
       {"", "N", "f" + std::string(40, 'a') + "c"}},
  };
  for (const Case& c : cases) {
    Gathered g = gather(c.words, 0);
    EXPECT_EQ(g.uid, c.want.uid);
    EXPECT_EQ(g.name, c.want.name) << c.words[0];
    EXPECT_EQ(g.option, c.want.option) << c.words.size();
  }
}

TEST(BatchGrammar, LongArgumentsAreCutTo79) {
  std::string word = "/f" + std::string(100, 'a');
  Gathered g = gather({"N", word}, 0);
  // The token holds 79 characters: "/" and 78 more, so the option word has
  // 78 characters and is dropped (50 or more).
  EXPECT_EQ(g.option, "");
  Gathered h = gather({std::string(100, 'x'), "Y"}, 0);
  EXPECT_EQ(h.name, "Y");
}

// One text as people type it, the same in both command lines: one argument
// of the Linux command line (clitexts), and the words the shell splits it
// into on the board's command line (gatherargs), both through lookupform.
TEST(BatchGrammar, NamesAsTypedInBothCommandLines) {
  struct Case {
    const char* typed;
    const char* name;  // CP437, as looked up
    const char* uid;
  } cases[] = {
      {"favorite color", "FAVORITE COLOR", "Favorite Color"},
      {" favorite color", "FAVORITE COLOR", "Favorite Color"},
      {"favorite color  ", "FAVORITE COLOR", "Favorite Color"},
      {"favorite   color", "FAVORITE COLOR", "Favorite Color"},
      {"\tfavorite \t\n color\r\n", "FAVORITE COLOR", "Favorite Color"},
      {"JOHN  DOE", "JOHN DOE", "John Doe"},
      {"McDonald   and  Co", "MCDONALD AND CO", "McDonald and Co"},
      {"caf\u00e9  au lait", "CAF\x82 AU LAIT", "Caf\x82 Au Lait"},
      {"   ", "", ""},
      // 27 characters typed, 25 once joined: the name fits its field.
      {"abcdefghijkl   mnopqrstuvwx", "ABCDEFGHIJKL MNOPQRSTUVWX", "Abcdefghijkl Mnopqrstuvwx"},
  };
  for (const Case& c : cases) {
    char uid[uidsize], name[namesize];
    EXPECT_EQ(clitexts(c.typed, c.typed, uid, name), clifitsuid | clifitsname) << "[" << c.typed << "]";
    EXPECT_STREQ(name, c.name) << "[" << c.typed << "]";
    EXPECT_STREQ(uid, c.uid) << "[" << c.typed << "]";
    // The board's command line: the words converted as the program's start
    // converts its arguments, the User-ID section, then the name section.
    std::vector<std::string> words;
    std::istringstream in(c.typed);
    for (std::string w; in >> w;) {
      w.push_back(0);
      platform::argcp437(w.data());
      words.push_back(w.c_str());
    }
    std::vector<std::string> both = words;
    if (words.empty()) both.push_back("/");
    else both.push_back("/" + words[0]), both.insert(both.end(), words.begin() + 1, words.end());
    Gathered g = gather(both, 1);
    std::vector<char> u(g.uid.begin(), g.uid.end()), n(g.name.begin(), g.name.end());
    u.resize(uidsize, 0), n.resize(namesize, 0);
    lookupform(u.data(), n.data());
    EXPECT_STREQ(n.data(), c.name) << "[" << c.typed << "]";
    EXPECT_STREQ(u.data(), c.uid) << "[" << c.typed << "]";
  }
  // Too long once joined: no lookup, the field left empty.
  char uid[uidsize], name[namesize];
  EXPECT_EQ(clitexts("x", std::string(26, 'n'), uid, name), clifitsuid);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(clitexts(std::string(15, 'u') + "  " + std::string(15, 'u'), "n", uid, name), clifitsname);
  EXPECT_STREQ(uid, "");
}

}  // namespace
