#pragma once
// The record manager's vocabulary: operation codes and their biases, open
// modes, statuses, key and file flags, key types, file forms and buffer sizes.
// Every layer and tool names these numbers from here; no other file defines
// them. Header only (but for the functions at the end), so that the legacy
// reader below the engine may use it too.
#include <cstdint>
#include <string>

namespace recmgr {

// Operation codes: the op argument of call(), before biases.
enum Op : int {
  opopen = 0,         // Open: key buffer the file name, key number the open mode
  opclose = 1,        // Close
  opinsert = 2,       // Insert the record in the data buffer
  opupdate = 3,       // Update the current record
  opdelete = 4,       // Delete the current record
  opgetequal = 5,     // Get Equal: the first record whose key equals the key buffer
  opgetnext = 6,      // Get Next along the key path
  opgetprev = 7,      // Get Previous along the key path
  opgetgreater = 8,   // Get Greater: the first key above the key buffer
  opgetge = 9,        // Get Greater or Equal
  opgetless = 10,     // Get Less: the last key below the key buffer
  opgetle = 11,       // Get Less or Equal
  opgetfirst = 12,    // Get First on the key path
  opgetlast = 13,     // Get Last on the key path
  opcreate = 14,      // Create a file from a Create buffer
  opstat = 15,        // Stat: the layout and counts of the open file
  opbegin = 19,       // Begin Transaction
  opend = 20,         // End Transaction (commit)
  opabort = 21,       // Abort Transaction
  opgetpos = 22,      // Get Position: the current record's 4-byte position
  opgetdirect = 23,   // Get Direct: the record at a position, current on a key path
  opstepnext = 24,    // Step Next in physical order
  opstop = 25,        // Stop: closes every file of the process
  opversion = 26,     // Version of the record manager
  opunlock = 27,      // Unlock
  opreset = 28,       // Reset: ends transactions and closes files
  opstepfirst = 33,   // Step First in physical order
  opsteplast = 34,    // Step Last in physical order
  opstepprev = 35,    // Step Previous in physical order
};

// Biases added to an operation code.
constexpr int keyonlybias = 50;       // Get Key: positions only, returns no record
constexpr int concurrentbias = 1000;  // on Begin (1019): a concurrent transaction
constexpr int lockbiasstep = 100;     // lock biases are 100, 200, 300 and 400
constexpr int maxlockbias = 400;      // the largest lock bias

// Open modes: the key number of Open.
constexpr int modenormal = 0;      // read and write
constexpr int modeaccel = -1;      // accelerated (writes not forced to disk)
constexpr int modereadonly = -2;   // read only
constexpr int modeverify = -3;     // writes verified
constexpr int modeexclusive = -4;  // no other opener

// Statuses: the result of call() (statustext() below gives their texts).
enum Status : int {
  stok = 0,            // success
  stbadop = 1,         // invalid operation code
  stio = 2,            // I/O error, or a damaged file
  stnotopen = 3,       // the position block names no open file
  stnotfound = 4,      // key value not found
  stdupkey = 5,        // the key value exists and the key allows no duplicates
  stbadkeynum = 6,     // invalid key number
  stdiffkeynum = 7,    // key number differs from the one positioned on
  stbadpos = 8,        // no current record to act on
  steof = 9,           // end (or start) of file
  stmodkey = 10,       // a key that may not change was changed
  stbadname = 11,      // invalid file name
  stnofile = 12,       // file not found
  stpreimage = 14,     // a killed writer's change is not rolled back (its journal, our pre-image)
  stclose = 17,        // close error
  stdiskfull = 18,     // disk full
  stinactive = 20,     // record manager inactive (not started yet)
  stkeybuf = 21,       // key buffer too short
  stdatabuf = 22,      // data buffer too short (a record is cut to fit)
  stpagesize = 24,     // invalid page size
  stcreateio = 25,     // the file could not be created
  stnumkeys = 26,      // invalid number of keys
  stkeypos = 27,       // invalid key position
  streclen = 28,       // invalid record length
  stkeylen = 29,       // invalid key length
  stnotours = 30,      // not a record file (or a form that cannot be served)
  sttxn = 36,          // transaction error
  sttxnactive = 37,    // a transaction is already active
  stnotxn = 39,        // End or Abort without a transaction
  stnotallowed = 41,   // operation not allowed on this file
  staccel = 42,        // the file was left open in accelerated mode
  stbadaddr = 43,      // invalid record position
  stnullpath = 44,     // the key path holds null keys only
  stbadflags = 45,     // inconsistent key flags
  staccess = 46,       // access denied (a read-only file)
  sttoomany = 47,      // too many open files
  stbadacs = 48,       // invalid alternate collating sequence
  stkeytype = 49,      // key type not supported
  stexists = 59,       // the file already exists
  streclocked = 84,    // the record is locked by another user
  stfilelocked = 85,   // the file is locked by another user
  stbadmode = 88,      // incompatible open mode
  stpermission = 94,   // no permission for the file
};

// Key flags: per segment of a key specification.
constexpr uint16_t kfdup = 0x0001;      // duplicates allowed
constexpr uint16_t kfmod = 0x0002;      // modifiable
constexpr uint16_t kfbinary = 0x0004;   // binary (old-style type)
constexpr uint16_t kfnullall = 0x0008;  // null when every byte is the null value
constexpr uint16_t kfseg = 0x0010;      // another segment follows
constexpr uint16_t kfacs = 0x0020;      // sorted by the alternate collating sequence
constexpr uint16_t kfdesc = 0x0040;     // descending order
constexpr uint16_t kfrepeat = 0x0080;   // repeating duplicates
constexpr uint16_t kfext = 0x0100;      // extended key type given in the type byte
constexpr uint16_t kfnullany = 0x0200;  // null when any segment is null
constexpr uint16_t kfnocase = 0x0400;   // letters compared without case

// File flags: of a file specification.
constexpr uint16_t ffvariable = 0x0001;  // variable-length records
constexpr uint16_t fftruncate = 0x0002;  // blank truncation
constexpr uint16_t ffprealloc = 0x0004;  // pages pre-allocated
constexpr uint16_t ffcompress = 0x0008;  // compressed records
constexpr uint16_t ffkeyonly = 0x0010;   // key-only file (no data records)
constexpr uint16_t ffbalance = 0x0020;   // balanced index pages
constexpr uint16_t fffree10 = 0x0040;    // free-space threshold 10% (both bits: 30%)
constexpr uint16_t fffree20 = 0x0080;    // free-space threshold 20%
constexpr uint16_t fffree30 = 0x00C0;    // free-space threshold 30%
constexpr uint16_t ffdupptrs = 0x0100;   // linked-duplicate pointers reserved
constexpr uint16_t ffkeynums = 0x0400;   // keys numbered by the Create buffer (byte 14)
constexpr uint16_t ffvats = 0x0800;      // variable-tail allocation tables

// Extended key types: the type byte of a segment with kfext.
enum KeyType : int {
  ktstring = 0,      // fixed-length bytes
  ktinteger = 1,     // signed little-endian integer
  ktfloat = 2,       // IEEE float
  ktdate = 3,        // date
  kttime = 4,        // time
  ktdecimal = 5,     // packed decimal
  ktmoney = 6,       // money
  ktlogical = 7,     // logical
  ktnumeric = 8,     // numeric text
  ktbfloat = 9,      // Microsoft binary float
  ktlstring = 10,    // length byte, then the text
  ktzstring = 11,    // zero-terminated text
  ktnote = 12,       // note
  ktlvar = 13,       // variable length with a length word
  ktunsigned = 14,   // unsigned little-endian binary
  ktautoinc = 15,    // autoincrement integer
};

// On-disk forms of a record file.
enum FileForm : int {
  formunknown = 0,  // none of the forms below
  formours = 1,     // the engine's own form (an SQLite database)
  formpre6 = 2,     // pre-6 legacy form (format levels 3 to 5), served read-only
  formv6 = 3,       // 6.0 / 6.1 legacy form, served read-only
};

// Sizes of the Stat / Create buffer parts and limits of a layout.
constexpr int filespecsize = 16;  // the file specification
constexpr int keyspecsize = 16;   // one key segment specification
constexpr int acssize = 265;      // an alternate collating sequence block
constexpr int maxkeys = 119;      // keys of one file
constexpr int maxkeylen = 255;    // bytes of one key

// Full name of a key type code ("string", "unsigned binary"...), "unknown" past 15.
const char* keytypename(int code);

// 1 when this engine can index a key of that type code.
int keytypeok(int code);

// Status for a segment of this sort type and length: stok, stkeytype for a
// type without an order here, stkeylen for a length the type does not allow
// (defined with the sort rules, in collate.cpp).
int keytypecheck(int type, int len);

// Short English text for a status code ("file not found"), "" when it has none.
const char* statustext(int status);

// Sets why to text and returns status: a one-line error return.
int fail(std::string& why, int status, std::string text);

}  // namespace recmgr
