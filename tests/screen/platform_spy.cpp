// A display that spies on what the screen library asks of the platform: the
// video mode it is told (forced or the headless display's) and the scan lines
// of every cursor type set. Everything else goes to the headless display.
#include "tests/screen/platform_spy.h"

#include "platform/display.h"

namespace {

int forced = -1;
int queries = 0;
std::vector<screentest::CursorType> types;

class SpyDisplay : public platform::Display {
 public:
  void show() override { inner->show(); }
  int key() override { return inner->key(); }
  void beep() override { inner->beep(); }
  void shape(int s) override {
    screentest::CursorType t{};
    platform::cursorlines(&t.start, &t.end);
    types.push_back(t);
    inner->shape(s);
  }
  int mode() override {
    ++queries;
    return forced >= 0 ? forced : inner->mode();
  }
  void end(int fd) override { inner->end(fd); }

 private:
  platform::Display* inner = platform::headlessdisplay();
};

}  // namespace

namespace screentest {
void startspy() {
  static SpyDisplay spy;
  platform::startwith(&spy);
}
void forcemode(int mode) { forced = mode; }
int modequeries() { return queries; }
const std::vector<CursorType>& cursortypes() { return types; }
void clearcursortypes() { types.clear(); }
}  // namespace screentest
