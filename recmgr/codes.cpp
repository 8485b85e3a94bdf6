// Names of key types, texts of status codes and the one-line error return.
#include "recmgr/codes.h"

#include <array>
#include <utility>

namespace recmgr {
namespace {

constexpr std::array<const char*, 16> typenames = {
    "string", "integer", "float", "date", "time", "decimal", "money", "logical",
    "numeric", "bfloat", "lstring", "zstring", "note", "lvar", "unsigned binary",
    "autoincrement",
};

struct StatusText {
  int code;
  const char* text;
};

constexpr StatusText statustexts[] = {
    {stok, "success"},
    {stbadop, "invalid operation"},
    {stio, "I/O error"},
    {stnotopen, "file not open"},
    {stnotfound, "key value not found"},
    {stdupkey, "duplicate key value"},
    {stbadkeynum, "invalid key number"},
    {stdiffkeynum, "different key number"},
    {stbadpos, "invalid positioning"},
    {steof, "end of file"},
    {stmodkey, "modifiable key value error"},
    {stbadname, "invalid file name"},
    {stnofile, "file not found"},
    {stclose, "close error"},
    {stdiskfull, "disk full"},
    {stinactive, "record manager inactive"},
    {stkeybuf, "key buffer too short"},
    {stdatabuf, "data buffer length"},
    {stpagesize, "page size error"},
    {stcreateio, "create I/O error"},
    {stnumkeys, "invalid number of keys"},
    {stkeypos, "invalid key position"},
    {streclen, "invalid record length"},
    {stkeylen, "invalid key length"},
    {stnotours, "not a record file"},
    {sttxn, "transaction error"},
    {sttxnactive, "transaction already active"},
    {stnotxn, "end or abort transaction error"},
    {stnotallowed, "operation not allowed"},
    {stbadaddr, "invalid record address"},
    {stnullpath, "null key path"},
    {stbadflags, "inconsistent key flags"},
    {staccess, "access denied"},
    {sttoomany, "too many open files"},
    {stbadacs, "invalid alternate collating sequence"},
    {stkeytype, "key type error"},
    {stexists, "file already exists"},
    {streclocked, "record in use"},
    {stfilelocked, "file in use"},
    {stbadmode, "incompatible open mode"},
    {stpermission, "permission error"},
};

}  // namespace

const char* keytypename(int code) {
  if (code < 0 || code >= static_cast<int>(typenames.size())) return "unknown";
  return typenames[code];
}

// 1 for the key types this engine indexes: every code from string to
// autoincrement except note and lvar, which are field types only (the sort
// rules are in collate.cpp).
int keytypeok(int code) {
  return code >= ktstring && code <= ktautoinc && code != ktnote && code != ktlvar;
}

const char* statustext(int status) {
  for (const StatusText& s : statustexts)
    if (s.code == status) return s.text;
  return "";
}

int fail(std::string& why, int status, std::string text) {
  why = std::move(text);
  return status;
}

}  // namespace recmgr
