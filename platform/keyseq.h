#pragma once
// Decoding of the escape sequences terminals send for navigation keys,
// whatever TERM says: CSI A-D/H/F/Z, CSI n~, SS3 A-D/H/F/P-S, keypad SS3 keys.

namespace platform {

constexpr int seqmore = 0;     // the bytes so far start a sequence: read more
constexpr int seqnone = -1;    // not a sequence: the ESC stands alone
constexpr int seqignore = -2;  // a complete sequence without a PC key: drop it

// Decodes the bytes that followed an ESC (s, n bytes). Returns a PC key value
// and stores the number of bytes it used in *used, or one of the seq* values
// above (*used is set for seqignore).
int decodeseq(const unsigned char* s, int n, int* used);

}  // namespace platform
