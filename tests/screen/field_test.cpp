// Field editor: key sequences against the text, the result, the cursor and
// the colours, with filters that can look at the screen while editing.
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "screen/field.h"
#include "support/keyboard.h"
#include "support/text.h"
#include "tests/screen/screen_fixture.h"

using namespace screentest;

namespace {

// Set this before passing probed to the editor, since calling an empty std::function throws. It
// lets a plain function reach a lambda that captures a test's local variables, so a probe left
// from an earlier test must not be reused.
std::function<int(uint16_t, char*)> probe;

// The filter handed to the editor: whatever the test's probe says.
int probed(uint16_t k, char* buf) { return probe(k, buf); }

// Takes every key.
int anykey(uint16_t, char*) { return 1; }

struct FieldCase {
  const char* name;
  const char* start;
  // Counts the terminating zero, so the field shows and holds width - 1 characters.
  int width;
  // The last key must be the one that ends the edit, because the test compares it with fieldkey.
  std::vector<int> keys;
  int flags;
  // 1 when the text is accepted, 0 when escape restores the old one.
  int result;
  const char* text;
  int cursorcol;  // final cursor column, relative to the field
};

// Names the case in test output.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

using Keys = std::vector<int>;
constexpr int K(uint16_t k) { return k; }

// Characters as keys.
std::vector<int> chars(const std::string& s) { return std::vector<int>(s.begin(), s.end()); }

// Joins key lists.
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class FieldKeys : public Screen, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldKeys, EditsTheTextAsTheKeysSay) {
  FieldCase c = GetParam();
  char buf[90] = {};
  strcpy(buf, c.start);
  // The whole sequence is queued before the editor starts, so it has to contain a key that ends
  // the edit.
  for (int k : c.keys) platform::queuekey(k);
  EXPECT_EQ(fieldedit(10, 5, static_cast<int16_t>(c.width), buf, anykey, static_cast<int16_t>(c.flags)), c.result);
  EXPECT_STREQ(buf, c.text);
  EXPECT_EQ(curx(), 10 + c.cursorcol);
  EXPECT_EQ(cury(), 5);
  EXPECT_EQ(fieldkey, c.keys.back());
}

