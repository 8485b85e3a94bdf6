#pragma once
// Spies on the video BIOS stand-ins the screen library calls, through a
// display of the tests' own in front of the headless one: the video mode can
// be forced, and every cursor type set is recorded.
#include <vector>

namespace screentest {

// Scan lines of one Set Cursor Type.
struct CursorType {
  int start, end;
  bool operator==(const CursorType&) const = default;
};

// Starts the platform on the spying display (instead of startheadless()).
void startspy();

// Forces the video mode the screen library sees; -1 asks the platform.
void forcemode(int mode);
// How often the screen library asked for the video mode.
int modequeries();
// Every cursor type set since the last clearcursortypes().
const std::vector<CursorType>& cursortypes();
void clearcursortypes();

}  // namespace screentest
