// Writer of legacy record files for the reader's tests.
#include "tests/legacy/gen.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace legacygen {
namespace {

constexpr uint32_t none = 0xFFFFFFFF;

// Little-endian writers at a byte offset (bounds-checked; put16 is shared).
void put8(std::string& b, size_t at, uint32_t v) { b.at(at) = static_cast<char>(v & 0xFF); }
void put32(std::string& b, size_t at, uint32_t v) { put16(b, at, v), put16(b, at + 2, v >> 16); }

// A fragment of a variable tail and where it was placed: the bytes are
// bytes [from, from + len) of record rec's tail, read when its page is made.
struct Frag {
  int vpage = 0, num = 0, off = 0;
  size_t rec = 0;
  uint32_t from = 0, len = 0;
  bool chained = false;   // starts with a pointer to the next fragment
  int nextv = -1, nextnum = -1;
};

// A variable page being filled.
struct VPage {
  int dataend = 6, n = 0;
  std::vector<int> frags;  // indices into the fragment list
};

struct Writer {
  const Plan& s;
  Output out;
  bool v6;
  uint32_t nlinked = 0, physlen = 0, spp = 0, tailat = 0, blanksat = 0;
  std::vector<int> linked;  // per key: its duplicate pair index, -1 when not linked
  std::vector<Frag> frags;
  std::vector<VPage> vpages;
  std::vector<int> firstfrag;  // per record, -1 without tail
  std::vector<uint16_t> blanks;
  uint32_t ndata = 0;
  std::vector<uint32_t> datano, varno;  // page numbers used in positions / pointers
  std::vector<uint32_t> dataphys, varphys;
  std::vector<bool> dead;       // per record: deleted
  std::vector<uint32_t> links;  // per record and linked key: previous and next positions
  // Records by data page in index order (pagefirst[d] to pagefirst[d + 1]),
  // and the deletions by data page in deletion order, each with the free-chain
  // address its cleared pre-6 slot holds.
  std::vector<uint32_t> pagefirst, onpage, delfirst, delonpage, freenext;
  uint32_t freehead = 0xFFFFFFFF;
  const std::function<void(const std::string&)>& put;
  size_t cached = static_cast<size_t>(-1);
  std::string record;  // the last record read from the plan's source

  Writer(const Plan& sp, const std::function<void(const std::string&)>& p) : s(sp), v6(sp.form == 6), put(p) {}

