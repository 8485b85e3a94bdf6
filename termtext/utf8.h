#pragma once
// UTF-8 one character at a time: decoding keys read from the terminal, text
// converted to the code page and text made visible; encoding the code page's
// glyphs.

namespace termtext {

// Decodes one UTF-8 character from s (n bytes available). Returns the number
// of bytes it takes (1..4) and stores the character in *ch; returns 0 when
// the bytes so far are the valid start of a longer character, -1 when the
// first byte does not begin a valid character. Overlong forms, surrogates and
// code points above U+10FFFF are not valid.
int utf8decode(const unsigned char* s, int n, char32_t* ch);

// Writes the UTF-8 form of the character ch (at most U+10FFFF) at out, which
// has room for 4 bytes; returns the number of bytes written.
int utf8encode(char32_t ch, char* out);

}  // namespace termtext
