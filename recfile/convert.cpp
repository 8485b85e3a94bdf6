// Record conversion between the packed and the unpacked form.
#include "recfile/convert.h"

#include <cstdlib>
#include <cstring>

#include "support/fatal.h"
#include "support/memory.h"

namespace {

constexpr uint16_t scratchsize = 32767;
constexpr int32_t noroom = 0x7FFFFFFF;  // no limit on the target
uint8_t* scratch = nullptr;             // in-place scratch, kept for the run

// One conversion run: the mode, the handed-through value and the target size.
struct Run {
  uint16_t mode;
  uint16_t arg;
  int32_t room;
};

// The mode of a conversion from the source flags to the target flags.
uint16_t cvtmode(uint16_t from, uint16_t to) {
  uint16_t mode = 0;
  if ((from ^ to) & cvtorder) mode |= cvtswap;
  if ((from & cvtpadded) && !(to & cvtpadded)) mode |= cvtpad2z;
  if ((to & cvtpadded) && !(from & cvtpadded)) mode |= cvtz2pad;
  return mode;
}

// Runs a row's handler: 0 when the source or the target room is too short.
int field(const CvtDef* row, const uint8_t* src, uint8_t* dst, int32_t n, int32_t at,
          const Run& run, int32_t* used, int32_t* made) {
  const CvtType& t = cvttypes[row->type];
  uint16_t count = row->count ? row->count : static_cast<uint16_t>(uint32_t(n) / t.size);
  if (at + int32_t(count) * t.size > run.room) return 0;
  CvtContext ctx{row->attr, run.mode, run.arg, n};
  t.handler(src, dst, used, made, count, t.size, &ctx);
  return *used <= n;
}

// A row whose type has no handler is refused like a source that is too short.
int known(const CvtDef* row) {
  return row->type < cvttypecount && cvttypes[row->type].handler && cvttypes[row->type].size;
}

int32_t p2u(const uint8_t* src, uint8_t* dst, int32_t n, const CvtDef* def, const Run& run,
            int32_t* usedout);
int32_t u2p(const uint8_t* src, uint8_t* dst, int32_t n, const CvtDef* def, const Run& run,
            int32_t* usedout);

// Packed to unpacked, with the read position returned in *usedout.
int32_t p2u(const uint8_t* src, uint8_t* dst, int32_t n, const CvtDef* def, const Run& run,
            int32_t* usedout) {
  int32_t rd = 0, wr = 0;
  for (const CvtDef* row = def; row->type || row->attr; ++row) {
    if (n < 0 || (n == 0 && row->count)) return 0;
    wr = row->offset;
    if (row->type == cvtsub) {
      if (!row->sub) fatalf("cvtp2u: NULL substructure definition");
      for (uint32_t i = 0; (!row->count || i < row->count) && n > 0; ++i) {
        int32_t used = 0;
        int32_t r = p2u(src + rd, dst + wr, n, row->sub, Run{run.mode, run.arg, run.room - wr}, &used);
        if (r == 0) return 0;
        n -= used, rd += used, wr += r;
        if (used == 0 && !row->count) break;  // an element that takes nothing would repeat forever
      }
      continue;
    }
    int32_t used = 0, made = 0;
    if (!known(row) || !field(row, src + rd, dst + wr, n, wr, run, &used, &made)) return 0;
    n -= used, rd += used, wr += made;
  }
  *usedout = rd;
  return wr;
}

// Unpacked to packed, with the read position returned in *usedout.
int32_t u2p(const uint8_t* src, uint8_t* dst, int32_t n, const CvtDef* def, const Run& run,
            int32_t* usedout) {
  int32_t rd = 0, wr = 0;
  for (const CvtDef* row = def; row->type || row->attr; ++row) {
    rd = row->offset;
    int32_t rest = n - rd;
    if (rest < 0 || (rest == 0 && row->count)) return 0;
    if (row->type == cvtsub) {
      if (!row->sub) fatalf("cvtu2p: NULL substructure definition");
      for (uint32_t i = 0; (!row->count || i < row->count) && rest > 0; ++i) {
        int32_t used = 0;
        int32_t r = u2p(src + rd, dst + wr, rest, row->sub, Run{run.mode, run.arg, run.room - wr}, &used);
        if (r == 0) return 0;
        rest -= used, rd += used, wr += r;
        if (used == 0 && !row->count) break;  // an element that takes nothing would repeat forever
      }
      continue;
    }
    int32_t used = 0, made = 0;
    if (!known(row) || !field(row, src + rd, dst + wr, rest, wr, run, &used, &made)) return 0;
    rd += used, wr += made;
  }
  *usedout = rd;
  return wr;
}

// The 16-bit result of a worker; a form beyond 16 bits counts as a failure.
uint16_t result16(int32_t r) { return (r > 0 && r <= 0xFFFF) ? static_cast<uint16_t>(r) : 0; }

// Refuses a byte-order change between two forms of the same packing.
void samepacking(const char* who, uint16_t from, uint16_t mode) {
  if (!(mode & cvtswap)) return;
  if (from & cvtpacked) fatalf("%s: can't byteswap packed to packed!", who);
  fatalf("%s: can't byteswap unpacked to unpacked!", who);
}

// Converts with the worker for the source's packing into a target of room bytes.
int32_t convert(const void* src, void* dst, uint16_t len, const CvtDef* def, uint16_t from,
                uint16_t mode, uint16_t arg, int32_t room) {
  int32_t used = 0;
  const auto* s = static_cast<const uint8_t*>(src);
  auto* d = static_cast<uint8_t*>(dst);
  if (from & cvtpacked) return p2u(s, d, len, def, Run{mode, arg, room}, &used);
  return u2p(s, d, len, def, Run{mode, arg, room}, &used);
}

}  // namespace

