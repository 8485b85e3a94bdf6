#pragma once
// Dates and times as DOS packed words and their text forms.
#include <cstdint>

// Current local date: (year-1980)*512 + month*32 + day.
uint16_t today();

// Current local time: hour*2048 + minute*32 + second/2.
uint16_t now();

// MM/DD/YYYY in a buffer of its own; empty for an invalid date.
char* datetext(uint16_t date);

// DD-MON-YY in upper case in a buffer of its own; empty for an invalid date.
char* datestamp(uint16_t date);

// HH:MM:SS in a buffer of its own; empty for an invalid time.
char* timetext(uint16_t time);

// Date in one of the layouts chosen by style, cut to size; returns dest.
char* datefmt(int16_t year, int16_t month, int16_t day, char* dest, uint16_t size, int16_t style,
              char sep);

// Time in one of the forms chosen by style, cut to size; returns dest.
char* timefmt(int16_t hour, int16_t minute, int16_t second, char* dest, uint16_t size,
              int16_t style);

// 1 for a date of years 1..9999 that exists.
int datevalid(int16_t year, int16_t month, int16_t day);

// 1 for 0..23, 0..59, 0..59.
int timevalid(int16_t hour, int16_t minute, int16_t second);

// Days in month (1..12) of year, leap years counted.
int16_t monthdays(int16_t month, int16_t year);
