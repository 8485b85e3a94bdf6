#pragma once
// What the video state shares with the rest of the screen library only.
#include <cstdint>

// The 4000-byte screen, found by the display detection on first use.
uint8_t* screenbase();
// The console's 8192-byte format buffer, null while not initialised.
char* formatbuffer();
// Size of the format buffer.
constexpr int formatsize = 8192;
