#pragma once
// Text for a person at a terminal, through their pager.
#include <string>

namespace platform {

// The pager's command line: $PAGER when set and not empty (run by sh, so it
// may carry options), else "less" when it is on PATH; empty when there is
// none.
std::string pagercommand();

// Shows text through the pager on standard output (a terminal), or writes it
// straight there when there is no pager. The pager quitting before the end
// (q in less) is no failure. Returns 0, or 1 after one line on standard
// error when the text could not be written or the pager could not be run.
int page(const std::string& text);

}  // namespace platform
