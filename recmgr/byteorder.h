#pragma once
// Little-endian 16- and 32-bit values in the Create/Stat buffers and position
// blocks; big-endian ones in the SQLite database header (recmgr/probe.cpp).
#include <cstdint>

namespace recmgr {

// Little-endian 16-bit value at p.
inline uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Little-endian 32-bit value at p.
inline uint32_t get32(const uint8_t* p) { return get16(p) | (uint32_t(get16(p + 2)) << 16); }

// Stores a little-endian 16-bit value at p.
inline void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Stores a little-endian 32-bit value at p.
inline void put32(uint8_t* p, uint32_t v) {
  put16(p, static_cast<uint16_t>(v));
  put16(p + 2, static_cast<uint16_t>(v >> 16));
}

// Big-endian 16-bit value at p.
inline uint16_t get16be(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Big-endian 32-bit value at p.
inline uint32_t get32be(const uint8_t* p) { return (uint32_t(get16be(p)) << 16) | get16be(p + 2); }

}  // namespace recmgr
