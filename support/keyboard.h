#pragma once
// Key reading, millisecond waits, the User-ID character filter and null
// pointer guards.
#include <cstdint>

// Key values: a character code 1..255, or scan code * 256.
constexpr uint16_t keybksp = 8;
constexpr uint16_t keytab = 9;
constexpr uint16_t keyenter = 13;
constexpr uint16_t keyesc = 27;
constexpr uint16_t keybacktab = 0x0F00;
constexpr uint16_t keyhome = 0x4700;
constexpr uint16_t keyup = 0x4800;
constexpr uint16_t keypgup = 0x4900;
constexpr uint16_t keyleft = 0x4B00;
constexpr uint16_t keyright = 0x4D00;
constexpr uint16_t keyend = 0x4F00;
constexpr uint16_t keydown = 0x5000;
constexpr uint16_t keypgdn = 0x5100;
constexpr uint16_t keyins = 0x5200;
constexpr uint16_t keydel = 0x5300;

// Waits for one key and returns its key value (the platform maps keys to the
// PC values: character code, or scan code * 256). The before-wait hook runs
// first.
uint16_t getkey();

// Runs the before-wait hook, shows the screen, then returns after at least ms
// milliseconds.
void waitms(uint16_t ms);

// Sets the function getkey() and waitms() call before they wait (null: none).
// The application ends the record manager's held reads there, so that other
// processes can write while this one waits.
void setbeforewait(void (*hook)());

// 1 when c may be typed in a User-ID or name.
int isidchar(int16_t c);

// 1 when p is not null.
int ptrok(const void* p);

// count when p is not null, else 0.
uint16_t ptrlen(const void* p, uint16_t count);
