// A bulletin held open by a reader with each share mode the BBS may use:
// the create and the replace wait for the read to end, and give up after
// the bound with the bulletin kept.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "files/dos_file.h"
#include "files/in_use_retry_win32.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

struct ShareMode {
  const char* name;
  DWORD share;
};

// Sharing reading only stops the create; sharing writing too stops the
// replace, and so does sharing deletion as well but on the newest
// Windows.
constexpr ShareMode kShareModes[] = {
    {"read", FILE_SHARE_READ},
    {"read+write", FILE_SHARE_READ | FILE_SHARE_WRITE},
    {"read+write+delete", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
};

class BulletinInUse : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) {
    std::string path = dir_.path() + "\\" + name;
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    return path;
  }
  HANDLE Hold(const std::string& name, DWORD share) {
    return CreateFileA(Path(name).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0,
                       nullptr);
  }
  // The whole output path, with the real bound.
  int Replace(const std::string& name, const std::string& bytes) {
    OutputFile out;
    if (int code = CreateOutput(Path(name), out)) return code;
    if (int code = WriteOutput(out, bytes.data(), bytes.size())) return code;
    return CommitOutput(out);
  }
  TempDir dir_;
};

TEST_F(BulletinInUse, ReplacedOnceTheReaderCloses) {
  for (const ShareMode& mode : kShareModes) {
    SCOPED_TRACE(mode.name);
    dir_.Write("TOPCALL.ASC", "old");
    HANDLE reader = Hold("TOPCALL.ASC", mode.share);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    std::thread release([reader] {
      std::this_thread::sleep_for(std::chrono::milliseconds(800));
      CloseHandle(reader);
    });
    EXPECT_EQ(Replace("TOPCALL.ASC", "new\r\n"), 0);
    release.join();
    EXPECT_EQ(dir_.Read("TOPCALL.ASC"), "new\r\n");
  }
}

// With a short bound: the step fails with the reader's error once the
// bound has been waited, and the old bulletin is whole.
TEST_F(BulletinInUse, RefusedAfterTheBoundAndKept) {
  dir_.Write("TOPCALL.ASC", "old");
  dir_.Write("NEW.TMP", "new");
  for (const ShareMode& mode : kShareModes) {
    SCOPED_TRACE(mode.name);
    HANDLE reader = Hold("TOPCALL.ASC", mode.share);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    HANDLE writer = INVALID_HANDLE_VALUE;
    auto open_for_writing = [&] {
      writer = CreateFileA(Path("TOPCALL.ASC").c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
      return writer != INVALID_HANDLE_VALUE;
    };
    auto move_over = [&] {
      return MoveFileExA(Path("NEW.TMP").c_str(), Path("TOPCALL.ASC").c_str(),
                         MOVEFILE_REPLACE_EXISTING) != 0;
    };
    const Clock::time_point start = Clock::now();
    const bool opened = RetryWhileInUse(open_for_writing, 400, false);
    if (mode.share == FILE_SHARE_READ) {
      EXPECT_FALSE(opened);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
      EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(400));
    } else {
      EXPECT_TRUE(opened);
      EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(400));
      CloseHandle(writer);
      const Clock::time_point moving = Clock::now();
      const bool moved = RetryWhileInUse(move_over, 400, true);
      if (moved) {
        // Only a reader that shares deletion may lose its file to a
        // rename (Windows 10's newer file systems allow it).
        EXPECT_TRUE(mode.share & FILE_SHARE_DELETE);
        dir_.Write("TOPCALL.ASC", "old");
        dir_.Write("NEW.TMP", "new");
      } else {
        const DWORD err = GetLastError();
        EXPECT_TRUE(err == ERROR_SHARING_VIOLATION || err == ERROR_ACCESS_DENIED) << err;
        EXPECT_GE(Clock::now() - moving, std::chrono::milliseconds(400));
      }
    }
    CloseHandle(reader);
    EXPECT_EQ(dir_.Read("TOPCALL.ASC"), "old");
  }
}

// Any other error fails at once: a missing folder is no reader.
TEST_F(BulletinInUse, OtherErrorsAreNotRetried) {
  const Clock::time_point start = Clock::now();
  EXPECT_FALSE(RetryWhileInUse(
      [&] {
        return CreateFileA(Path("NODIR\\X.ASC").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           0, nullptr) != INVALID_HANDLE_VALUE;
      },
      kInUseWaitMs, true));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
