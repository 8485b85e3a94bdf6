#pragma once
// Decoding UTF-8 one character at a time: for keys read from the terminal, for
// text converted to the code page and for text made visible.

namespace termtext {

// Decodes one UTF-8 character from s (n bytes available). Returns the number
// of bytes it takes (1..4) and stores the character in *ch; returns 0 when
// the bytes so far are the valid start of a longer character, -1 when the
// first byte does not begin a valid character. Overlong forms, surrogates and
// code points above U+10FFFF are not valid.
int utf8decode(const unsigned char* s, int n, char32_t* ch);

}  // namespace termtext