// With width 4, "ABC" fills all cells: the cursor shows in column 2 but the edit position is
// behind the C, so delete removes nothing and a typed X is dropped. After moving right from home
// the position is the C itself, and X replaces it. Escape restores the text but not the cursor:
// "ABC", one backspace and two Qs leave it in column 4. Trailing blanks do not count for the start
// position, so "A  " begins behind the A.
INSTANTIATE_TEST_SUITE_P(
    Keys, FieldKeys,
    ::testing::Values(
        FieldCase{"typeIntoEmpty", "", 10, chars("AB") + Keys{K(keyenter)}, 0, 1, "AB", 2},
        FieldCase{"homeOverwrite", "ABC", 10, Keys{K(keyhome), 'X', K(keyenter)}, 0, 1, "XBC", 1},
        FieldCase{"insertAtOne", "ABC", 10,
                  Keys{K(keyhome), 'X', K(keyins), 'Y', K(keyenter)}, 0, 1, "XYBC", 2},
        FieldCase{"deleteAtZero", "ABC", 10, Keys{K(keyhome), K(keydel), K(keyenter)}, 0, 1, "BC", 0},
        FieldCase{"backspaceAtEnd", "ABC", 10, Keys{K(keybksp), K(keyenter)}, 0, 1, "AB", 2},
        FieldCase{"backspaceAtZero", "ABC", 10, Keys{K(keyhome), K(keybksp), K(keyenter)}, 0, 1, "ABC", 0},
        FieldCase{"deleteAtEnd", "ABC", 4, Keys{K(keydel), K(keyenter)}, 0, 1, "ABC", 2},
        FieldCase{"leftStopsAtZero", "AB", 10,
                  Keys{K(keyleft), K(keyleft), K(keyleft), 'Z', K(keyenter)}, 0, 1, "ZB", 1},
        FieldCase{"endAfterHome", "AB  CD", 10, Keys{K(keyhome), K(keyend), K(keyenter)}, 0, 1, "AB  CD", 6},
        FieldCase{"rightRetypes", "ABC", 10,
                  Keys{K(keyhome), K(keyright), K(keyright), 'z', K(keyenter)}, 0, 1, "ABz", 3},
        FieldCase{"rightToLastCell", "ABC", 4,
                  Keys{K(keyhome), K(keyright), K(keyright), K(keyright), K(keyright), K(keyenter)},
                  0, 1, "ABC", 2},
        FieldCase{"rightStopsOnTheLastCell", "ABC", 4,
                  Keys{K(keyhome), K(keyright), K(keyright), K(keyright), 'X', K(keyenter)}, 0, 1, "ABX", 2},
        FieldCase{"insertWhenFull", "ABC", 4, Keys{K(keyhome), K(keyins), 'X', K(keyenter)}, 0, 1, "ABC", 0},
        FieldCase{"insertInMiddle", "ABCD", 10,
                  Keys{K(keyhome), K(keyright), K(keyins), '1', '2', K(keyenter)}, 0, 1, "A12BCD", 3},
        FieldCase{"overwriteFull", "ABC", 4, Keys{'X', K(keyenter)}, 0, 1, "ABC", 2},
        FieldCase{"navigationKeysDoNothing", "AB", 10,
                  Keys{K(keytab), K(keybacktab), K(keyup), K(keydown), 'C', K(keyenter)}, 0, 1, "ABC", 3},
        FieldCase{"escapeRestores", "ABC", 10, Keys{K(keybksp), 'Q', 'Q', K(keyesc)}, 0, 0, "ABC", 4},
        FieldCase{"escapeKeepsBlanks", "A  ", 10, Keys{'Q', K(keyesc)}, 0, 0, "A  ", 2},
        FieldCase{"upperFlag", "", 10, chars("ab1") + Keys{K(keyenter)}, fieldupper, 1, "AB1", 3},
        FieldCase{"fixedIgnoresEditing", "ABC", 10,
                  Keys{K(keybksp), K(keyleft), K(keydel), K(keyins), 'D', K(keyenter)}, fieldfixed, 1, "ABCD", 9},
        FieldCase{"leaveOnTab", "AB", 10, Keys{K(keytab)}, fieldleave, 1, "AB", 2},
        FieldCase{"leaveOnUp", "AB", 10, Keys{K(keyup)}, fieldleave, 1, "AB", 2},
        FieldCase{"leaveOnLeftAtZero", "AB", 10, Keys{K(keyhome), K(keyleft)}, fieldleave, 1, "AB", 0},
        FieldCase{"leaveOnRightAtLastCell", "AB", 3, Keys{K(keyright)}, fieldleave, 1, "AB", 1},
        FieldCase{"leaveOnRightOverTheLastCell", "AB", 3, Keys{K(keyhome), K(keyright), K(keyright)},
                  fieldleave, 1, "AB", 1},
        FieldCase{"nonCharacterKeyEndsText", "ABCD", 10,
                  Keys{K(keyhome), K(keyright), 0x3B00, K(keyenter)}, 0, 1, "A", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Screen, WidthThirtyShowsTwentyNineCellsAndHoldsNoMore) {
  // Gives the row a colour of its own, so that both the edit colour and the colour put back
  // afterwards can be told apart from it.
  for (int c = 0; c < 80; ++c) platform::cells()[(7 * 80 + c) * 2 + 1] = 0x1E;
  std::vector<std::pair<int, int>> cursor;
  int offered = 0;
  bool colours = true;
  probe = [&](uint16_t, char*) {
    // Looks at the colours on the first key, while the field is being edited. Width 30 from column
    // 4 covers columns 4 to 32.
    if (offered++ == 0)
      for (int c = 0; c < 80; ++c) colours = colours && at(c, 7) == (c >= 4 && c < 33 ? 0x0F : 0x1E);
    // The filter runs before the key is stored, so this is the cursor position the key is about to
    // go to.
    cursor.push_back({curx(), cury()});
    return 1;
  };
  char buf[30] = "";
  // One more letter than the 29 the field can hold.
  typed(std::string(30, 'm'));
  keys({keyenter});
  EXPECT_EQ(fieldedit(4, 7, 30, buf, probed, 0), 1);
  // Enter is not offered to the filter, otherwise this would be 31.
  EXPECT_EQ(offered, 30);  // the thirtieth key reaches the filter too
  EXPECT_TRUE(colours);
  EXPECT_EQ(cursor.front(), (std::pair{4, 7}));
  // Before the 29th key 28 letters are in, giving 4 + 28 = 32. Before the 30th the field is full
  // and the cursor stays on its last cell instead of moving to 33.
  EXPECT_EQ(cursor[28], (std::pair{32, 7}));
  EXPECT_EQ(cursor[29], (std::pair{32, 7}));
  EXPECT_EQ(std::string(buf), std::string(29, 'm'));
  for (int c = 4; c < 33; ++c) ASSERT_EQ(at(c, 7), 0x1E);  // field takes its surroundings' colours
}

TEST_F(Screen, EscapeRedrawsTheOldTextInTheColoursFound) {
  for (int c = 0; c < 80; ++c) platform::cells()[(3 * 80 + c) * 2 + 1] = 0x3E;
  char buf[20] = "HELLO";
  keys({keyend, 'X', 'Y', keyesc});
  EXPECT_EQ(fieldedit(0, 3, 12, buf, anykey, 0), 0);
  EXPECT_STREQ(buf, "HELLO");
  // Width 12 gives 11 cells, so the X and Y typed behind HELLO must have been blanked again.
  EXPECT_EQ(text(3, 0, 10), "HELLO      ");
  for (int c = 0; c < 11; ++c) ASSERT_EQ(at(c, 3), 0x3E);
  EXPECT_EQ(fieldkey, keyesc);
}

TEST_F(Screen, FilterRejectingDigitsDropsThem) {
  // A result of 0 makes the editor drop the key.
  probe = [](uint16_t k, char*) { return (k >= '0' && k <= '9') ? 0 : 1; };
  char buf[10] = "";
  typed("a1b2");
  keys({keyenter});
  EXPECT_EQ(fieldedit(0, 0, 10, buf, probed, 0), 1);
  EXPECT_STREQ(buf, "ab");
}

TEST_F(Screen, FilterThatRewritesTheTextShowsItAtTheNextRedraw) {
  std::string shown;
  // Rewrites the buffer itself and returns 0, so the editor does not add the key as well. The
  // screen is read before the rewrite, so on 'z' it shows what the redraw after '3' produced.
  probe = [&](uint16_t k, char* buf) {
    if (k == 'z') shown = text(2, 20, 24);
    strcpy(buf, spr("%c", static_cast<char>(k)));
    return 0;
  };
  char buf[10] = "1";
  keys({'3', 'z', keyenter});
  EXPECT_EQ(fieldedit(20, 2, 6, buf, probed, 0), 1);
  EXPECT_EQ(shown, "3    ");
  EXPECT_STREQ(buf, "z");
  EXPECT_EQ(text(2, 20, 24), "z    ");
}

TEST_F(Screen, CursorRightStopsWhereTheFilterRejects) {
  probe = [](uint16_t k, char*) { return k != ' ' ? 1 : 0; };
  char buf[12] = "AB CD";
  // Moving right offers the character under the cursor to the filter as if it were typed. A and B
  // pass; the blank in column 2 is refused, so the last two keys do not move the cursor.
  keys({keyhome, keyright, keyright, keyright, keyright});
  keys({keyenter});
  EXPECT_EQ(fieldedit(0, 9, 12, buf, probed, 0), 1);
  EXPECT_EQ(curx(), 2);
  EXPECT_STREQ(buf, "AB CD");
}

TEST_F(Screen, CursorShapeAfterTheCallIsTheOneBefore) {
  for (int shape : {0, 2, 1}) {
    cursorset(static_cast<int16_t>(shape));
    char buf[10] = "x";
    // Insert goes on, off and on again, so the edit ends with the large cursor in force and the
    // old shape still has to come back.
    keys({keyins, 'a', keyins, keyins, keyenter});
    fieldedit(0, 0, 10, buf, anykey, 0);
    EXPECT_EQ(cursorget(), shape);
    // Takes back the cursorset of this round, so that the shape history does not grow from one
    // round to the next.
    cursorback();
  }
}

TEST_F(Screen, InsertShowsTheLargeCursorAndFixedHidesIt) {
  std::vector<int> shapes;
  probe = [&](uint16_t, char*) {
    // Records the shape in force when a character arrives. The insert keys do not reach the
    // filter, so four characters give four entries: 1, 2 after the first insert, 1 after the
    // second, and 0 in the fixed field.
    shapes.push_back(cursorget());
    return 1;
  };
  char buf[10] = "";
  keys({'a', keyins, 'b', keyins, 'c', keyenter});
  fieldedit(0, 0, 10, buf, probed, 0);
  char b2[10] = "";
  keys({'d', keyenter});
  fieldedit(0, 0, 10, b2, probed, fieldfixed);
  EXPECT_EQ(shapes, (std::vector{1, 2, 1, 0}));
}

TEST_F(Screen, MonochromeDisplayEditsInBlackOnGrey) {
  scrcolor = 0;
  int seen = -1;
  probe = [&](uint16_t, char*) {
    // Read during the edit, because the field takes its surroundings' colours again when the edit
    // ends.
    seen = at(2, 2);
    return 1;
  };
  char buf[6] = "";
  keys({'a', keyenter});
  fieldedit(2, 2, 6, buf, probed, 0);
  EXPECT_EQ(seen, 0x70);
}

TEST_F(Screen, OriginFlagAndFilterOriginChanges) {
  setorigin(10, 5);
  int origin = -1;
  probe = [&](uint16_t, char*) {
    // Moves the origin on each character. If the editor kept the change, "ab" would not appear in
    // the right place.
    setorigin(70, 20);
    return 1;
  };
  char buf[8] = "";
  keys({'a', 'b'});
  keys({keyenter});
  fieldedit(2, 3, 8, buf, probed, fieldorigin);
  // Packs both values into one number: column 10 and row 5 give 1005, while the filter's 70 and 20
  // would give 7020.
  origin = origincol() * 100 + originrow();
  EXPECT_EQ(origin, 1005);  // the filter's change was undone
  // With fieldorigin the position counts from the origin: column 10 + 2 = 12, row 5 + 3 = 8.
  EXPECT_EQ(text(8, 12, 13), "ab");
}

TEST_F(Screen, EscapeGivesBackAtMostEightyCharacters) {
  std::string longtext(100, 'L');
  char buf[101];
  strcpy(buf, longtext.c_str());
  keys({keyesc});
  EXPECT_EQ(fieldedit(0, 20, 10, buf, anykey, 0), 0);
  // The copy kept for escape ends at 80 characters, so a longer text comes back shortened even
  // though nothing was typed.
  EXPECT_EQ(std::string(buf), std::string(80, 'L'));
}

}  // namespace
