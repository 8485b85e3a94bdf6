// Text meant for a person's terminal: file names, arguments and words read
// from files, made safe to write to standard output or standard error.
//
// Bytes that a terminal would act on are shown in a visible escaped form and
// everything printable is kept as it is:
//   - C0 controls (0x00-0x1F) and DEL: \a \b \t \n \v \f \r \e, others \xHH;
//   - in a UTF-8 locale: C1 code points (U+0080-U+009F) as \u0080..\u009F,
//     and every byte of an invalid or overlong UTF-8 sequence as \xHH;
//   - in any other locale: the bytes 0x80-0x9F as \xHH (8-bit C1 controls).
// Report files and saved records never pass through here: they are data.
#pragma once

#include <string>
#include <string_view>

namespace termtext {

enum class Charset { utf8, bytes };

// The charset of the current LC_CTYPE locale (UTF-8 or not).
Charset localecharset();

// `text` with every byte a terminal would act on shown visibly.
std::string visible(std::string_view text, Charset charset);
std::string visible(std::string_view text);  // in the locale's charset

// True when visible() would change nothing.
bool isvisible(std::string_view text, Charset charset);

}  // namespace termtext
