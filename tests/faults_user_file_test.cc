// USERS.DAT cut short at every length, and changed by another process
// while the lists are built: no crash, only the results and errors a
// reader of whole records may give.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "faults_fixture.h"
#include "support/pseudo_terminal.h"

namespace {

TEST(FaultsUserFile, TruncatedAtEveryLengthUpToOneRecordAndAByte) {
  // Two whole records cut to 0 ... 391 bytes: only 0 and 390 are whole.
  const std::string two = UsersBytes({{.name = "First", .calls = 3}, {.name = "Second", .calls = 5}});
  ListsInstallation inst;
  inst.WriteTemplates("CALL", "h", "|U1|N1", "f");
  for (std::size_t length = 0; length <= 391; ++length) {
    SCOPED_TRACE("USERS.DAT of " + std::to_string(length) + " bytes");
    inst.dir.Write("DATA/USERS.DAT", two.substr(0, length));
    inst.dir.Write("TOPCALL.ASC", "old bulletin");
    ProgramResult r = RunKeepingBbsFiles(inst, {"-TOPCALL"});
    if (length == 0 || length == 390) {
      EXPECT_EQ(AfterBanner(r.err), kCallersLine);
      ASSERT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(r.out, "");
      std::string mid = length == 0 ? Pad30("<Not Available>") + "0     " : Pad30("First") + "3     ";
      EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), "h" + mid + "f");
      EXPECT_EQ(inst.dir.Read("TOPCALL.ANS"), "h" + mid + "f");
    } else {
      ASSERT_EQ(r.status, 100);
      // The cut-off record starts at 0 or, behind the first record, at 390.
      EXPECT_EQ(AfterBanner(r.err),
                kCallersLine + std::string("zarn_top: cannot read DATA\\USERS.DAT (") +
                    inst.dir.path() + "/DATA/USERS.DAT): damaged record at byte " +
                    (length < 390 ? "0" : "390") + " (error 100)\n");
      EXPECT_TRUE(IsRunErrorLine(r.out, 100)) << r.out;
      EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), "old bulletin");
      EXPECT_FALSE(inst.dir.Exists("TOPCALL.ANS"));
    }
    std::filesystem::remove(inst.dir.File("TOPCALL.ANS"));
    EXPECT_EQ(Listing(inst.dir.path()), "DATA SYS TOPCALL.ASC TPL ZARN_TOP.CFG ");
  }
}

// The names of the users that the writer below puts in USERS.DAT.
std::string WriterName(int i) { return "User" + std::to_string(i); }

// A bulletin of the template "|U1|N1\r\n" ... "|U10|N10\r\n" between "H"
// and "F": ten places, each a name the file can hold (or the placeholder)
// and a count.
bool WellFormed(const std::string& bulletin) {
  static const std::regex form(
      "H((User[0-9]+ *|<Not Available> *)[0-9 ]{6}\r\n){10}F");
  if (!std::regex_match(bulletin, form)) return false;
  for (std::size_t at = 1; at + 38 <= bulletin.size(); at += 38)
    if (bulletin.substr(at + 36, 2) != "\r\n") return false;
  return true;
}

