// A description without elements (empty, blanks, line ends, Ctrl-Z) is read
// within its own bytes: the text is given as a view into a larger buffer
// whose byte before it is a blank, so that a read before its start would
// take that blank for more of the text, in any build.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tools/rfutil/elements.h"
#include "tools/rfutil/failure.h"

namespace {

TEST(DescriptionElements, NoElementsIsReadWithinItsBytes) {
  const std::string texts[] = {"", " ", "     ", "\n", "\r\n\r\n", "\t \x0b\x0c", "\x1a", " \x1a\x1a ", "\x1a\n"};
  for (const std::string& t : texts) {
    std::string buffer = "   " + t + "record=16";
    std::string_view view(buffer.data() + 3, t.size());
    Elements e(view, "d.des");
    try {
      e.need("record");
      ADD_FAILURE() << "an element found in " << testing::PrintToString(t);
    } catch (const Failure& f) {
      EXPECT_STREQ(f.what(), "d.des: line 1: \"record=\" is missing at the end of the file")
          << testing::PrintToString(t);
    }
  }
}

TEST(DescriptionElements, TheLastElementEndsAtTheTextsEnd) {
  std::string buffer = "record=16" "7 key=1";
  Elements e(std::string_view(buffer.data(), 9), "d.des");
  EXPECT_EQ(*e.take("record"), "16");
  EXPECT_NO_THROW(e.finish());
}

}  // namespace
