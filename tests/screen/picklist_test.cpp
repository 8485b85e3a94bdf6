// Pick list: key sequences against the result, the lines shown, the
// highlight and the "(more)" marker.
#include <ostream>
#include <string>
#include <vector>

#include "screen/picklist.h"
#include "support/keyboard.h"
#include "tests/screen/screen_fixture.h"

using namespace screentest;

namespace {

// The entries start with a blank that the letter search skips: 'P' finds " Polls".
const std::vector<const char*> menu = {" User-ID", " Polls", " Questionnaires"};
const std::vector<const char*> ten = {"e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9"};

struct PickCase {
  const char* name;
  const std::vector<const char*>* items;
  int rows;
  std::vector<int> keys;
  // Index of the chosen entry, or -27 when the list was left with escape.
  int result;
  int first;  // entry shown on the first line
  bool more;
  // Read when result is negative; otherwise the result itself names the highlighted line.
  int selected = -1;  // highlighted entry when the result is not an index
};

// Names the case in test output.
void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }

constexpr int K(uint16_t k) { return k; }

// The list sits in columns 10..29 from row 5; the row below is marked.
class PickKeys : public Screen, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickKeys, SelectsScrollsAndMarks) {
  PickCase c = GetParam();
  // Fills the row under the list, so that a marker drawn there and a marker wrongly left out both
  // show.
  for (int col = 0; col < 80; ++col) platform::cells()[((5 + c.rows) * 80 + col) * 2] = '~';
  for (int k : c.keys) platform::queuekey(k);
  int n = static_cast<int>(c.items->size());
  // The bottom row is inclusive: 5 + rows - 1.
  int16_t r = picklist(static_cast<int16_t>(n), c.items->data(), 10, 5, 29, static_cast<int16_t>(4 + c.rows), 1);
  EXPECT_EQ(r, c.result);
  for (int j = 0; j < c.rows; ++j) {
    // Lines past the last entry must be blank over the full 20 columns, in the normal colour.
    int i = c.first + j;
    std::string want = i < n ? (*c.items)[i] : "";
    want.resize(20, ' ');
    EXPECT_EQ(text(5 + j, 10, 29), want) << "line " << j;
    int sel = c.result >= 0 ? c.result : c.selected;
    EXPECT_EQ(at(10, 5 + j), i == sel ? 0x70 : 0x1F) << "line " << j;
  }
  std::string below = text(5 + c.rows, 10, 29);
  // The six characters are centred in 20 columns: (20 - 6) / 2 = 7 cells stay on each side.
  EXPECT_EQ(below, c.more ? "~~~~~~~(more)~~~~~~~" : std::string(20, '~'));
}

