// The rules on a call's key number, key buffer and file kind, checked here
// once for every operation before it runs, so that no operation can check a
// rule its sibling skips and nothing is written before a refusal.
//
//   - a key-only file (file flag 0x0010) has no data records to step through,
//     update or delete: Step, Update and Delete give stnotallowed;
//   - a data-only file (no keys) has no key path: the keyed Gets give stnotallowed;
//   - an operation that takes a key number gives stbadkeynum for one the file lacks;
//     Insert, Update and Get Direct also take -1, the form that leaves the
//     key buffer and logical currency alone;
//   - an operation that returns a key value gives stkeybuf when the key buffer is
//     shorter than that key (not with -1, which returns none).
#include "recmgr/codes.h"
#include "recmgr/engine.h"

namespace recmgr {
namespace {

// What an operation asks of the file and the call.
struct Rule {
  int op;
  int keynumber;   // takes a key number
  int nocurrency;  // also takes -1
  int keyonlyok;   // allowed on a key-only file
  int needskeys;   // refused on a data-only file
};

constexpr Rule rules[] = {
    //  op            key  -1  key-only data-only
    {opinsert,        1,   1,  1,       0},
    {opupdate,        1,   1,  0,       0},
    {opdelete,        0,   0,  0,       0},
    {opgetdirect,     1,   1,  1,       0},
    {opstepnext,      0,   0,  0,       0},
    {opstepfirst,     0,   0,  0,       0},
    {opsteplast,      0,   0,  0,       0},
    {opstepprev,      0,   0,  0,       0},
};

// The rule of an operation; the keyed Gets share one.
const Rule* ruleof(int op) {
  static constexpr Rule keyedget = {opgetequal, 1, 0, 1, 1};
  if (op >= opgetequal && op <= opgetlast) return &keyedget;
  for (const Rule& r : rules)
    if (r.op == op) return &r;
  return nullptr;
}

}  // namespace

int checkrules(const Call& c) {
  const Rule* r = ruleof(c.op);
  OpenFile* f = nullptr;
  if (!r || callfile(c, &f) != stok) return stok;  // the operation reports these itself
  const FileDef& def = f->store.def;
  int nkeys = static_cast<int>(def.keys.size());
  if (!r->keyonlyok && (def.fileflags & ffkeyonly)) return stnotallowed;
  if (nkeys == 0) return r->needskeys ? stnotallowed : stok;
  if (!r->keynumber) return stok;
  if (c.keynum == -1 && r->nocurrency) return stok;
  if (c.keynum < 0 || c.keynum >= nkeys) return stbadkeynum;
  if (!c.key || c.keylen < def.keys[static_cast<size_t>(c.keynum)].len) return stkeybuf;
  return stok;
}

}  // namespace recmgr
