// Reading a tmux capture with escapes (capture-pane -e).
#pragma once

#include <set>
#include <string>

namespace testcommon {

// The SGR parameters in effect where text starts in a -e capture (tmux
// writes only changes, so the state runs on from the start): the colours as
// the last foreground and background set, the other attributes as given and
// taken back by their resets (22 bold, 25 blink, 0 all). Empty when text is
// absent.
std::set<int> sgrat(const std::string& capture, const std::string& text);

}  // namespace testcommon