TEST(FaultsUserFile, ChangedByAnotherProcessWhileTheListsAreBuilt) {
  // While the program builds all four lists again and again, another
  // writer appends records (whole, or in two pieces), cuts the file back
  // to whole records or into a record, and empties it.  Each run must end
  // either in order, with four well-formed pairs of bulletins, or with 100
  // for a record cut short; nothing else, and never a crash.
  ListsInstallation inst;
  std::string mid;
  for (int p = 1; p <= 10; ++p) mid += "|U" + std::to_string(p % 10) + "|N" + std::to_string(p % 10) + "\r\n";
  for (const char* key : {"CALL", "POST", "UL", "DL"}) inst.WriteTemplates(key, "H", mid, "F");
  std::vector<FixtureUser> users;
  for (int i = 0; i < 3000; ++i)
    users.push_back({.name = WriterName(i), .calls = i % 97, .posts = i % 89,
                     .uploads = i % 83, .downloads = static_cast<std::int16_t>(i % 79)});
  inst.WriteUsers(users);
  const std::string path = inst.dir.File("DATA/USERS.DAT");

  std::atomic<bool> stop{false};
  std::thread writer([&] {
    std::mt19937 random(5);
    int next = 3000;
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    if (fd < 0) return;
    while (!stop) {
      std::string rec = UserBytes({.name = WriterName(next % 100000), .calls = next % 101});
      ++next;
      switch (random() % 8) {
        case 0: {  // a record in two writes
          ssize_t a = ::write(fd, rec.data(), 100);
          std::this_thread::yield();
          ssize_t b = ::write(fd, rec.data() + 100, rec.size() - 100);
          (void)a, (void)b;
          break;
        }
        case 1: {  // back to a whole number of records
          off_t size = ::lseek(fd, 0, SEEK_END);
          if (size > 390 * 500) (void)::ftruncate(fd, (size / 390 - 200) * 390);
          break;
        }
        case 2: {  // into the middle of a record
          off_t size = ::lseek(fd, 0, SEEK_END);
          if (size > 390 * 500) (void)::ftruncate(fd, size - 390 * 100 - 17);
          break;
        }
        case 3:
          if (random() % 50 == 0) (void)::ftruncate(fd, 0);
          break;
        default: {
          ssize_t n = ::write(fd, rec.data(), rec.size());
          (void)n;
        }
      }
    }
    ::close(fd);
  });

  int orderly = 0, cut = 0;
  for (int run = 0; run < 25; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    for (const char* f : {"TOPCALL", "TOPPOST", "TOPUL", "TOPDL"})
      for (const char* ext : {".ASC", ".ANS"}) std::filesystem::remove(inst.dir.File(std::string(f) + ext));
    ProgramResult r = RunZarnTop(inst.dir.path(), {"-ALL"});
    ASSERT_TRUE(r.status == 0 || r.status == 100) << r.status << " " << r.out << r.err;
    if (r.status == 100) {
      ++cut;
      EXPECT_TRUE(IsRunErrorLine(r.out, 100)) << r.out;
    } else {
      ++orderly;
      EXPECT_EQ(r.out, "");
      for (const char* f : {"TOPCALL", "TOPPOST", "TOPUL", "TOPDL"}) {
        std::string asc = inst.dir.Read(std::string(f) + ".ASC");
        EXPECT_TRUE(WellFormed(asc)) << f << ":\n" << asc;
        EXPECT_EQ(inst.dir.Read(std::string(f) + ".ANS"), asc) << f;
      }
    }
    // No temporary bulletin is left beside the finished ones.
    for (const auto& e : std::filesystem::directory_iterator(inst.dir.path()))
      EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
  }
  stop = true;
  writer.join();
  std::cout << "[          ] " << orderly << " orderly runs, " << cut << " ended by a cut record\n";
}

}  // namespace

namespace {

TEST(FaultsUserFile, ATerminalAsUsersDatIsReadInOrder) {
  // A terminal cannot be read at offsets: the scan reads it in order, as
  // one plain reading does, and ends as that reading ends.  The terminal
  // is hung up once the 960 records have been taken; a reader waiting on
  // it then gets an input/output error (161), one that comes back for more
  // afterwards finds the end (all 960 ranked).  Never the general failure
  // of a positioned read (162).
  PseudoTerminal terminal(/*raw=*/true);
  if (!terminal.ok()) GTEST_SKIP() << "needs a pseudo-terminal (/dev/ptmx)";
  ListsInstallation inst;
  inst.WriteTemplates("CALL", "h", "|U1|N1", "f");
  inst.dir.Write("TOPCALL.ASC", "old asc");
  inst.dir.Write("TOPCALL.ANS", "old ans");
  std::vector<FixtureUser> users;
  for (int i = 0; i < 960; ++i) users.push_back({.name = WriterName(i), .calls = i % 500});
  std::filesystem::remove(inst.dir.File("DATA/USERS.DAT"));
  ASSERT_EQ(::symlink(terminal.device().c_str(), inst.dir.File("DATA/USERS.DAT").c_str()), 0);
  BbsFilesKept kept({inst.dir.File("SYS/QUORVA.DAT"), inst.dir.File("ZARN_TOP.CFG")});
  RunningZarnTop run(inst.dir.path(), {"-TOPCALL"});
  // A run that stops reading early leaves the rest of the records unfed.
  const bool fed = terminal.Feed(UsersBytes(users)) && terminal.WaitUntilTaken(10000);
  if (fed) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  terminal.HangUp();
  ProgramResult r = run.Finish(10000);
  kept.Check("terminal as USERS.DAT");
  EXPECT_TRUE(fed) << r.status << " " << r.err;
  if (r.status == 161) {
    EXPECT_TRUE(IsRunErrorLine(r.out, 161)) << r.out;
    EXPECT_EQ(AfterBanner(r.err), std::string(kCallersLine) + "zarn_top: cannot read DATA\\USERS.DAT (" +
                                      inst.dir.File("DATA/USERS.DAT") +
                                      "): read fault (error 161)\n");
    EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), "old asc");
    EXPECT_EQ(inst.dir.Read("TOPCALL.ANS"), "old ans");
  } else {
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), "h" + Pad30(WriterName(499)) + "499   f");
  }
  EXPECT_EQ(Listing(inst.dir.path()), "DATA SYS TOPCALL.ANS TOPCALL.ASC TPL ZARN_TOP.CFG ");
}

}  // namespace