// Typed letters build a prefix. If no entry matches it, the search starts over with the last
// letter: P, O, U finds " User-ID", and a second 'e' finds e0 again. Paging moves selection and
// view by the number of rows, within the list: two pages down in ten entries select 8, but the
// view stops at 10 - 4 = 6. The marker is expected while entries remain below the view.
INSTANTIATE_TEST_SUITE_P(
    Keys, PickKeys,
    ::testing::Values(
        PickCase{"letterP", &menu, 3, {'P', K(keyenter)}, 1, 0, false},
        PickCase{"prefixPo", &menu, 3, {'P', 'O', K(keyenter)}, 1, 0, false},
        PickCase{"prefixPouRestarts", &menu, 3, {'P', 'O', 'U', K(keyenter)}, 0, 0, false},
        PickCase{"lowerCase", &menu, 3, {'p', 'o', 'u', K(keyenter)}, 0, 0, false},
        PickCase{"questionnaires", &menu, 3, {'q', K(keyenter)}, 2, 0, false},
        PickCase{"unknownLetter", &menu, 3, {K(keydown), 'z', K(keyenter)}, 1, 0, false},
        PickCase{"sameLetterTwice", &ten, 4, {'e', 'e', K(keyenter)}, 0, 0, true},
        PickCase{"digitAfterLetter", &ten, 4, {'e', '6', K(keyenter)}, 6, 4, true},
        PickCase{"pageDown", &ten, 4, {K(keypgdn), K(keyenter)}, 4, 4, true},
        PickCase{"pageDownTwice", &ten, 4, {K(keypgdn), K(keypgdn), K(keyenter)}, 8, 6, false},
        PickCase{"pageDownThrice", &ten, 4, {K(keypgdn), K(keypgdn), K(keypgdn), K(keyenter)}, 9, 6, false},
        PickCase{"pageUpToTop", &ten, 4, {K(keydown), K(keydown), K(keypgup), K(keyenter)}, 0, 0, true},
        PickCase{"pageUpKeepsOffset", &ten, 4, {K(keypgdn), K(keypgdn), K(keyup), K(keyup), K(keypgup), K(keyenter)}, 2, 2, true},
        PickCase{"upAtTop", &ten, 4, {K(keyup), K(keyenter)}, 0, 0, true},
        PickCase{"downScrolls", &ten, 4, {K(keydown), K(keydown), K(keydown), K(keydown), K(keyenter)}, 4, 1, true},
        PickCase{"downAtEnd", &menu, 3, {K(keydown), K(keydown), K(keydown), K(keydown), K(keyenter)}, 2, 0, false},
        PickCase{"upScrolls", &ten, 4, {K(keypgdn), K(keyup), K(keyup), K(keyenter)}, 2, 2, true},
        PickCase{"fewerThanRows", &menu, 5, {K(keydown), K(keyenter)}, 1, 0, false},
        PickCase{"escapeAllowed", &ten, 4, {K(keydown), K(keyesc)}, -27, 0, true, 1},
        PickCase{"homeIsNoListKey", &ten, 4, {K(keydown), K(keyhome), K(keyend), K(keyenter)}, 1, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Screen, LetterSearchCentresAnEntryOutsideTheView) {
  std::vector<std::string> names;
  for (char c = 'a'; c <= 't'; ++c) names.push_back(std::string("x") + c);
  std::vector<const char*> items;
  // The pointers refer to the strings in names, so names must be complete before this loop;
  // growing it later could move them.
  for (auto& s : names) items.push_back(s.c_str());
  keys({'x', 'p', keyenter});
  // The 'p' entry has index 15 and lies outside the first view of 0 to 3, so the view starts at
  // 13, the 'n' entry.
  EXPECT_EQ(picklist(20, items.data(), 0, 0, 9, 3, 1), 15);
  EXPECT_EQ(text(0, 0, 1), "xn");  // first shown 15 - 4 / 2
  keys({'x', 't', keyenter});
  // Centring index 19 would start the view at 17, but 20 - 4 = 16 is the last start that fills all
  // rows.
  EXPECT_EQ(picklist(20, items.data(), 0, 0, 9, 3, 1), 19);
  EXPECT_EQ(text(0, 0, 1), "xq");  // at most count - rows
}

TEST_F(Screen, EscapeNotAllowedIsIgnored) {
  // Both escapes must be passed over without ending the list or moving the selection, which leaves
  // the one step down.
  keys({keyesc, keydown, keyesc, keyenter});
  EXPECT_EQ(picklist(3, menu.data(), 0, 0, 19, 2, 0), 1);
}

TEST_F(Screen, CursorShapeIsRestoredAndHiddenWhileListing) {
  cursorset(2);
  keys({keyesc});
  EXPECT_EQ(picklist(3, menu.data(), 0, 0, 19, 2, 1), -27);
  EXPECT_EQ(cursorget(), 2);
  // Takes back the cursorset above, so the shape history is left as it was found.
  cursorback();
}

TEST_F(Screen, ColoursAndLongAndShortEntries) {
  pickhigh = 0x7E;
  picknorm = 0x3E;
  const char* items[] = {"short", "a very long entry that is cut"};
  keys({keydown, keyenter});
  EXPECT_EQ(picklist(2, items, 40, 10, 49, 11, 1), 1);
  // Reads one column more than the list has: the entry is padded or cut to 10 cells, and column 50
  // must stay untouched.
  EXPECT_EQ(text(10, 40, 50), "short      ");
  EXPECT_EQ(text(11, 40, 50), "a very lon ");
  for (int c = 40; c < 50; ++c) {
    ASSERT_EQ(at(c, 10), 0x3E);
    ASSERT_EQ(at(c, 11), 0x7E);
  }
  EXPECT_EQ(at(50, 10), 0x07);
  // These colours are global, and the other tests expect 0x70 and 0x1F.
  pickhigh = 0x70;
  picknorm = 0x1F;
}

TEST_F(Screen, NarrowListNeverShowsMore) {
  for (int c = 0; c < 80; ++c) platform::cells()[(2 * 80 + c) * 2] = '~';
  keys({keyenter});
  // Ten entries in two rows would call for the marker, but "(more)" needs six columns and the list
  // has five.
  EXPECT_EQ(picklist(10, ten.data(), 0, 0, 4, 1, 1), 0);
  EXPECT_EQ(text(2, 0, 5), "~~~~~~");
}

TEST_F(Screen, MoreTakesTheAttributeOfTheCellBelowAndIsRemovedAgain) {
  for (int c = 0; c < 80; ++c) platform::cells()[(4 * 80 + c) * 2 + 1] = 0x4F;
  keys({keyenter});
  picklist(10, ten.data(), 0, 0, 9, 3, 1);
  // Centred in 10 columns: (10 - 6) / 2 = 2.
  EXPECT_EQ(text(4, 2, 7), "(more)");
  EXPECT_EQ(at(2, 4), 0x4F);
  EXPECT_EQ(at(7, 4), 0x4F);
  // Removes the marker the first call left behind, so that the blanks checked below are the work
  // of the second call.
  for (int c = 0; c < 80; ++c) platform::cells()[(4 * 80 + c) * 2] = ' ';
  // Shown at the start; gone once the last entries are in view.
  keys({keyend, keypgdn, keypgdn, keyenter});
  // The end key does nothing here. Two pages down select 8 with entries 6 to 9 in view, so the
  // marker is replaced by blanks and the attribute stays.
  EXPECT_EQ(picklist(10, ten.data(), 0, 0, 9, 3, 1), 8);
  EXPECT_EQ(text(4, 0, 9), "          ");
  EXPECT_EQ(at(2, 4), 0x4F);
}

TEST_F(Screen, CoordinatesAreRelativeToTheOrigin) {
  setorigin(20, 10);
  keys({keyenter});
  picklist(3, menu.data(), 1, 1, 20, 3, 1);
  EXPECT_EQ(text(11, 21, 28), " User-ID");
  EXPECT_EQ(at(21, 11), 0x70);
}

TEST_F(Screen, EmptyListEndsOnlyWithEscape) {
  for (int c = 0; c < 80; ++c) platform::cells()[(3 * 80 + c) * 2] = '#';
  // With no entry to choose, enter cannot return an index; it is read and passed over like the
  // page and letter keys.
  keys({keyenter, keypgdn, 'a', keyenter, keyesc});
  EXPECT_EQ(picklist(0, nullptr, 0, 0, 9, 2, 1), -27);
  EXPECT_EQ(text(0, 0, 9), "          ");
  EXPECT_EQ(at(0, 0), 0x1F);
  // An empty list has nothing further to show, so no marker appears below it.
  EXPECT_EQ(text(3, 0, 9), "##########");
}

}  // namespace
