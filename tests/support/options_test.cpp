// Option lookup in message source files.
#include <gtest/gtest.h>

#include <string>

#include "support/options.h"
#include "tests/common/tempdir.h"
#include "tests/common/cwdguard.h"

namespace {

struct LookupCase {
  const char* file;   // the message source file's bytes
  const char* name;   // the option looked up
  const char* value;  // the expected result; null for none
};

TEST(SupportOptions, OptvalueParsing) {
  // Longer than the 199 characters that a value can have, so the result must be cut.
  const std::string longvalue(250, 'v');
  const std::string longfile = "L {" + longvalue + "}";
  const std::string cut(199, 'v');
  // Names match in either case, and the first match wins. The value is the last word in the braces
  // together with any blanks after it, and carriage returns are dropped. A tilde disappears before
  // a closing brace, a tilde, a bar or a closing bracket, but stays before other characters, as in
  // x~y.
  const LookupCase cases[] = {
      {"CRT {Type of screen: COLOR}", "CRT", "COLOR"},
      {"CRT {Type of screen: COLOR }", "CRT", "COLOR "},
      {"crt {mono}", "CRT", "mono"},
      {"see below: CRT {x}", "CRT", "x"},
      {"Some text\r\nmore text\r\nCRT: {AUTO}\r\n", "CRT", "AUTO"},
      {"CRT {}", "CRT", ""},
      {"A {x~}y}", "A", "x}y"},
      {"A {x~~}", "A", "x~"},
      {"A {x~y}", "A", "x~y"},
      {"A {a~|b~]c}", "A", "a|b]c"},
      {"A {a{b}", "A", "a{b"},
      {"A {one\r\ntwo\r\nthree}", "A", "three"},
      {"A {one two\r\n}", "A", "two\n"},
      {"A {first} A {second}", "A", "first"},
      {"B {x} A {y}", "A", "y"},
      {"B {x}", "A", nullptr},
      {"", "A", nullptr},
      {"A x", "A", nullptr},
      {"ABCDEFGH {eight}", "abcdefgh", "eight"},
      {"Configurations CRT {COLOR}", "CRT", "COLOR"},
      {"{noname}", "", "noname"},
  };
  testcommon::TempDir tmp;
  for (const auto& c : cases) {
    tmp.write("opts.msg", c.file);
    const char* got = optvalue(tmp.file("opts.msg").c_str(), c.name);
    // An option that is not found gives null, while one with empty braces gives an empty string;
    // the two must stay distinct.
    if (!c.value) {
      EXPECT_EQ(got, nullptr) << c.file;
    } else {
      ASSERT_NE(got, nullptr) << c.file;
      EXPECT_STREQ(got, c.value) << c.file;
    }
  }
  // The part of the value that was cut off must still be read up to its brace, or the option B
  // after it would be missed.
  tmp.write("opts.msg", longfile + " B {after}");
  EXPECT_EQ(std::string(optvalue(tmp.file("opts.msg").c_str(), "L")), cut);
  EXPECT_STREQ(optvalue(tmp.file("opts.msg").c_str(), "B"), "after");
  // The escaped brace counts as one character, the 199th, and so just fits.
  tmp.write("opts.msg", "L {" + std::string(198, 'v') + "~}}");
  EXPECT_EQ(std::string(optvalue(tmp.file("opts.msg").c_str(), "L")), std::string(198, 'v') + "}");
  // Here the brace would be character 200. It is dropped, yet it must not end the value.
  tmp.write("opts.msg", "L {" + std::string(199, 'v') + "~}w}");
  EXPECT_EQ(std::string(optvalue(tmp.file("opts.msg").c_str(), "L")), cut);
  EXPECT_EQ(optvalue(tmp.file("missing.msg").c_str(), "A"), nullptr);
}

TEST(SupportOptions, OptbodyReportsTheClosingBrace) {
  testcommon::TempDir tmp;
  // The text starts where optbody does, after the opening brace. The first call stops behind the
  // closing one, so the second sees " tail".
  tmp.write("body", "value~} more} tail");
  FILE* f = std::fopen(tmp.file("body").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // Room for the 199 characters of the longest value and its terminator.
  char buf[200];
  EXPECT_EQ(optbody(f, buf), 1);
  EXPECT_STREQ(buf, "value} more");
  EXPECT_EQ(optbody(f, nullptr), 0);  // " tail" has no closing brace
  std::fclose(f);
}

}  // namespace
