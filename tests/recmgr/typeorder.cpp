// Key values of every key type in collation order, encoded by hand.
#include "tests/recmgr/typeorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace rmtest {
namespace {

using Groups = std::vector<std::vector<std::string>>;

// n little-endian bytes of v.
std::string le(uint64_t v, int n) {
  std::string s;
  for (int i = 0; i < n; i++) s.push_back(static_cast<char>(v >> (8 * i)));
  return s;
}

// The bytes of a C float / double as stored.
std::string f4(float v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string f8(double v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

// A bfloat of n bytes (4 or 8): value = 0.1fff (binary) x 2^(e - 128), the
// exponent e in the last byte (0 for zero), the sign in the top bit of the
// byte before it and the fraction bits after the leading 1 below it.
std::string bf(double v, int n) {
  if (v == 0) return std::string(static_cast<size_t>(n), '\0');
  int e = 0;
  double m = std::frexp(std::fabs(v), &e);  // m in [0.5, 1)
  int bits = 8 * n - 9;
  uint64_t frac = static_cast<uint64_t>(std::ldexp(m * 2 - 1, bits));
  uint64_t word = frac | (v < 0 ? uint64_t(1) << bits : 0) | uint64_t(e + 128) << (8 * n - 8);
  return le(word, n);
}

// Packed decimal of n bytes: the digits of |v| right-aligned, two a byte,
// then the sign half-byte.
std::string pd(int64_t v, int n, uint8_t sign) {
  std::string s(static_cast<size_t>(n), '\0');
  uint64_t a = static_cast<uint64_t>(v < 0 ? -v : v);
  s[n - 1] = static_cast<char>((a % 10) << 4 | sign);
  a /= 10;
  for (int i = n - 2; i >= 0; i--, a /= 100) s[i] = static_cast<char>((a / 10 % 10) << 4 | a % 10);
  return s;
}
std::string pd(int64_t v, int n) { return pd(v, n, v < 0 ? 0x0D : 0x0C); }

// Date bytes: day, month, year (u16).
std::string date(int d, int m, int y) { return le(uint64_t(d) | uint64_t(m) << 8 | uint64_t(y) << 16, 4); }

// Time bytes: hundredths, second, minute, hour.
std::string tm(int h, int m, int s, int c) {
  return le(uint64_t(c) | uint64_t(s) << 8 | uint64_t(m) << 16 | uint64_t(h) << 24, 4);
}

// A numeric of n ASCII digits, the sign overpunched on the last digit.
std::string num(int64_t v, int n) {
  std::string s(static_cast<size_t>(n), '0');
  uint64_t a = static_cast<uint64_t>(v < 0 ? -v : v);
  for (int i = n - 1; i >= 0; i--, a /= 10) s[i] = static_cast<char>('0' + a % 10);
  int last = s[n - 1] - '0';
  s[n - 1] = v < 0 ? (last ? static_cast<char>('J' + last - 1) : '}') : (last ? static_cast<char>('A' + last - 1) : '{');
  return s;
}

// Each value alone in its group.
Groups single(const std::vector<std::string>& values) {
  Groups g;
  for (const std::string& v : values) g.push_back({v});
  return g;
}

constexpr float finf = std::numeric_limits<float>::infinity();
constexpr double dinf = std::numeric_limits<double>::infinity();

std::vector<TypeOrder> build() {
  std::vector<TypeOrder> t;
  t.push_back({"integer 1", 1, 1, single({le(0x80, 1), le(0xFF, 1), le(0, 1), le(1, 1), le(0x7F, 1)})});
  t.push_back({"integer 2", 1, 2,
               single({le(0x8000, 2), le(uint64_t(-300), 2), le(uint64_t(-1), 2), le(0, 2), le(255, 2),
                       le(256, 2), le(0x7FFF, 2)})});
  t.push_back({"integer 8", 1, 8,
               single({le(uint64_t(1) << 63, 8), le(uint64_t(-(int64_t(1) << 40)), 8), le(uint64_t(-1), 8),
                       le(0, 8), le(uint64_t(1) << 40, 8), le(~(uint64_t(1) << 63), 8)})});
  t.push_back({"unsigned 2", 14, 2, single({le(0, 2), le(1, 2), le(0xFF, 2), le(0x100, 2), le(0xFFFF, 2)})});
  t.push_back({"unsigned 3", 14, 3, single({le(0, 3), le(0xFFFF, 3), le(0x10000, 3), le(0x800000, 3), le(0xFFFFFF, 3)})});
  t.push_back({"unsigned 6", 14, 6,
               single({le(0, 6), le(1, 6), le(0x100, 6), le(0xFFFFFFFF, 6), le(uint64_t(1) << 32, 6),
                       le(uint64_t(1) << 40, 6), le((uint64_t(1) << 48) - 1, 6)})});
  t.push_back({"unsigned 16", 14, 16,
               single({std::string(16, '\0'), le(1, 8) + std::string(8, '\0'), le(~uint64_t(0), 8) + std::string(8, '\0'),
                       std::string(8, '\0') + le(1, 8), le(1, 8) + le(uint64_t(1) << 56, 8),
                       std::string(16, '\xFF')})});
  t.push_back({"float 4", 2, 4,
               {{f4(-finf)}, {f4(-1e30f)}, {f4(-2.5f)}, {f4(-1)}, {f4(-1e-40f)}, {f4(-0.0f), f4(0.0f)},
                {f4(1e-40f)}, {f4(0.001f)}, {f4(1)}, {f4(2.5f)}, {f4(1e30f)}, {f4(finf)}}});
  t.push_back({"float 8", 2, 8,
               {{f8(-dinf)}, {f8(-1e300)}, {f8(-1.5)}, {f8(-1e-310)}, {f8(0.0), f8(-0.0)}, {f8(1e-310)},
                {f8(0.5)}, {f8(1.5)}, {f8(1e300)}, {f8(dinf)}}});
  t.push_back({"bfloat 4", 9, 4,
               {{bf(-1e10, 4)}, {bf(-3.5, 4)}, {bf(-1, 4)}, {bf(-0.25, 4)},
                // Exponent 0 is zero whatever the other bytes hold.
                {bf(0, 4), std::string("\x12\x34\x80\x00", 4), std::string("\xFF\xFF\x7F\x00", 4)},
                {bf(0.25, 4)}, {bf(0.3, 4)}, {bf(1, 4)}, {bf(1.5, 4)}, {bf(3.5, 4)}, {bf(1e10, 4)}}});
  t.push_back({"bfloat 8", 9, 8,
               {{bf(-1e30, 8)}, {bf(-1.25, 8)}, {bf(-1e-30, 8)}, {bf(0, 8), std::string("\x01\0\0\0\0\0\x80\0", 8)},
                {bf(1e-30, 8)}, {bf(1, 8)}, {bf(1.0000001, 8)}, {bf(2, 8)}, {bf(1e30, 8)}}});
  t.push_back({"date", 3, 4,
               single({date(31, 12, 1899), date(1, 1, 1900), date(2, 1, 1900), date(1, 2, 1900),
                       date(31, 12, 1999), date(1, 1, 2000), date(15, 6, 2024), date(1, 1, 2025)})});
  t.push_back({"time", 4, 4,
               single({tm(0, 0, 0, 0), tm(0, 0, 0, 99), tm(0, 0, 1, 0), tm(0, 1, 0, 0), tm(0, 59, 59, 99),
                       tm(1, 0, 0, 0), tm(12, 30, 45, 50), tm(23, 59, 59, 99)})});
  t.push_back({"decimal 3", 5, 3,
               {{pd(-99999, 3)}, {pd(-12345, 3)}, {pd(-10, 3)}, {pd(-1, 3, 0x0B), pd(-1, 3)},
                {pd(0, 3, 0x0D), pd(0, 3, 0x0C), pd(0, 3, 0x0F)}, {pd(1, 3, 0x0F), pd(1, 3)}, {pd(10, 3)},
                {pd(12345, 3)}, {pd(99999, 3)}}});
  t.push_back({"money 4", 6, 4,
               single({pd(-1234567, 4), pd(-100, 4), pd(-1, 4), pd(0, 4), pd(1, 4), pd(99, 4), pd(100, 4),
                       pd(9999999, 4)})});
  t.push_back({"logical 1", 7, 1, single({le(0, 1), le(1, 1)})});
  t.push_back({"logical 2", 7, 2, single({le(0, 2), le(1, 2), le(0x100, 2)})});
  t.push_back({"numeric 5", 8, 5,
               {{num(-99999, 5)}, {num(-1234, 5)}, {num(-10, 5)}, {num(-9, 5), "0000y"}, {num(-3, 5), "0000s"}, {num(-1, 5)},
                {num(0, 5), "0000}", "00000"}, {num(5, 5), "00005"}, {num(1234, 5), " 123D"},
                {num(99999, 5)}}});
  // 0 is not among them: an Insert fills it with the next value.
  t.push_back({"autoincrement 4", 15, 4, single({le(uint64_t(-5), 4), le(1, 4), le(7, 4), le(1000, 4), le(70000, 4)})});
  return t;
}

// A fixed shuffle of 0..n-1: odd places from the end, then even ones from the start.
std::vector<int> permutation(size_t n) {
  std::vector<int> p;
  for (size_t i = n; i-- > 0;)
    if (i % 2) p.push_back(static_cast<int>(i));
  for (size_t i = 0; i < n; i++)
    if (i % 2 == 0) p.push_back(static_cast<int>(i));
  return p;
}

// The values in ascending order with their group indices.
void flat(const TypeOrder& t, std::vector<std::string>& values, std::vector<int>& groups) {
  for (size_t g = 0; g < t.groups.size(); g++)
    for (const std::string& v : t.groups[g]) values.push_back(v), groups.push_back(static_cast<int>(g));
}

}  // namespace

const std::vector<TypeOrder>& typeorders() {
  static const std::vector<TypeOrder> table = build();
  return table;
}

std::vector<std::string> shuffled(const TypeOrder& t) {
  std::vector<std::string> values, out;
  std::vector<int> groups;
  flat(t, values, groups);
  for (int i : permutation(values.size())) out.push_back(values[static_cast<size_t>(i)]);
  return out;
}

std::vector<int> shuffledgroups(const TypeOrder& t) {
  std::vector<std::string> values;
  std::vector<int> groups, out;
  flat(t, values, groups);
  for (int i : permutation(values.size())) out.push_back(groups[static_cast<size_t>(i)]);
  return out;
}

std::vector<int> expectedorder(const TypeOrder& t) {
  std::vector<int> g = shuffledgroups(t);
  std::vector<int> order(g.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return g[static_cast<size_t>(a)] < g[static_cast<size_t>(b)]; });
  return order;
}

}  // namespace rmtest
