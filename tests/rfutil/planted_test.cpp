// Outputs written into a folder another user can write to: that user plants
// symbolic links at the names a run could use, and a helper running as that
// user replaces every name that appears there with a link, in a loop, while
// create, load and save run 200 times each. The file the links lead to is never
// written, and a run that is not disturbed writes what it should.
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/common/tempdir.h"
#include "tests/rfutil/rfutilrun.h"

namespace {

constexpr int runs = 200;
constexpr uid_t other = 65534;  // the other user: nobody

// A helper process, as the other user, that replaces every name created in
// folder with a link to victim (a folder's name with a link to victimdir),
// moving what was there aside, and puts a link back at each of the fixed
// names whenever it is gone, in a loop. Started ready: its watch is in place.
class Planter {
 public:
  Planter(const std::string& folder, const std::string& victim, const std::string& victimdir,
          const std::vector<std::string>& fixed) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(ready[0]);
      if (setgid(other) != 0 || setuid(other) != 0) _exit(3);
      int in = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
      if (in < 0 || inotify_add_watch(in, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) _exit(4);
      (void)!write(ready[1], "r", 1);
      close(ready[1]);
      alignas(inotify_event) char buf[8192];
      for (;;) {
        for (const std::string& name : fixed) (void)!symlink(victim.c_str(), (folder + "/" + name).c_str());
        ssize_t n = read(in, buf, sizeof buf);
        for (ssize_t at = 0; at < n;) {
          auto* e = reinterpret_cast<inotify_event*>(buf + at);
          at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
          if (!e->len || e->name[strlen(e->name) - 1] == '~') continue;  // one it moved aside
          std::string name = folder + "/" + e->name;
          struct stat sb;
          if (lstat(name.c_str(), &sb) != 0 || S_ISLNK(sb.st_mode) || sb.st_uid == other) continue;
          if (rename(name.c_str(), (name + "~").c_str()) != 0) continue;
          (void)!symlink((S_ISDIR(sb.st_mode) ? victimdir : victim).c_str(), name.c_str());
        }
      }
    }
    close(ready[1]);
    char c = 0;
    started = pid > 0 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
  }
  ~Planter() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  bool started = false;

 private:
  pid_t pid = -1;
};

TEST(rfutil_Planted, LinksAtEveryNameNeverLeadAWriteElsewhere) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the other user's helper";
  testcommon::TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  std::string pub = dir.file("pub");
  ASSERT_EQ(mkdir(pub.c_str(), 0777), 0);
  ASSERT_EQ(chmod(pub.c_str(), 0777), 0);  // anyone may add, rename and remove names here
  // The file the links lead to: another record file, so that a load
  // reaching it through a link would change it.
  std::string victim = dir.file("victim");
  std::string victimdir = dir.file("victimdir");
  ASSERT_EQ(mkdir(victimdir.c_str(), 0777), 0);
  for (const char* name : {"new.dat", "new.dat-journal", "out.seq"})
    ASSERT_EQ(symlink(victim.c_str(), (victimdir + "/" + name).c_str()), 0);
  dir.write("data.des", desc40);
  dir.write("two.seq", seqof({record40("A", 1, ""), record40("B", 2, "")}));
  ASSERT_EQ(rfutil({"create", "data.dat", "data.des"}, dir.path()).status, 0);
  ASSERT_EQ(rfutil({"load", "two.seq", "data.dat"}, dir.path()).status, 0);
  ASSERT_EQ(rfutil({"create", "victim", "data.des"}, dir.path()).status, 0);
  const std::string victimbytes = testcommon::readfile(victim);
  std::string seq = dir.read("two.seq");
  struct stat before;
  ASSERT_EQ(stat(victim.c_str(), &before), 0);

  // Links planted beforehand at the fixed names a writer might use beside
  // its target: none is followed, and every run still succeeds.
  const std::vector<std::string> fixed = {"new.dat.rzcreate", "new.dat.rzcreate-journal", ".new.dat.tmp",
                                          "out.seq.tmp", ".out.seq.tmp", "out.seq.rfutil-"};
  for (const std::string& name : fixed) ASSERT_EQ(symlink(victim.c_str(), (pub + "/" + name).c_str()), 0);
  int created = 0, saved = 0, loaded = 0;
  for (int i = 0; i < runs; i++) {
    unlink((pub + "/new.dat").c_str());
    created += rfutil({"create", "pub/new.dat", "data.des"}, dir.path()).status == 0;
    loaded += rfutil({"load", "two.seq", "pub/new.dat"}, dir.path()).status == 0;
    saved += rfutil({"save", "data.dat", "pub/out.seq"}, dir.path()).status == 0;
  }
  EXPECT_EQ(created, runs);
  EXPECT_EQ(loaded, runs);
  EXPECT_EQ(saved, runs);
  EXPECT_EQ(dir.read("pub/out.seq"), seq);
  struct stat made;
  ASSERT_EQ(lstat((pub + "/new.dat").c_str(), &made), 0);
  EXPECT_TRUE(S_ISREG(made.st_mode));

  // The helper replaces each name as it appears, the runs' own temporary
  // names and folders and the finished files included (a load then meets
  // the helper's link at the name, and refuses it).
  int untouched = 0;
  {
    Planter planter(pub, victim, victimdir, fixed);
    ASSERT_TRUE(planter.started);
    for (int i = 0; i < runs; i++) {
      rfutil({"create", "pub/new.dat", "data.des"}, dir.path());
      rfutil({"load", "two.seq", "pub/new.dat"}, dir.path());
      rfutil({"save", "data.dat", "pub/out.seq"}, dir.path());
      struct stat now;
      untouched += stat(victim.c_str(), &now) == 0 && now.st_size == before.st_size &&
                   now.st_mtim.tv_sec == before.st_mtim.tv_sec && now.st_mtim.tv_nsec == before.st_mtim.tv_nsec &&
                   testcommon::readfile(victim) == victimbytes;
    }
  }
  EXPECT_EQ(untouched, runs);
}

}  // namespace

namespace {

// A private file of another user replaced by create (replace=y) and by save
// keeps its mode, owner and group.
TEST(rfutil_Replace, ModeAndOwnerSurvive) {
  testcommon::TempDir dir;
  dir.write("data.des", desc40);
  dir.write("two.seq", seqof({record40("A", 1, ""), record40("B", 2, "")}));
  ASSERT_EQ(rfutil({"create", "data.dat", "data.des"}, dir.path()).status, 0);
  ASSERT_EQ(rfutil({"load", "two.seq", "data.dat"}, dir.path()).status, 0);
  bool root = geteuid() == 0;
  for (const char* name : {"data.dat", "out.seq"}) {
    if (std::string(name) == "out.seq") dir.write(name, "old");
    std::string path = dir.file(name);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    if (root) {
      ASSERT_EQ(chown(path.c_str(), other, other), 0);
    }
    auto r = std::string(name) == "data.dat" ? rfutil({"create", "data.dat", "data.des"}, dir.path())
                                              : rfutil({"save", "data.dat", "out.seq"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat sb;
    ASSERT_EQ(stat(path.c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 07777, 0640u) << name;
    if (root) {
      EXPECT_EQ(sb.st_uid, other) << name;
      EXPECT_EQ(sb.st_gid, other) << name;
    }
  }
  // The file was replaced: the new one is empty.
  EXPECT_NE(rfutil({"stat", "data.dat"}, dir.path()).out.find("\nTotal Records = 0\n"), std::string::npos);
}

}  // namespace