  size_t count() const { return s.source ? s.source->count() : s.records.size(); }
  // Record i, from the plan or its source (valid until the next call).
  const std::string& rec(size_t i) {
    if (!s.source) return s.records[i];
    if (i != cached) record = s.source->get(i), cached = i;
    return record;
  }
};

// Marks the deleted records.
void markdead(Writer& w) {
  w.dead.assign(w.count(), false);
  for (size_t d : w.s.deleted) w.dead.at(d) = true;
}

// Linked keys, slot parts and slots per page.
void layout(Writer& w) {
  for (const Key& k : w.s.keys) {
    uint16_t f = k.segs.at(0).flags;
    bool link = (f & 1) && !(w.v6 && (f & 0x80));
    w.linked.push_back(link ? static_cast<int>(w.nlinked++) : -1);
  }
  w.out.datafix = w.v6 ? 2 : 0;
  uint32_t at = w.out.datafix + w.s.reclen;
  if (w.s.variable) w.tailat = at, at += 4;
  if (w.s.variable && w.s.truncate) w.blanksat = at, at += 2;
  w.out.dupsat = at;
  w.physlen = at + 8 * (w.nlinked + static_cast<uint32_t>(w.s.reserved));
  w.out.physlen = w.physlen;
  w.spp = (w.s.ps - 6) / w.physlen;
}

// Places one piece of a tail on a variable page.
int placefrag(Writer& w, size_t rec, uint32_t from, uint32_t len, bool chained) {
  uint32_t size = len + (chained ? 4 : 0);
  if (w.vpages.empty() || w.vpages.back().n >= 250 ||
      w.vpages.back().dataend + size > w.s.ps - 2u * (w.vpages.back().n + 2))
    w.vpages.emplace_back();
  VPage& vp = w.vpages.back();
  Frag f;
  f.vpage = static_cast<int>(w.vpages.size() - 1);
  f.num = vp.n++;
  f.off = vp.dataend;
  f.rec = rec, f.from = from, f.len = len;
  f.chained = chained;
  vp.dataend += static_cast<int>(size);
  vp.frags.push_back(static_cast<int>(w.frags.size()));
  w.frags.push_back(std::move(f));
  return static_cast<int>(w.frags.size() - 1);
}

// Splits every live record's tail into fragments (blanks cut off when truncating).
void placetails(Writer& w) {
  for (size_t i = 0; i < w.count(); i++) {
    std::string tail = w.rec(i).substr(w.s.reclen);
    uint16_t nb = 0;
    while (w.s.truncate && !tail.empty() && tail.back() == ' ') tail.pop_back(), nb++;
    w.blanks.push_back(nb);
    w.firstfrag.push_back(-1);
    if (!w.s.variable || w.dead[i] || tail.empty()) continue;
    int prev = -1;
    for (size_t at = 0; at < tail.size(); at += static_cast<size_t>(w.s.fragmax)) {
      bool last = at + static_cast<size_t>(w.s.fragmax) >= tail.size();
      size_t len = std::min(tail.size() - at, static_cast<size_t>(w.s.fragmax));
      int f = placefrag(w, i, static_cast<uint32_t>(at), static_cast<uint32_t>(len), w.v6 || !last || w.s.emptylast);
      if (prev < 0) w.firstfrag.back() = f;
      else w.frags[static_cast<size_t>(prev)].nextv = w.frags[static_cast<size_t>(f)].vpage,
           w.frags[static_cast<size_t>(prev)].nextnum = w.frags[static_cast<size_t>(f)].num;
      prev = f;
    }
    if (w.s.emptylast) {
      int f = placefrag(w, i, 0, 0, true);
      w.frags[static_cast<size_t>(prev)].nextv = w.frags[static_cast<size_t>(f)].vpage;
      w.frags[static_cast<size_t>(prev)].nextnum = w.frags[static_cast<size_t>(f)].num;
    }
  }
}

// Writes a variable-tail pointer: page bits 16-23, 0-7, 8-15, fragment.
void puttail(std::string& b, size_t at, uint32_t page, int num) {
  put8(b, at, page >> 16), put8(b, at + 1, page), put8(b, at + 2, page >> 8), put8(b, at + 3, num);
}

// Writes a 6-byte page header.
void putheader(Writer& w, std::string& pg, uint32_t number, uint8_t type, uint16_t usage) {
  if (w.v6) put8(pg, 0, number >> 16), put8(pg, 1, type), put16(pg, 2, number);
  else putswapped(pg, 0, number);
  put16(pg, 4, usage);
}

// The bytes of variable page v.
std::string varpage(Writer& w, size_t v) {
  std::string pg(w.s.ps, '\0');
  putheader(w, pg, w.varno[v], 'V', 0x003B);
  const VPage& vp = w.vpages[v];
  for (int fi : vp.frags) {
    const Frag& f = w.frags[static_cast<size_t>(fi)];
    size_t at = static_cast<size_t>(f.off);
    if (f.chained) {
      if (f.nextv < 0) put32(pg, at, none);
      else puttail(pg, at, w.varno[static_cast<size_t>(f.nextv)], f.nextnum);
      at += 4;
    }
    if (f.len) pg.replace(at, f.len, w.rec(f.rec).substr(w.s.reclen + f.from, f.len));
    put16(pg, w.s.ps - 2 - 2 * f.num, static_cast<uint32_t>(f.off) | (!w.v6 && f.chained ? 0x8000 : 0));
  }
  put16(pg, w.s.ps - 2 - 2 * vp.n, static_cast<uint32_t>(vp.dataend));
  return pg;
}

// The key value of a record (segments concatenated) and whether it is null.
std::string keyvalue(const Key& k, const std::string& rec, bool& null) {
  std::string v;
  bool all = true;
  for (const Seg& g : k.segs) {
    std::string part = rec.substr(g.offset, g.len);
    all = all && part.find_first_not_of(static_cast<char>(g.nullval)) == std::string::npos;
    v += part;
  }
  null = (k.segs[0].flags & 0x0008) && all;
  return v;
}

// Slot of record i as (data page, index on it).
uint32_t slotof(const Writer& w, size_t i) { return w.s.slotorder.empty() ? static_cast<uint32_t>(i) : static_cast<uint32_t>(w.s.slotorder.at(i)); }

// Positions and slot offsets of every record, and the number of data pages.
void positions(Writer& w) {
  uint32_t maxslot = 0;
  for (size_t i = 0; i < w.count(); i++) maxslot = std::max(maxslot, slotof(w, i) + 1);
  w.ndata = std::max<uint32_t>(1, (maxslot + w.spp - 1) / w.spp);
}

// Fills the per-record positions once the page numbers are known.
void recordpositions(Writer& w) {
  for (size_t i = 0; i < w.count(); i++) {
    uint32_t sl = slotof(w, i), dp = sl / w.spp, off = 6 + (sl % w.spp) * w.physlen;
    w.out.slotat.push_back(w.dataphys[dp] * w.s.ps + off);
    w.out.pos.push_back(w.dead[i] ? 0 : w.datano[dp] * w.s.ps + off);
  }
}

// Writes the slot of record i into its data page.
void putslot(Writer& w, size_t i, std::string& pg, uint32_t off) {
  const std::vector<uint32_t>& links = w.links;
  if (w.v6) put16(pg, off, 1 + i % 5);
  pg.replace(off + w.out.datafix, w.s.reclen, w.rec(i).substr(0, w.s.reclen));
  if (w.s.variable) {
    int f = w.firstfrag[i];
    if (f < 0) put32(pg, off + w.tailat, none);
    else puttail(pg, off + w.tailat, w.varno[static_cast<size_t>(w.frags[static_cast<size_t>(f)].vpage)], w.frags[static_cast<size_t>(f)].num);
  }
  if (w.s.truncate) put16(pg, off + w.blanksat, w.blanks[i]);
  for (uint32_t j = 0; j < w.nlinked + static_cast<uint32_t>(w.s.reserved); j++) {
    uint32_t prev = j < w.nlinked ? links[(i * w.nlinked + j) * 2] : none;
    uint32_t next = j < w.nlinked ? links[(i * w.nlinked + j) * 2 + 1] : none;
    putswapped(pg, off + w.out.dupsat + 8 * j, prev);
    putswapped(pg, off + w.out.dupsat + 8 * j + 4, next);
  }
}

// Duplicate chains in insertion order over live, non-null records.
void chains(Writer& w) {
  std::vector<uint32_t>& links = w.links;
  links.assign(w.count() * w.nlinked * 2, none);
  w.out.rank.assign(w.count(), std::vector<uint32_t>(w.s.keys.size(), 0));
  for (size_t k = 0; k < w.s.keys.size(); k++) {
    if (w.linked[k] < 0) continue;
    size_t j = static_cast<size_t>(w.linked[k]);
    std::map<std::string, std::vector<size_t>> groups;
    for (size_t i = 0; i < w.count(); i++) {
      bool null = false;
      std::string v = keyvalue(w.s.keys[k], w.rec(i), null);
      if (!w.dead[i] && !null) groups[v].push_back(i);
    }
    for (auto& [v, g] : groups)
      for (size_t r = 0; r < g.size(); r++) {
        w.out.rank[g[r]][k] = static_cast<uint32_t>(r);
        if (r > 0) links[(g[r] * w.nlinked + j) * 2] = w.out.pos[g[r - 1]];
        if (r + 1 < g.size()) links[(g[r] * w.nlinked + j) * 2 + 1] = w.out.pos[g[r + 1]];
      }
  }
}

// Groups the records and the deletions by data page (a counting sort that
// keeps their order), and links the pre-6 free chain: the last deleted slot
// heads it, each cleared slot holding the address of the one deleted before.
void pagelists(Writer& w) {
  auto group = [&](size_t n, auto pageof, std::vector<uint32_t>& first, std::vector<uint32_t>& list) {
    first.assign(w.ndata + 1, 0);
    for (size_t i = 0; i < n; i++) first[pageof(i) + 1]++;
    for (uint32_t d = 0; d < w.ndata; d++) first[d + 1] += first[d];
    list.assign(n, 0);
    std::vector<uint32_t> fill(first.begin(), first.end() - 1);
    for (size_t i = 0; i < n; i++) list[fill[pageof(i)]++] = static_cast<uint32_t>(i);
  };
  group(w.count(), [&](size_t i) { return slotof(w, i) / w.spp; }, w.pagefirst, w.onpage);
  group(w.s.deleted.size(), [&](size_t j) { return slotof(w, w.s.deleted[j]) / w.spp; }, w.delfirst, w.delonpage);
  w.freehead = none;
  w.freenext.clear();
  for (size_t d : w.s.deleted) {
    w.freenext.push_back(w.freehead);
    if (!w.v6) w.freehead = w.out.slotat[d];
  }
}

// The bytes of data page d; deleted pre-6 slots are cleared onto the free chain.
std::string datapage(Writer& w, uint32_t d) {
  std::string pg(w.s.ps, '\0');
  // The bytes after the last whole slot are not a slot: fill them with junk.
  const uint32_t used = 6 + w.spp * w.physlen;
  putheader(w, pg, w.datano[d], 'D', 0x8000 | (d + 1));
  pg.replace(used, w.s.ps - used, std::string(w.s.ps - used, '\xEE'));
  for (uint32_t n = w.pagefirst[d]; n < w.pagefirst[d + 1]; n++) {
    size_t i = w.onpage[n];
    uint32_t off = 6 + (slotof(w, i) % w.spp) * w.physlen;
    putslot(w, i, pg, off);
    if (w.dead[i] && w.v6) put16(pg, off, 0);  // usage 0; the old bytes stay
  }
  for (uint32_t n = w.delfirst[d]; n < w.delfirst[d + 1] && !w.v6; n++) {
    uint32_t j = w.delonpage[n], off = 6 + (slotof(w, w.s.deleted[j]) % w.spp) * w.physlen;
    pg.replace(off, w.physlen, std::string(w.physlen, '\0'));
    putswapped(pg, off, w.freenext[j]);
  }
  return pg;
}

// The FCR fields both forms share.
void fcrcommon(Writer& w, std::string& f, uint32_t pagecount, uint32_t freehead, uint32_t nrec) {
  put16(f, 0x08, w.s.ps);
  putswapped(f, 0x10, freehead);
  put16(f, 0x14, static_cast<uint32_t>(w.s.keys.size()));
  put16(f, 0x16, w.s.reclen);
  put16(f, 0x18, w.physlen);
  put16(f, 0x1A, nrec >> 16), put16(f, 0x1C, nrec);
  put16(f, 0x26, pagecount >> 16), put16(f, 0x28, pagecount);
  put8(f, 0x38, w.s.variable ? (w.s.truncate ? 0xFD : 0xFF) : 0);
  put16(f, 0x106, (w.s.variable ? 1 : 0) | (w.s.truncate ? 2 : 0) | w.s.extraflags);
}

// Writes one 30-byte segment block; acspages holds the logical page of each
// sequence (none before 6.1).
void putblock(Writer& w, std::string& f, size_t at, const Key& k, size_t j,
              const std::vector<uint32_t>& acspages) {
  const Seg& g = k.segs[j];
  uint32_t acspage = g.acs < acspages.size() ? acspages[g.acs] : 0;
  uint16_t flags = g.flags | (j + 1 < k.segs.size() ? 0x0010 : 0);
  put16(f, at + 0x08, flags);
  put16(f, at + 0x14, g.offset + (w.v6 ? 2 : 0));
  put16(f, at + 0x16, g.len);
  if (acspage && (g.flags & 0x20)) put8(f, at + 0x19, acspage >> 16), put16(f, at + 0x1A, acspage);
  put8(f, at + 0x1C, g.type);
  put8(f, at + 0x1D, g.nullval);
}

// The number of live records.
uint32_t livecount(const Writer& w) { return static_cast<uint32_t>(w.count() - w.s.deleted.size()); }

// The ACS page body of sequence n: 0xAC at +6, the name at +7, the table at +0x0F.
void putacs(Writer& w, std::string& pg, size_t n = 0) {
  const std::string& name = n ? w.s.moreacs.at(n - 1).name : w.s.acsname;
  const std::array<uint8_t, 256>& table = n ? w.s.moreacs.at(n - 1).table : w.s.acstable;
  put8(pg, 6, 0xAC);
  pg.replace(7, std::min<size_t>(8, name.size()), name.substr(0, 8));
  for (int i = 0; i < 256; i++) put8(pg, 0x0F + i, table[static_cast<size_t>(i)]);
}

// What a physical page holds: data page n ('D'), variable page n ('V'), the
// stale copy of the first data page ('S'), the ACS page of sequence seq or
// the index page at logical page n ('A', 'I'), or nothing of these (0).
struct PageRef {
  char kind = 0;
  uint32_t n = 0, seq = 0;
};

// The data and variable pages of a file of npages physical pages by their places.
std::vector<PageRef> pagemap(const Writer& w, uint32_t npages) {
  std::vector<PageRef> map(npages);
  for (uint32_t d = 0; d < w.ndata; d++) map.at(w.dataphys[d]) = {'D', d};
  for (uint32_t v = 0; v < w.vpages.size(); v++) map.at(w.varphys[v]) = {'V', v};
  return map;
}

// The bytes of a data or variable page.
std::string datavar(Writer& w, PageRef r) { return r.kind == 'D' ? datapage(w, r.n) : varpage(w, r.n); }

// Pre-6: FCR, ACS page, an index page, then data and variable pages alternating.
Output buildpre6(Writer& w) {
  std::vector<char> kinds;  // 'D' / 'V' / 'I'
  kinds.push_back('I');
  for (size_t i = 0; i < std::max<size_t>(w.ndata, w.vpages.size()); i++) {
    if (i < w.ndata) kinds.push_back('D');
    if (i < w.vpages.size()) kinds.push_back('V');
  }
  uint32_t pg = w.s.acs ? 2 : 1;
  for (char k : kinds) {
    if (k == 'D') w.datano.push_back(pg), w.dataphys.push_back(pg);
    if (k == 'V') w.varno.push_back(pg), w.varphys.push_back(pg);
    pg++;
  }
  recordpositions(w);
  chains(w);
  pagelists(w);
  std::vector<PageRef> map = pagemap(w, pg);
  const uint32_t idx = w.s.acs ? 2 : 1;
  for (uint32_t p = 0; p < pg; p++) {
    std::string f(w.s.ps, '\0');
    if (p == 0) {
      put8(f, 7, w.s.level);
      fcrcommon(w, f, pg, w.freehead, livecount(w));
      size_t at = 0x110;
      for (const Key& k : w.s.keys)
        for (size_t j = 0; j < k.segs.size(); j++, at += 30) putblock(w, f, at, k, j, {});
    } else if (w.s.acs && p == 1) {
      put16(f, 2, 1);
      putacs(w, f);
    } else if (p == idx) {
      putswapped(f, 0, idx), put16(f, 4, 0x0101), put16(f, 10, 0xBEEF);
    } else if (map[p].kind) {
      f = datavar(w, map[p]);
    }
    w.put(f);
  }
  w.out.datapages = w.dataphys, w.out.varpages = w.varphys;
  return w.out;
}


// 6.x: 1 when physical page p is one of the PAT pair positions.
bool ispatpage(const Writer& w, uint32_t p) { return p >= 2 && (p - 2) % (w.s.ps / 4u) < 2; }

// 6.x: logical page kinds in number order: free spares, ACS, index, data and variable pages.
std::vector<char> v6kinds(const Writer& w) {
  std::vector<char> kinds(static_cast<size_t>(w.s.spare), '0');
  if (w.s.acs) kinds.push_back('A');
  if (w.s.acs && w.s.version == 0x0610) kinds.insert(kinds.end(), w.s.moreacs.size(), 'A');
  kinds.push_back('I');
  for (size_t i = 0; i < std::max<size_t>(w.ndata, w.vpages.size()); i++) {
    if (i < w.ndata) kinds.push_back('D');
    if (i < w.vpages.size()) kinds.push_back('V');
  }
  return kinds;
}

// 6.x: one FCR copy with the given usage count and record count.
void v6fcr(Writer& w, std::string& f, uint32_t usage, uint32_t pagecount, uint32_t nrec,
           const std::vector<uint32_t>& acspages) {
  put8(f, 0, 'F'), put8(f, 1, 'C');
  put32(f, 4, usage);
  fcrcommon(w, f, pagecount, none, nrec);
  put16(f, 0x22, 0xFFFF);
  f.replace(0x3C, std::min<size_t>(8, w.s.acsname.size()), w.s.acsname.substr(0, 8));
  put16(f, 0x4A, w.s.version);
  put8(f, 0x76, static_cast<uint32_t>(w.s.keys.size()));
  put16(f, 0x78, 0x110);
  // Key blocks in reverse key order, so only the KAT tells which is which.
  size_t at = 0x110 + 2 * w.s.keys.size() + 2;
  for (size_t k = w.s.keys.size(); k-- > 0;) {
    put16(f, 0x110 + 2 * k, static_cast<uint32_t>(at));
    for (size_t j = 0; j < w.s.keys[k].segs.size(); j++, at += 30) putblock(w, f, at, w.s.keys[k], j, acspages);
  }
}

// 6.x: one PAT copy: entries for logical pages of group k.
void v6pat(Writer& w, std::string& pg, uint32_t usage, uint32_t k, const std::vector<char>& kinds,
           const std::vector<uint32_t>& phys) {
  const uint32_t e = w.s.ps / 4 - 2;
  put8(pg, 0, 'P'), put8(pg, 1, 'P');
  put16(pg, 4, usage);
  for (uint32_t i = 1; i <= e; i++) {
    uint32_t L = k * e + i;
    if (L > kinds.size()) break;
    char kind = kinds[L - 1];
    uint32_t ph = phys[L - 1];
    uint8_t type = kind == '0' ? 0 : kind == 'I' ? 0x80 : static_cast<uint8_t>(kind);
    put8(pg, 4 + 4 * i, ph >> 16), put8(pg, 5 + 4 * i, type), put16(pg, 6 + 4 * i, ph);
  }
}

// A stale copy of a data page: other bytes in its records and phantom ones in its empty slots.
std::string stalepage(const Writer& w, std::string pg) {
  for (uint32_t i = 0; i < w.spp; i++) {
    uint32_t off = 6 + i * w.physlen;
    if (pg[off] == 0 && pg[off + 1] == 0) put16(pg, off, 1);
    for (uint32_t b = 0; b < w.s.reclen; b++) pg[off + 2 + b] = static_cast<char>(pg[off + 2 + b] ^ 0x55);
  }
  return pg;
}

// 6.x: physical pages for the live logical pages (skipping the PAT pair
// places), then one for the stale shadow copy; returns the next free page.
uint32_t v6allocate(Writer& w, const std::vector<char>& kinds, std::vector<uint32_t>& phys,
                    std::vector<uint32_t>& acsL, uint32_t& stale) {
  uint32_t p = 4;
  for (size_t L = 1; L <= kinds.size(); L++) {
    char k = kinds[L - 1];
    if (k == '0') continue;
    while (ispatpage(w, p)) p++;
    phys[L - 1] = p++;
    if (k == 'D') w.datano.push_back(static_cast<uint32_t>(L)), w.dataphys.push_back(phys[L - 1]);
    if (k == 'V') w.varno.push_back(static_cast<uint32_t>(L)), w.varphys.push_back(phys[L - 1]);
    if (k == 'A') acsL.push_back(static_cast<uint32_t>(L));
  }
  if (w.s.shadow) {
    while (ispatpage(w, p)) p++;
    stale = p++;
  }
  return p;
}

// 6.x: both FCR copies and every PAT pair, by physical page; the current
// copies have the higher usage counts, the stale ones map the first data page
// to its shadow copy.
std::map<uint32_t, std::string> v6tables(Writer& w, const std::vector<char>& kinds, const std::vector<uint32_t>& phys,
                                         uint32_t groups, const std::vector<uint32_t>& acsL, uint32_t stale) {
  std::map<uint32_t, std::string> pages;
  auto page = [&](uint32_t p) -> std::string& { return pages.try_emplace(p, w.s.ps, '\0').first->second; };
  const uint32_t q = w.s.ps / 4, cur = w.s.second ? 1 : 0;
  uint32_t pagecount = static_cast<uint32_t>(kinds.size()) + static_cast<uint32_t>(w.s.extracount);
  std::vector<uint32_t> acsref = w.s.version == 0x0610 ? acsL : std::vector<uint32_t>{};
  v6fcr(w, page(cur), 7, pagecount, livecount(w), acsref);
  v6fcr(w, page(1 - cur), 6, pagecount, livecount(w) + (w.s.shadow ? 1 : 0), acsref);
  std::vector<uint32_t> old = phys;
  if (w.s.shadow) old[w.datano[0] - 1] = stale;
  for (uint32_t k = 0; k < groups; k++) {
    v6pat(w, page(2 + k * q + cur), 9, k, kinds, phys);
    v6pat(w, page(2 + k * q + 1 - cur), 8, k, kinds, k == 0 ? old : phys);
  }
  w.out.fcrat = cur * w.s.ps;
  return pages;
}

// 6.x: two FCRs, PAT pairs, and every logical page through them.
Output buildv6(Writer& w) {
  std::vector<char> kinds = v6kinds(w);
  std::vector<uint32_t> phys(kinds.size(), 0xFFFFFF);
  std::vector<uint32_t> acsL;
  uint32_t stale = 0;
  uint32_t p = v6allocate(w, kinds, phys, acsL, stale);
  const uint32_t e = w.s.ps / 4 - 2, q = w.s.ps / 4;
  uint32_t groups = (static_cast<uint32_t>(kinds.size()) + e - 1) / e;
  recordpositions(w);
  chains(w);
  pagelists(w);
  const uint32_t npages = std::max(p, 2 + (groups - 1) * q + 2);
  std::map<uint32_t, std::string> tables = v6tables(w, kinds, phys, groups, acsL, stale);
  std::vector<PageRef> map = pagemap(w, npages);
  for (uint32_t L = 1, n = 0; L <= kinds.size(); L++)
    if (kinds[L - 1] == 'A' || kinds[L - 1] == 'I') map.at(phys[L - 1]) = {kinds[L - 1], L, kinds[L - 1] == 'A' ? n++ : 0};
  if (w.s.shadow) map.at(stale) = {'S', 0};
  for (uint32_t at = 0; at < npages; at++) {
    const PageRef r = map[at];
    std::string pg(w.s.ps, '\0');
    if (auto t = tables.find(at); t != tables.end()) pg = t->second;
    if (r.kind == 'A') putheader(w, pg, r.n, 'A', 1), putacs(w, pg, r.seq);
    if (r.kind == 'I') putheader(w, pg, r.n, 0x80, 1), put16(pg, 10, 0xBEEF);
    if (r.kind == 'D' || r.kind == 'V') pg = datavar(w, r);
    if (r.kind == 'S') pg = stalepage(w, datapage(w, 0));
    w.put(pg);
  }
  w.out.datapages = w.dataphys, w.out.varpages = w.varphys;
  return w.out;
}

}  // namespace

