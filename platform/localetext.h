#pragma once
// Text between the locale's encoding and CP437: command-line arguments in,
// names for messages and lists out.
#include <string>
#include <string_view>

namespace platform {

// Converts one argument from the locale's encoding (UTF-8 assumed in the C
// locale) to CP437 in place; the CP437 form is never longer. Control bytes
// 0x01 to 0x1F and 0x7F stay as they are; characters without a code and
// malformed bytes become '?'.
void argcp437(char* arg);

// The locale's form of a CP437 text (up to its terminator). With glyphs false
// the control bytes 0x01 to 0x1F and 0x7F stay control characters (for
// messages, which show them through termtext::visible); with glyphs true they
// are the characters the screen shows for them, so the text holds no control
// character (for lists read by people and scripts; argcp437 maps those glyphs
// back). Characters the locale cannot show become '?'.
std::string cp437locale(std::string_view text, bool glyphs);

// A CP437 text (up to its terminator or the view's end) as a terminal in
// this locale shows it, for a report read on one: in a UTF-8 locale every
// code as its glyph (the control bytes too); in another locale each glyph the
// locale's character set holds, the rest as their nearest ASCII character
// (cp437ascii), which is all of them in the C locale. Never a control
// character.
std::string cp437shown(std::string_view text);

}  // namespace platform
