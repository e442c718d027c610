// Names planted by whoever may write a folder the run uses: symbolic links
// of another user, FIFOs, sockets, folders and block devices where a
// bulletin, a template or a record file is expected.  A run as root must
// neither read nor write through them, and must never wait on them.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "faults_fixture.h"

namespace {

constexpr uid_t kNobody = 65534;
// How a reason line names that user.
const std::string kNobodyText = "nobody (uid 65534)";
const char kSecret[] = "root:only:secret\n";

// The link itself (not what it points to) made another user's, as if that
// user had made it.
bool GiveLinkToNobody(const std::string& path) { return ::lchown(path.c_str(), kNobody, kNobody) == 0; }

// An installation with previous bulletins, and a root-only file elsewhere.
struct PlantedCase {
  ListsInstallation inst;
  TempDir elsewhere;
  PlantedCase() {
    inst.WriteOneCaller();
    inst.dir.Write("TOPCALL.ASC", "old asc");
    inst.dir.Write("TOPCALL.ANS", "old ans");
    elsewhere.Write("secret", kSecret);
    ::chmod(elsewhere.File("secret").c_str(), 0600);
  }
  // A link at name (in the installation) to target, belonging to nobody.
  void PlantLink(const std::string& target, const std::string& name) {
    ASSERT_EQ(::symlink(target.c_str(), inst.dir.File(name).c_str()), 0) << name;
    ASSERT_TRUE(GiveLinkToNobody(inst.dir.File(name))) << name;
  }
  // The installation's file replaced by nobody's link to a file elsewhere;
  // link, when given, is the link's own name (a name found case-blind).
  void LinkInsteadOf(const std::string& file, const std::string& target,
                     const std::string& link = "") {
    std::filesystem::remove(inst.dir.File(file));
    PlantLink(elsewhere.File(target), link.empty() ? file : link);
  }
};

// The run ended with the fatal line and code, and left the previous
// bulletins whole and no temporary file.
void ExpectFatalAndBulletinsKept(const ProgramResult& r, int code, PlantedCase& c) {
  EXPECT_EQ(r.status, code) << r.out << r.err;
  EXPECT_TRUE(IsRunErrorLine(r.out, code)) << r.out;
  EXPECT_EQ(c.inst.dir.Read("TOPCALL.ASC"), "old asc");
  EXPECT_EQ(c.inst.dir.Read("TOPCALL.ANS"), "old ans");
}

TEST(FaultsLinks, AnotherUsersLinkIsNeverFollowed) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root to give a link to another user";
  struct Case {
    const char* what;
    std::function<void(PlantedCase&)> plant;
    int status;
    const char* refused;  // the link the reason line names
  };
  const Case cases[] = {
      {"bulletin linked to a root-only file",
       [](PlantedCase& c) { c.LinkInsteadOf("TOPCALL.ASC", "secret"); },
       5, "TOPCALL.ASC"},
      {"bulletin as a dangling link to a file to be made",
       [](PlantedCase& c) { c.LinkInsteadOf("TOPCALL.ASC", "authorized_keys"); },
       5, "TOPCALL.ASC"},
      {"bulletin found case-blind as another user's link",
       [](PlantedCase& c) { c.LinkInsteadOf("TOPCALL.ASC", "secret", "topcall.asc"); },
       5, "topcall.asc"},
      {"bulletin folder linked elsewhere",
       [](PlantedCase& c) {
         c.inst.config.OutCallers.Assign("TEXT\\TOPCALL");
         c.inst.WriteConfig();
         c.PlantLink(c.elsewhere.path(), "TEXT");
       },
       5, "TEXT"},
      {"USERS.DAT linked to a root-only file",
       [](PlantedCase& c) { c.LinkInsteadOf("DATA/USERS.DAT", "secret"); },
       5, "DATA/USERS.DAT"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    PlantedCase c;
    k.plant(c);
    if (HasFatalFailure()) return;
    ProgramResult r = RunKeepingBbsFiles(c.inst, {"-TOPCALL"});
    if (std::string(k.what).rfind("bulletin", 0) == 0) {
      // The first bulletin is refused: nothing written anywhere.
      EXPECT_EQ(r.status, k.status) << r.out << r.err;
      EXPECT_TRUE(IsRunErrorLine(r.out, k.status)) << r.out;
      EXPECT_EQ(c.inst.dir.Read("TOPCALL.ANS"), "old ans");
    } else {
      ExpectFatalAndBulletinsKept(r, k.status, c);
    }
    // The reason names the link, its owner and the rule, not only error 5.
    EXPECT_NE(r.err.find("): symbolic link " + c.inst.dir.File(k.refused) + " belongs to " +
                         kNobodyText + "; links are followed only when they belong to root or "
                         "to the user running zarn_top (error 5)\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(c.elsewhere.Read("secret"), kSecret);
    EXPECT_EQ(Listing(c.elsewhere.path()), "secret ");
  }
}

TEST(FaultsLinks, AnotherUsersDriveLinkNamesItsOwner) {
  // A root job in a folder whose drive link the BBS's user made: QUORVA.DAT
  // is not found, and the third line says it is the link that was refused.
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root to give a link to another user";
  PlantedCase c;
  std::filesystem::rename(c.inst.dir.File("SYS"), c.elsewhere.File("SYS"));
  c.inst.config.SysPath.Assign("C:\\SYS\\");
  c.inst.WriteConfig();
  c.PlantLink(c.elsewhere.path(), "C:");
  BbsFilesKept kept({c.elsewhere.File("SYS/QUORVA.DAT"), c.inst.dir.File("DATA/USERS.DAT")});
  ProgramResult r = RunZarnTop(c.inst.dir.path(), {"-TOPCALL"});
  kept.Check("drive link of another user");
  EXPECT_EQ(r.status, 5) << r.out << r.err;
  EXPECT_NE(r.err.find("ERROR: Unable to find QUORVA.DAT."), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("C:\\SYS\\QUORVA.DAT (" + c.inst.dir.File("C:/SYS/QUORVA.DAT") +
                       "): symbolic link " + c.inst.dir.File("C:") + " belongs to " +
                       kNobodyText + "; links are followed only when they belong to root or to "
                       "the user running zarn_top (error 5)\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(c.inst.dir.Read("TOPCALL.ASC"), "old asc");
  EXPECT_EQ(c.inst.dir.Read("TOPCALL.ANS"), "old ans");
  EXPECT_EQ(Listing(c.elsewhere.path()), "SYS secret ");
}

// fs.protected_hardlinks set to 0 for the life of the object, so that an
// ordinary user may link a file that is not theirs, as on systems that
// leave it off; the old value is put back.
class HardLinksUnprotected {
 public:
  HardLinksUnprotected() {
    if (!RunningAsRoot()) return;
    old_ = ReadSetting();
    ok_ = !old_.empty() && WriteSetting("0") && ReadSetting() == "0";
  }
  ~HardLinksUnprotected() {
    if (!old_.empty()) WriteSetting(old_);
  }
  HardLinksUnprotected(const HardLinksUnprotected&) = delete;
  HardLinksUnprotected& operator=(const HardLinksUnprotected&) = delete;
  bool ok() const { return ok_; }

 private:
  static constexpr const char* kSetting = "/proc/sys/fs/protected_hardlinks";
  static std::string ReadSetting() {
    std::string text;
    if (FILE* f = std::fopen(kSetting, "r")) {
      char buf[16];
      std::size_t n = std::fread(buf, 1, sizeof buf, f);
      text.assign(buf, n);
      std::fclose(f);
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  static bool WriteSetting(const std::string& value) {
    FILE* f = std::fopen(kSetting, "w");
    if (f == nullptr) return false;
    bool ok = std::fputs(value.c_str(), f) >= 0;
    return std::fclose(f) == 0 && ok;
  }
  std::string old_;
  bool ok_ = false;
};

TEST(FaultsLinks, AnotherUsersHardLinkIsRefused) {
  if (!RunningAsRoot() || Shell("command -v setpriv >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs root and setpriv to plant a link as another user";
  HardLinksUnprotected unprotected;
  if (!unprotected.ok())
    GTEST_SKIP() << "needs fs.protected_hardlinks set to 0 (read-only /proc/sys here)";
  // Whoever owns the template or the bulletin folder links a root-only
  // file as a template or a bulletin; the run as root reads and
  // writes neither, and names the file refused and its owner.
  struct Case {
    const char* what;
    const char* folder;  // given to nobody
    const char* name;    // replaced by nobody's hard link to the secret
  };
  const Case cases[] = {
      {"header template", "TPL", "TPL/CALL_HDR.ASC"},
      {"middle template", "TPL", "TPL/CALL_MID.ASC"},
      {"bulletin", "TEXT", "TEXT/TOPCALL.ASC"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    PlantedCase c;
    c.inst.config.OutCallers.Assign("TEXT\\TOPCALL");
    c.inst.WriteConfig();
    c.inst.dir.Write("TEXT/TOPCALL.ASC", "old asc");
    c.inst.dir.Write("TEXT/TOPCALL.ANS", "old ans");
    ASSERT_EQ(Shell("chmod 0755 '" + c.inst.dir.path() + "' '" + c.elsewhere.path() +
                    "' && chown nobody '" + c.inst.dir.File(k.folder) + "'"),
              0);
    const std::string planted = c.inst.dir.File(k.name);
    ASSERT_EQ(Shell("setpriv --reuid=nobody --regid=nogroup --clear-groups sh -c 'rm -f \"$1\" "
                    "&& ln \"$2\" \"$1\"' sh '" + planted + "' '" + c.elsewhere.File("secret") +
                    "'"),
              0);
    std::vector<std::string> bbs = {c.elsewhere.File("secret"), c.inst.dir.File("TEXT/TOPCALL.ANS")};
    if (std::string(k.folder) == "TPL") bbs.push_back(c.inst.dir.File("TEXT/TOPCALL.ASC"));
    BbsFilesKept kept(bbs);
    ProgramResult r = RunKeepingBbsFiles(c.inst, {"-TOPCALL"});
    kept.Check(k.what);
    EXPECT_EQ(r.status, 5) << r.out << r.err;
    EXPECT_TRUE(IsRunErrorLine(r.out, 5)) << r.out;
    EXPECT_NE(r.err.find("): " + planted + " has 2 hard links and belongs to root (uid 0), not "
                         "to the owner of its folder, " + kNobodyText + "; a file of several "
                         "hard links is read or replaced only when it belongs to the owner of "
                         "its folder (error 5)\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(c.elsewhere.Read("secret"), kSecret);
    if (std::string(k.folder) == "TPL") {
      for (const char* bulletin : {"TEXT/TOPCALL.ASC", "TEXT/TOPCALL.ANS"})
        EXPECT_EQ(c.inst.dir.Read(bulletin).find("secret"), std::string::npos) << bulletin;
    } else {
      struct stat st;  // the planted link still the root-only file
      ASSERT_EQ(::stat(planted.c_str(), &st), 0);
      EXPECT_EQ(st.st_nlink, 2u);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(Listing(c.inst.dir.File("TEXT")), "TOPCALL.ANS TOPCALL.ASC ");
    EXPECT_EQ(Listing(c.inst.dir.path()), "DATA SYS TEXT TOPCALL.ANS TOPCALL.ASC TPL ZARN_TOP.CFG ");
    EXPECT_EQ(Listing(c.elsewhere.path()), "secret ");
  }
}

TEST(FaultsLinks, HardLinksOfTheFoldersOwnerAreTaken) {
  // The sysop's own hard links (one header for both lists, say) work: the
  // file belongs to the owner of the folder it is found in.
  PlantedCase c;
  ASSERT_EQ(::unlink(c.inst.dir.File("TPL/CALL_HDR.ASC").c_str()), 0);
  c.inst.dir.Write("TPL/SHARED.HDR", "shared ");
  ASSERT_EQ(::link(c.inst.dir.File("TPL/SHARED.HDR").c_str(),
                   c.inst.dir.File("TPL/CALL_HDR.ASC").c_str()), 0);
  ASSERT_EQ(::link(c.inst.dir.File("TOPCALL.ASC").c_str(), c.inst.dir.File("OLD.ASC").c_str()), 0);
  ProgramResult r = RunKeepingBbsFiles(c.inst, {"-TOPCALL"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(c.inst.dir.Read("TOPCALL.ASC"), "shared " + Pad30("A") + "f");
  EXPECT_EQ(c.inst.dir.Read("OLD.ASC"), "old asc");  // the other name keeps the old file
  EXPECT_EQ(Listing(c.inst.dir.path()), "DATA OLD.ASC SYS TOPCALL.ANS TOPCALL.ASC TPL ZARN_TOP.CFG ");
}

TEST(FaultsLinks, AnotherUsersTemplateLinkIsNotCopied) {
  // A header linked to a root-only file: the bulletin never shows it.  The
  // open is refused with 5, which ends the run with the previous bulletins
  // whole.
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root to give a link to another user";
  PlantedCase c;
  c.LinkInsteadOf("TPL/CALL_HDR.ASC", "secret");
  ProgramResult r = RunKeepingBbsFiles(c.inst, {"-TOPCALL"});
  ExpectFatalAndBulletinsKept(r, 5, c);
  EXPECT_EQ(c.inst.dir.Read("TOPCALL.ASC").find("secret"), std::string::npos);
  EXPECT_EQ(c.elsewhere.Read("secret"), kSecret);
}

TEST(FaultsLinks, LinksOfRootAndOfTheRunningUserAreFollowed) {
  // The sysop's own links (the drive link C:, a bulletin kept elsewhere)
  // work as before: the link stays, the file it points to is replaced.
  PlantedCase c;
  c.inst.config.OutCallers.Assign("C:\\TOPCALL");
  c.inst.WriteConfig();
  c.elsewhere.Write("text/TOPCALL.ASC", "old kept elsewhere");
  ASSERT_EQ(::symlink(c.elsewhere.File("text").c_str(), c.inst.dir.File("C:").c_str()), 0);
  ASSERT_EQ(::symlink(c.elsewhere.File("data").c_str(), c.inst.dir.File("DATA2").c_str()), 0);
  std::filesystem::rename(c.inst.dir.File("DATA"), c.elsewhere.File("data"));
  c.inst.dir.Write("SYS/QUORVA.DAT", SystemRecBytes("DATA2\\"));
  BbsFilesKept kept({c.elsewhere.File("data/USERS.DAT"), c.inst.dir.File("SYS/QUORVA.DAT")});
  ProgramResult r = RunZarnTop(c.inst.dir.path(), {"-TOPCALL"});
  kept.Check("links followed");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(c.elsewhere.Read("text/TOPCALL.ASC"), "h" + Pad30("A") + "f");
  EXPECT_EQ(Listing(c.elsewhere.File("text")), "TOPCALL.ANS TOPCALL.ASC ");
  struct stat st;
  ASSERT_EQ(::lstat(c.inst.dir.File("C:").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A socket file at path (bound, then the socket closed: the name stays).
bool MakeSocketFile(const std::string& path) {
  int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    ::close(s);
    return false;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(s);
  return ok;
}

// A loop device over a small file of the test, for the life of the object;
// ok() false when there is none to be had (not root, no loop devices).
class LoopDevice {
 public:
  // Without wanted, nothing is set up (ok() false).
  LoopDevice(const TempDir& dir, bool wanted) : backing_(dir.File("loop.img")) {
    if (!wanted || !RunningAsRoot()) return;
    dir.Write("loop.img", std::string(65536, 'L'));
    std::string list = dir.File("loop.name");
    if (Shell("losetup -f --show '" + backing_ + "' > '" + list + "' 2>/dev/null") != 0) return;
    device_ = dir.Read("loop.name");
    while (!device_.empty() && device_.back() == '\n') device_.pop_back();
    struct stat st;
    ok_ = !device_.empty() && ::stat(device_.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
    if (ok_) rdev_ = st.st_rdev;
  }
  ~LoopDevice() {
    if (!device_.empty()) Shell("losetup -d '" + device_ + "' 2>/dev/null");
  }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  bool ok() const { return ok_; }
  // A device node of the loop device at path.
  bool MakeNode(const std::string& path) const {
    return ::mknod(path.c_str(), S_IFBLK | 0666, rdev_) == 0;
  }
  const std::string& backing() const { return backing_; }

 private:
  std::string backing_;
  std::string device_;
  dev_t rdev_ = 0;
  bool ok_ = false;
};

// What may stand where a file is expected, made at a path.
struct Planted {
  const char* what;
  std::function<bool(const std::string& path, const LoopDevice& loop)> make;
  bool needs_loop;
};
const Planted kPlanted[] = {
    {"FIFO", [](const std::string& p, const LoopDevice&) { return ::mkfifo(p.c_str(), 0666) == 0; },
     false},
    {"socket", [](const std::string& p, const LoopDevice&) { return MakeSocketFile(p); }, false},
    {"folder", [](const std::string& p, const LoopDevice&) { return ::mkdir(p.c_str(), 0777) == 0; },
     false},
    {"block device", [](const std::string& p, const LoopDevice& l) { return l.MakeNode(p); }, true},
};

// Bounded, so that a run that waits on a FIFO fails instead of hanging.
const std::vector<std::string> kAtMostFiveSeconds = {"timeout", "-s", "KILL", "5"};

TEST(FaultsLinks, BulletinNamesThatAreNoFileAreRefused) {
  for (const Planted& p : kPlanted) {
    SCOPED_TRACE(p.what);
    PlantedCase c;
    LoopDevice loop(c.elsewhere, p.needs_loop);
    if (p.needs_loop && !loop.ok()) {
      std::cout << "[ SKIPPED  ] " << p.what << ": needs root and a free loop device (losetup)\n";
      continue;
    }
    std::filesystem::remove(c.inst.dir.File("TOPCALL.ASC"));
    ASSERT_TRUE(p.make(c.inst.dir.File("TOPCALL.ASC"), loop));
    // A reader waits on the FIFO: whatever is written would reach it.
    bool fifo = std::string(p.what) == "FIFO";
    int reader = fifo ? ::open(c.inst.dir.File("TOPCALL.ASC").c_str(), O_RDONLY | O_NONBLOCK) : -1;
    BbsFilesKept kept({c.inst.dir.File("SYS/QUORVA.DAT"), c.inst.dir.File("DATA/USERS.DAT")});
    ProgramResult r = RunZarnTop(c.inst.dir.path(), {"-TOPCALL"}, "", kAtMostFiveSeconds);
    kept.Check(p.what);
    EXPECT_EQ(r.status, 5) << r.out << r.err;
    EXPECT_TRUE(IsRunErrorLine(r.out, 5)) << r.out;
    if (reader >= 0) {
      char buf[16];
      ssize_t n = ::read(reader, buf, sizeof buf);
      EXPECT_TRUE(n <= 0) << "the bulletin reached the " << p.what;
      ::close(reader);
    }
    EXPECT_EQ(c.inst.dir.Read("TOPCALL.ANS"), "old ans");
    EXPECT_EQ(Listing(c.inst.dir.path()), "DATA SYS TOPCALL.ANS TOPCALL.ASC TPL ZARN_TOP.CFG ");
    if (p.needs_loop) {
      EXPECT_EQ(c.elsewhere.Read("loop.img"), std::string(65536, 'L'));
    }
  }
}

TEST(FaultsLinks, CharacterDeviceAsABulletinIsWrittenInPlace) {
  PlantedCase c;
  std::filesystem::remove(c.inst.dir.File("TOPCALL.ASC"));
  ASSERT_EQ(::symlink("/dev/null", c.inst.dir.File("TOPCALL.ASC").c_str()), 0);
  ProgramResult r = RunKeepingBbsFiles(c.inst, {"-TOPCALL"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(c.inst.dir.Read("TOPCALL.ANS"), "h" + Pad30("A") + "f");
  struct stat st;
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(Listing(c.inst.dir.path()), "DATA SYS TOPCALL.ANS TOPCALL.ASC TPL ZARN_TOP.CFG ");
}

TEST(FaultsLinks, InputsThatAreNoFileAreRefusedAtOnce) {
  // Each open is refused with 5 and ends the run, the previous bulletins
  // whole: only a file that is not there counts as absent.  None waits.
  struct Input {
    const char* name;
  };
  const Input inputs[] = {{"DATA/USERS.DAT"}, {"EXCLUDE.DAT"}, {"TPL/CALL_MID.ASC"}};
  for (const Input& in : inputs) {
    for (const Planted& p : kPlanted) {
      SCOPED_TRACE(std::string(in.name) + " as a " + p.what);
      PlantedCase c;
      LoopDevice loop(c.elsewhere, p.needs_loop);
      if (p.needs_loop && !loop.ok()) {
        std::cout << "[ SKIPPED  ] " << in.name << " as a " << p.what
                  << ": needs root and a free loop device (losetup)\n";
        continue;
      }
      std::filesystem::remove(c.inst.dir.File(in.name));
      ASSERT_TRUE(p.make(c.inst.dir.File(in.name), loop));
      BbsFilesKept kept({c.inst.dir.File("SYS/QUORVA.DAT")});
      ProgramResult r = RunZarnTop(c.inst.dir.path(), {"-TOPCALL"}, "", kAtMostFiveSeconds);
      kept.Check(in.name);
      EXPECT_NE(r.status, 128 + SIGKILL) << "the run waited on it";
      ExpectFatalAndBulletinsKept(r, 5, c);
      std::string listing = Listing(c.inst.dir.path());
      EXPECT_EQ(listing.find(".tmp"), std::string::npos) << listing;
    }
  }
}

}  // namespace
