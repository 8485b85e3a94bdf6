#pragma once
// Named options in message source files ("NAME {value}").
#include <cstdio>

// Last word of the value of the first option called name in file; points into
// a buffer reused by the next lookup. Null when the file is not a regular file
// (the defaults hold then), cannot be opened or holds no such option.
char* optvalue(const char* file, const char* name);

// Reads the next option of the file being looked up; 1 when one was read,
// 0 at the end of the file.
int optnext();

// Reads an option value up to its closing brace into dest (may be null);
// 1 when the brace was found, 0 when the file ended first.
int optbody(FILE* fp, char* dest);