// Little-endian 16-bit value of b at offset at.
uint32_t get16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b.at(at)) | static_cast<uint8_t>(b.at(at + 1)) << 8;
}

// Stores a little-endian 16-bit value into b at offset at.
void put16(std::string& b, size_t at, uint32_t v) { put8(b, at, v), put8(b, at + 1, v >> 8); }

// Writes a word-swapped 32-bit value: high word first.
void putswapped(std::string& b, size_t at, uint32_t v) { put16(b, at, v >> 16), put16(b, at + 2, v); }

// An ACS table folding a-z to upper case.
std::array<uint8_t, 256> uppertable() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; i++) t[static_cast<size_t>(i)] = static_cast<uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);
  return t;
}

// Writes the file a plan describes, page by page.
Output write(const Plan& s, const std::function<void(const std::string& page)>& put) {
  Writer w(s, put);
  layout(w);
  if (w.spp == 0) throw std::runtime_error("slot does not fit a page");
  markdead(w);
  placetails(w);
  positions(w);
  return s.form == 6 ? buildv6(w) : buildpre6(w);
}

// Writes the file a plan describes into the result's bytes.
Output build(const Plan& s) {
  std::string bytes;
  Output out = write(s, [&](const std::string& page) { bytes += page; });
  out.bytes = std::move(bytes);
  return out;
}

}  // namespace legacygen
