#pragma once
// Conversion of records between the packed form (fields back to back) and the
// unpacked form (each field at the offset of a structure definition), with
// optional byte-order reversal of numeric fields and blank-padded versus
// zero-terminated text fields.
#include <cstdint>

// Format flags of one side of a conversion.
constexpr uint16_t cvtorder = 0x0001;   // the other byte order
constexpr uint16_t cvtpacked = 0x0002;  // packed form (clear: unpacked)
constexpr uint16_t cvtpadded = 0x0004;  // text blank-padded (clear: zero-terminated)

// Mode bits derived from the source and target flags.
constexpr uint16_t cvtswap = 0x0001;    // reverse numeric fields
constexpr uint16_t cvtpad2z = 0x0002;   // padded text to terminated
constexpr uint16_t cvtz2pad = 0x0004;   // terminated text to padded

constexpr uint16_t cvttext = 0x0002;    // row attribute: a text field
constexpr uint16_t cvtsub = 16;         // row type: a substructure
constexpr int cvttypecount = 40;

// One row of a structure definition; a row with type and attr 0 ends it.
struct CvtDef {
  uint16_t type;        // index into cvttypes, or cvtsub
  uint16_t attr;        // cvttext for text fields of the 1-byte types
  uint16_t count;       // elements; 0: as many as the remaining data holds
  uint16_t offset;      // offset in the unpacked form
  const CvtDef* sub;    // substructure definition (type cvtsub only)
};

// What a handler knows of the conversion besides its buffers.
struct CvtContext {
  uint16_t attr;        // the row's attributes
  uint16_t mode;        // cvtswap / cvtpad2z / cvtz2pad
  uint16_t arg;         // value handed through by the entry point
  int32_t avail;        // source bytes left: a handler reads no more than this
};

// Converts count elements of size bytes; reports the source bytes it used and
// the target bytes it made.
using CvtHandler = void (*)(const uint8_t* src, uint8_t* dst, int32_t* used, int32_t* made,
                            uint16_t count, uint16_t size, const CvtContext* ctx);

struct CvtType {
  CvtHandler handler;   // null: no such type
  uint16_t size;        // element size in bytes
};

// Types 1, 6: text rule; 2, 8, 9: 2 bytes; 3, 4: 4 bytes; 5, 7: 8 bytes.
extern const CvtType cvttypes[cvttypecount];

// Converts len bytes of src into dst; returns the bytes of the target form,
// 0 on failure.
uint16_t cvtData(const void* src, void* dst, uint16_t len, const CvtDef* def,
                 uint16_t srcflags, uint16_t dstflags, uint16_t arg);
// Converts len bytes in place in a buffer of size bytes (through a 32767-byte
// scratch buffer); returns the bytes of the converted form, 0 on failure
// (the buffer is then unchanged).
uint16_t cvtDataIP(void* buf, uint16_t len, uint16_t size, const CvtDef* def,
                   uint16_t srcflags, uint16_t dstflags, uint16_t arg);
// Packed to unpacked: returns the end offset of the last field written, 0 on
// failure; *used (if given) the source bytes consumed.
uint16_t cvtp2u(const void* src, void* dst, int16_t len, const CvtDef* def,
                uint16_t mode, uint16_t arg, uint16_t* used);
// Unpacked to packed: returns the packed bytes written, 0 on failure.
uint16_t cvtu2p(const void* src, void* dst, int16_t len, const CvtDef* def,
                uint16_t mode, uint16_t arg, uint16_t* used);
