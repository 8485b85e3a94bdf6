// Names of key types and texts of status codes.
#include "recmgr/codes.h"

#include <array>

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
    {0, "success"},
    {1, "invalid operation"},
    {2, "I/O error"},
    {3, "file not open"},
    {4, "key value not found"},
    {5, "duplicate key value"},
    {6, "invalid key number"},
    {7, "different key number"},
    {8, "invalid positioning"},
    {9, "end of file"},
    {10, "modifiable key value error"},
    {11, "invalid file name"},
    {12, "file not found"},
    {17, "close error"},
    {18, "disk full"},
    {20, "record manager inactive"},
    {21, "key buffer too short"},
    {22, "data buffer length"},
    {24, "page size error"},
    {25, "create I/O error"},
    {26, "invalid number of keys"},
    {27, "invalid key position"},
    {28, "invalid record length"},
    {29, "invalid key length"},
    {30, "not a record file"},
    {36, "transaction error"},
    {37, "transaction already active"},
    {39, "end or abort transaction error"},
    {41, "operation not allowed"},
    {43, "invalid record address"},
    {44, "null key path"},
    {45, "inconsistent key flags"},
    {46, "access denied"},
    {47, "too many open files"},
    {48, "invalid alternate collating sequence"},
    {49, "key type error"},
    {59, "file already exists"},
    {84, "record in use"},
    {85, "file in use"},
    {88, "incompatible open mode"},
    {94, "permission error"},
};

}  // namespace

// Full name of a key type code, "unknown" for codes this table does not know.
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

// Short text of a status code, "" when it has none.
const char* statustext(int status) {
  for (const StatusText& s : statustexts)
    if (s.code == status) return s.text;
  return "";
}

}  // namespace recmgr