uint16_t cvtData(const void* src, void* dst, uint16_t len, const CvtDef* def, uint16_t srcflags,
                 uint16_t dstflags, uint16_t arg) {
  uint16_t mode = cvtmode(srcflags, dstflags);
  if (!((srcflags ^ dstflags) & cvtpacked)) {
    samepacking("cvtData", srcflags, mode);
    std::memmove(dst, src, len);
    return len;
  }
  return result16(convert(src, dst, len, def, srcflags, mode, arg, noroom));
}

uint16_t cvtDataIP(void* buf, uint16_t len, uint16_t size, const CvtDef* def, uint16_t srcflags,
                   uint16_t dstflags, uint16_t arg) {
  uint16_t mode = cvtmode(srcflags, dstflags);
  if (!((srcflags ^ dstflags) & cvtpacked)) {
    samepacking("cvtDataIP", srcflags, mode);
    return len;
  }
  if (!scratch) scratch = static_cast<uint8_t*>(memget(scratchsize));
  uint16_t r = result16(convert(buf, scratch, len, def, srcflags, mode, arg, scratchsize));
  if (r) std::memcpy(buf, scratch, r < size ? r : size);
  return r;
}

uint16_t cvtp2u(const void* src, void* dst, int16_t len, const CvtDef* def, uint16_t mode,
                uint16_t arg, uint16_t* used) {
  int32_t rd = 0;
  int32_t r = p2u(static_cast<const uint8_t*>(src), static_cast<uint8_t*>(dst), len, def,
                  Run{mode, arg, noroom}, &rd);
  if (r && used) *used = static_cast<uint16_t>(rd);
  return result16(r);
}

uint16_t cvtu2p(const void* src, void* dst, int16_t len, const CvtDef* def, uint16_t mode,
                uint16_t arg, uint16_t* used) {
  int32_t rd = 0;
  int32_t r = u2p(static_cast<const uint8_t*>(src), static_cast<uint8_t*>(dst), len, def,
                  Run{mode, arg, noroom}, &rd);
  if (r && used) *used = static_cast<uint16_t>(rd);
  return result16(r);
}
