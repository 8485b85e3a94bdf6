#pragma once
// Key layouts of the five record files, as Create buffers.
#include <cstdint>
#include <vector>

#include "pqrecords/layouts.h"

namespace pqdata {

// The Create (14) data buffer for one of the five file names; empty for any
// other name.
std::vector<uint8_t> createbuffer(const char* name);

}  // namespace pqdata
