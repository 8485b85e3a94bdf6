// The data set: definitions (polls first, then questionnaires), their
// questions of every type, each user's answers to the definitions they take
// part in, the tallies counted from those answers and a completion for every
// user who answered. Each part draws from a random stream of its own, keyed by
// the seed and the item, so the output depends only on the sizes and the seed.
#include "bench/gen/dataset.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pqrecords/layouts.h"
#include "bench/gen/bulkwrite.h"
#include "bench/gen/texts.h"
#include "tools/pqdata/pqdata.h"

namespace pqgen {
namespace {

// Question types of polls (mostly tallied) and questionnaires (every type).
constexpr int16_t polltypes[] = {4, 7, 8, 4, 7, 1};
constexpr int16_t questtypes[] = {4, 1, 7, 2, 8, 3, 5, 6, 0};

// 1 for the question types the summary reports tally (4, 7 and 8).
int tallied(int type) { return type == 4 || type == 7 || type == 8; }

struct Def {
  std::string name;
  int16_t type;
  double rate;  // chance that a user takes part
  std::vector<pqdata::Question> questions;
  TallyRecord tally;
  long answers = 0;
};

struct Gen {
  Sizes sizes;
  std::string dir;
  std::vector<std::string> users;
  std::vector<Def> defs;
  std::vector<std::vector<uint8_t>> took;  // took[user][def]: has answers
};

// Participation rate of the i-th definition of a group of n: falling with i,
// with mean rate over the group, at most 1.
double defrate(const Sizes& s, int i, int n) {
  double sum = 0;
  for (int j = 0; j < n; j++) sum += 1.0 / (1.0 + j / 4.0);
  return std::min(1.0, s.rate * n / sum / (1.0 + i / 4.0));
}

// One question of a definition: its type from the definition's table, with
// choices when tallied.
pqdata::Question makequestion(const Gen& g, const Def& d, int di, int q) {
  Rng rng(g.sizes.seed, 2, uint64_t(di) * 1000 + uint64_t(q));
  pqdata::Question qu;
  qu.name = d.name;
  qu.number = int16_t(q);
  qu.type = d.type == 1 ? polltypes[q % 6] : questtypes[q % 9];
  qu.text = questiontext(rng, q);
  if (tallied(qu.type)) {
    int n = 2 + rng.below(15);
    for (int k = 0; k < n; k++) qu.choices.push_back(choicetext(rng, k));
  }
  return qu;
}

// The definitions and their questions.
void makedefs(Gen& g) {
  int total = g.sizes.polls + g.sizes.quests;
  for (int di = 0; di < total; di++) {
    int poll = di < g.sizes.polls;
    int i = poll ? di : di - g.sizes.polls;
    Rng rng(g.sizes.seed, 1, uint64_t(di));
    Def d;
    d.name = definitionname(rng, i, poll);
    d.type = poll ? 1 : 2;
    d.rate = defrate(g.sizes, i, poll ? g.sizes.polls : g.sizes.quests);
    std::memset(&d.tally, 0, sizeof d.tally);
    std::strncpy(d.tally.name, d.name.c_str(), namesize - 1);
    g.defs.push_back(std::move(d));
    for (int q = 0; q < g.sizes.questions; q++)
      g.defs.back().questions.push_back(makequestion(g, g.defs.back(), di, q));
  }
}

// The users and which definitions each takes part in.
void makeusers(Gen& g) {
  g.took.assign(size_t(g.sizes.users), std::vector<uint8_t>(g.defs.size(), 0));
  for (int u = 0; u < g.sizes.users; u++) {
    Rng rng(g.sizes.seed, 3, uint64_t(u));
    g.users.push_back(userid(rng, u));
    for (size_t d = 0; d < g.defs.size(); d++) g.took[size_t(u)][d] = uint8_t(rng.chance(g.defs[d].rate));
  }
}

// The answer text of a tallied question: one letter, or for type 8 one to
// three different letters; the tally counts each letter given.
std::string choose(Rng& rng, const pqdata::Question& q, TallyRecord& t) {
  int n = int(q.choices.size());
  int picks = q.type == 8 ? 1 + rng.below(std::min(3, n)) : 1;
  std::vector<int> chosen;
  while (int(chosen.size()) < picks) {
    int k = rng.below(n);
    if (std::find(chosen.begin(), chosen.end(), k) == chosen.end()) chosen.push_back(k);
  }
  std::sort(chosen.begin(), chosen.end());
  std::string s;
  for (int k : chosen) {
    if (!s.empty()) s += ' ';
    s += char('A' + k);
    t.counts[q.number][k] = int16_t(t.counts[q.number][k] + 1);
  }
  return s;
}

// One user's answers to one definition; a few questions are left unanswered
// (display-only ones more often). Returns how many were written.
long answerdef(Gen& g, BulkFile& f, int u, int di) {
  Def& d = g.defs[size_t(di)];
  Rng rng(g.sizes.seed, 4, uint64_t(u) * 4096 + uint64_t(di));
  long n = 0;
  for (const pqdata::Question& q : d.questions) {
    if (rng.chance(q.type == 3 ? 0.5 : 0.03)) continue;
    pqdata::Answer a{d.name, g.users[size_t(u)], q.number, ""};
    if (tallied(q.type)) a.text = choose(rng, q, d.tally);
    else if (q.type != 3) a.text = answertext(rng);
    AnswerRecord r = pqdata::makeanswer(a);
    f.insert(&r, sizeof r);
    n++;
  }
  d.answers += n;
  return n;
}

// The answer file, user by user; clears took[][] where nothing was answered.
long writeanswers(Gen& g) {
  BulkFile f(pqdata::filepath(g.dir, ansname));
  long total = 0;
  for (int u = 0; u < g.sizes.users; u++)
    for (size_t d = 0; d < g.defs.size(); d++) {
      if (!g.took[size_t(u)][d]) continue;
      long n = answerdef(g, f, u, int(d));
      if (n == 0) g.took[size_t(u)][d] = 0;
      total += n;
    }
  f.commit();
  return total;
}

// The definition and question files.
void writedefs(Gen& g, Summary& s) {
  BulkFile df(pqdata::filepath(g.dir, defname));
  for (const Def& d : g.defs) {
    DefinitionRecord r = pqdata::makedefinition({d.name, d.type, false});
    df.insert(&r, sizeof r);
  }
  s.definitions = df.commit();
  BulkFile qf(pqdata::filepath(g.dir, questname));
  for (const Def& d : g.defs)
    for (const pqdata::Question& q : d.questions) {
      QuestionRecord r = pqdata::makequestion(q);
      qf.insert(&r, sizeof r);
    }
  s.questions = qf.commit();
}

// The tally and completion files.
void writecounts(Gen& g, Summary& s) {
  BulkFile tf(pqdata::filepath(g.dir, tallyname));
  for (const Def& d : g.defs) tf.insert(&d.tally, sizeof d.tally);
  s.tallies = tf.commit();
  BulkFile cf(pqdata::filepath(g.dir, compname));
  for (int u = 0; u < g.sizes.users; u++)
    for (size_t d = 0; d < g.defs.size(); d++) {
      if (!g.took[size_t(u)][d]) continue;
      CompletionRecord r = pqdata::makecompletion({g.users[size_t(u)], g.defs[d].name});
      cf.insert(&r, sizeof r);
    }
  s.completions = cf.commit();
}

// The names the benchmarks use: the poll and questionnaire with most answers,
// and the first user who completed that questionnaire.
void pickreports(const Gen& g, Summary& s) {
  long bestpoll = -1, bestquest = -1;
  size_t quest = 0;
  for (size_t d = 0; d < g.defs.size(); d++) {
    const Def& def = g.defs[d];
    long& best = def.type == 1 ? bestpoll : bestquest;
    if (def.answers <= best) continue;
    best = def.answers;
    (def.type == 1 ? s.largestpoll : s.largestquest) = def.name;
    if (def.type != 1) quest = d;
  }
  for (size_t u = 0; u < g.users.size() && s.sampleuser.empty(); u++)
    if (!g.took.empty() && g.took[u][quest]) s.sampleuser = g.users[u];
}

}  // namespace

Summary generate(const std::string& dir, const Sizes& sizes) {
  Gen g;
  g.sizes = sizes;
  g.dir = dir;
  Summary s;
  pqdata::createfiles(dir);
  makedefs(g);
  makeusers(g);
  writedefs(g, s);
  s.answers = writeanswers(g);
  writecounts(g, s);
  pickreports(g, s);
  return s;
}

}  // namespace pqgen
