#pragma once
// Operation codes, biases, statuses, key and file flags and key type codes of
// the keyed record manager, and the names the maintenance tool prints for them.
#include <cstdint>

namespace recmgr {

// Operation codes (before key-only and lock biases).
enum Op : int {
  opopen = 0, opclose = 1, opinsert = 2, opupdate = 3, opdelete = 4,
  opgetequal = 5, opgetnext = 6, opgetprev = 7, opgetgreater = 8, opgetge = 9,
  opgetless = 10, opgetle = 11, opgetfirst = 12, opgetlast = 13,
  opcreate = 14, opstat = 15, opbegin = 19, opend = 20, opabort = 21,
  opgetpos = 22, opgetdirect = 23, opstepnext = 24, opstop = 25, opversion = 26,
  opunlock = 27, opreset = 28, opstepfirst = 33, opsteplast = 34, opstepprev = 35,
};

constexpr int keyonlybias = 50;     // Get Key: position only, no record returned
constexpr int concurrentbias = 1000;  // 1019: concurrent Begin Transaction

// Open modes (the key number of Open).
constexpr int modenormal = 0, modeaccel = -1, modereadonly = -2, modeverify = -3,
              modeexclusive = -4;

// Status codes returned by call().
enum Status : int {
  stok = 0, stbadop = 1, stio = 2, stnotopen = 3, stnotfound = 4, stdupkey = 5,
  stbadkeynum = 6, stdiffkeynum = 7, stbadpos = 8, steof = 9, stmodkey = 10,
  stbadname = 11, stnofile = 12, stclose = 17, stdiskfull = 18, stkeybuf = 21,
  stdatabuf = 22, stpagesize = 24, stcreateio = 25, stnumkeys = 26, stkeypos = 27,
  streclen = 28, stkeylen = 29, stnotours = 30, sttxn = 36, sttxnactive = 37,
  stnotxn = 39, stnotallowed = 41, stbadaddr = 43, stnullpath = 44,
  stbadflags = 45, staccess = 46, sttoomany = 47, stbadacs = 48, stkeytype = 49,
  stexists = 59, streclocked = 84, stfilelocked = 85, stbadmode = 88, stpermission = 94,
};

// Key flags (per segment).
constexpr uint16_t kfdup = 0x0001, kfmod = 0x0002, kfbinary = 0x0004, kfnullall = 0x0008,
                   kfseg = 0x0010, kfacs = 0x0020, kfdesc = 0x0040, kfrepeat = 0x0080,
                   kfext = 0x0100, kfnullany = 0x0200, kfnocase = 0x0400;

// File flags.
constexpr uint16_t ffvariable = 0x0001, fftruncate = 0x0002, ffprealloc = 0x0004,
                   ffkeyonly = 0x0010, ffdupptrs = 0x0100;

// Extended key type codes.
enum KeyType : int {
  ktstring = 0, ktinteger = 1, ktfloat = 2, ktdate = 3, kttime = 4, ktdecimal = 5,
  ktmoney = 6, ktlogical = 7, ktnumeric = 8, ktbfloat = 9, ktlstring = 10,
  ktzstring = 11, ktnote = 12, ktlvar = 13, ktunsigned = 14, ktautoinc = 15,
};

// Sizes of the Stat / Create buffer parts.
constexpr int filespecsize = 16, keyspecsize = 16, acssize = 265;
constexpr int maxkeys = 119, maxkeylen = 255;

// Full name of a key type code ("string", "unsigned binary"...), "unknown" past 15.
const char* keytypename(int code);

// 1 when this engine can index a key of that type code.
int keytypeok(int code);

// Short English text for a status code ("file not found"), "" when it has none.
const char* statustext(int status);

}  // namespace recmgr
