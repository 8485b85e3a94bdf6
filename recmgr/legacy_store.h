#pragma once
// Serving a legacy record file: its layout and records, read once by the
// legacy reader, loaded into a store of the engine's own form in memory, so
// that every get, step and position operation runs on it unchanged. The
// store is read-only: every write gives 46.
#include <string>

#include "recmgr/engine.h"

namespace recmgr {

// Reads the legacy file at path into f (store, form, version, Stat results).
// Returns 0, or the Open status with a one-line reason in why: 30 for a form
// that cannot be served, 2 for a damaged file, and the reader's other statuses.
int legacyopen(const char* path, OpenFile& f, std::string& why);

// Stat (15) on a legacy file: the results taken when it was read.
int legacystatcall(const OpenFile& f, Call& c);

}  // namespace recmgr
