// Link-time spies on platform::videomode and platform::setcursortype.
#include "tests/screen/platform_spy.h"

namespace {
int forced = -1;
int queries = 0;
std::vector<screentest::CursorType> types;
}  // namespace

extern "C" {
// The platform's own functions, reached through the linker's --wrap.
int _ZN8platform9videomodeEv_real() asm("__real__ZN8platform9videomodeEv");
void setcursortype_real(int, int) asm("__real__ZN8platform13setcursortypeEii");

// platform::videomode as the screen library sees it.
int videomode_spy() asm("__wrap__ZN8platform9videomodeEv");
int videomode_spy() {
  ++queries;
  return forced >= 0 ? forced : _ZN8platform9videomodeEv_real();
}

// platform::setcursortype as the screen library sees it.
void setcursortype_spy(int, int) asm("__wrap__ZN8platform13setcursortypeEii");
void setcursortype_spy(int start, int end) {
  types.push_back({start, end});
  setcursortype_real(start, end);
}
}

namespace screentest {
void forcemode(int mode) { forced = mode; }
int modequeries() { return queries; }
const std::vector<CursorType>& cursortypes() { return types; }
void clearcursortypes() { types.clear(); }
}  // namespace screentest
