#pragma once
// Key values of every key type in the order the record manager's collation
// rules give them, written from those rules (docs/keytypes.md) and encoded
// here by hand, not by the engine: the table the type order tests of our own
// form, of legacy files and of converted copies all check against.
#include <cstdint>
#include <string>
#include <vector>

namespace rmtest {

// One key type and length, with values in ascending order; the values of
// one group are equal keys (different bytes that sort as one value).
struct TypeOrder {
  const char* what;
  int type;  // extended type code
  int len;
  std::vector<std::vector<std::string>> groups;
};

// The table: every type with a sort order, at the lengths worth telling apart.
const std::vector<TypeOrder>& typeorders();

// The values of a case in the order they are inserted: a fixed shuffle, so
// that neither the insertion order nor its reverse is the key order.
std::vector<std::string> shuffled(const TypeOrder& t);

// The index of each shuffled value's group, in insertion order.
std::vector<int> shuffledgroups(const TypeOrder& t);

// Insertion numbers in the expected key order: by group, then insertion.
std::vector<int> expectedorder(const TypeOrder& t);

}  // namespace rmtest
