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

// Whether Stat counts each key's distinct values (on = 1, the default) or
// gives 0 for them on a legacy file (on = 0). A legacy file stores no such
// counts, so counting them reads every data page once; a caller that asks
// Stat only for the layout turns counting off around its call. A file of our
// own form keeps its counts and gives them either way. Returns the setting
// before.
int statcounts(int on);

// Whether a write inside a user transaction (Begin ... End) is undone on its
// own when it fails (on = 0, the default: each takes a savepoint) or left to
// the caller (on = 1): a failed write may then leave part of itself in the
// transaction, which the caller must Abort. For loads that are all or nothing
// anyway, where the savepoint of every write is most of their cost. Returns
// the setting before.
int bulkwrites(int on);

// Bulk load of one file of ours inside a user transaction (Begin ... End),
// for rfutil load and copy: the records an Insert of each would write, in
// the same order, with the same identities, sequence numbers and counts,
// the index entries written after the last record, sorted. bulkstart sets
// *fast = 1 when the file takes one (a file of ours, writable, without
// autoincrement values, not yet written in the transaction), else 0: the
// caller then inserts record by record. bulkadd stores one record (a status;
// the checks of other keys' values wait for bulkfinish); bulkfinish writes the
// entries and the counts and returns stdupkey with *failed the number
// (1-based, in the order added) of the first record an Insert would have
// refused for a repeated value. After any failure the caller must Abort.
// Temporary files go where SQLite puts them (SQLITE_TMPDIR, TMPDIR, /var/tmp,
// /usr/tmp, /tmp), already unlinked.
int bulkstart(uint8_t* pos, int* fast);
int bulkadd(const void* data, uint16_t len);
int bulkfinish(uint64_t* failed);
// As bulkstart, for a copy of every record of the file at srcpos in physical
// order: where the source is a file of ours with the target's record length
// and kind, numbered 1 apart, and no key of the target can be null, its
// records (and, with the target's keys and collating sequences, its index
// entries renumbered) are written by statements over the source's tables,
// read in one read transaction of the source that lasts to the end of the
// copy (the target's user transaction); *whole is then 1 and *copied the
// number of records. Else *whole is 0 and the caller adds record by record
// (bulkadd when *fast). bulkfinish follows in either case.
int bulkcopy(uint8_t* pos, uint8_t* srcpos, int* fast, uint64_t* copied, int* whole);

// Ends the read transactions that consecutive reads share, so that other
// processes can commit; call it before the program waits (a key, a pause).
void idle();

// 1 when two position blocks are opens of the same file (the same device and
// inode when they were opened), else 0 (also when either is not open).
int samefile(const uint8_t* pos1, const uint8_t* pos2);

}  // namespace recmgr
