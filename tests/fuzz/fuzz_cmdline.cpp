// The batch command-line grammar and User-ID normalisation over any words,
// and the Linux command line's parser over the same words (its usage error
// is one line with every control byte shown visibly).
// Input: the first byte picks "/u" (odd) or "/p" (even); the rest is split
// into arguments at zero bytes and line feeds.
#include <cstring>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/cli.h"
#include "app/records.h"
#include "termtext/visible.h"
#include "tests/fuzz/fuzzcommon.h"

namespace {

// Traps unless a field holds a terminator within its size.
void terminated(const char* field, size_t size) {
  if (!std::memchr(field, 0, size)) __builtin_trap();
}

// normuid keeps the text terminated, zero-fills the rest, and is idempotent.
void checkuid(const char* uid) {
  char once[uidsize], twice[uidsize];
  std::memcpy(once, uid, uidsize);
  normuid(once);
  terminated(once, uidsize);
  size_t len = std::strlen(once);
  for (size_t i = len; i < uidsize; i++)
    if (once[i] != 0) __builtin_trap();
  if (len > 0 && (once[len - 1] == ' ' || (once[len - 1] >= '\t' && once[len - 1] <= '\r')))
    __builtin_trap();
  std::memcpy(twice, once, uidsize);
  normuid(twice);
  if (std::memcmp(once, twice, uidsize) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  int withuid = data[0] & 1;
  std::vector<std::string> words(1);
  for (size_t i = 1; i < size; i++) {
    char c = char(data[i]);
    if (c == 0 || c == '\n') words.emplace_back();
    else words.back() += c;
  }
  std::vector<char*> argv;
  static char prog[] = "rodazir", sw[] = "/u";
  argv.push_back(prog);
  argv.push_back(sw);
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  BatchArgs args;
  std::memset(&args, 0, sizeof args);
  gatherargs(&args, int(argv.size() - 1), argv.data(), 2, withuid);
  terminated(args.uid, sizeof args.uid);
  terminated(args.name, sizeof args.name);
  terminated(args.option, sizeof args.option);
  checkuid(args.uid);
  // normuid on the raw bytes too: any 30 bytes, terminator or not.
  char raw[uidsize] = {};
  std::memcpy(raw, data + 1, size - 1 < uidsize ? size - 1 : uidsize);
  checkuid(raw);
  // The Linux command line: the words after a subcommand chosen by data[0].
  static char cmds[][16] = {"poll", "questionnaire", "user", "list"};
  argv[1] = cmds[(data[0] >> 1) & 3];
  CliRequest rq = cliparse(int(argv.size() - 1), argv.data());
  if (rq.error.find('\n') != std::string::npos) __builtin_trap();
  if (!termtext::isvisible(rq.error, termtext::localecharset())) __builtin_trap();
  return 0;
}
