#pragma once
// The embedded keyed record manager: the one entry point through which every
// client (the record-file layer, rfutil, tests) reaches record files.
#include <cstdint>

namespace recmgr {

constexpr int posblocksize = 128;  // bytes of a position block

// Carries out one operation with the resident manager's parameter block
// semantics and returns its status (stok on success).
//   op      operation code including key-only (+50) and lock biases (+100..+400)
//   pos     the file's 128-byte position block (Open fills it, later calls pass it)
//   data    data buffer; *datalen is its length on entry and the length of the
//           data returned on exit (datalen may be null for operations without data)
//   key     key buffer of keylen bytes (Open: the file name, zero-terminated)
//   keynum  key number, or the open mode for Open, as a signed byte
int call(int op, uint8_t* pos, void* data, uint16_t* datalen, void* key, int keylen, int keynum);

// 1 when the engine's storage library has initialised and operations can run.
int present();

// Ends the read transactions that consecutive reads share, so that other
// processes can commit; call it before the program waits (a key, a pause).
void idle();

}  // namespace recmgr
