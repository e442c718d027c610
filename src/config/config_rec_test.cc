/*
 * Checks the first-run defaults, the separator rule, and loading and saving against real files.
 * The file name is relative, so the file tests make a temporary directory and change into it
 * before they touch the record; being declared second, the directory change is also the first to
 * be undone. Fatal outcomes run in a child process through EXPECT_EXIT, which compares the exit
 * code.
 */
#include "config/config_rec.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

#include "files/dos_file.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace {

std::string Cwd() { return std::filesystem::current_path().string(); }

TEST(DefaultConfig, FirstRunValues) {
  TempDir dir;
  ScopedChdir in(dir.path());
  ConfigRec config{};
  DefaultConfig(config);
  EXPECT_EQ(config.SysPath.View(), "C:\\QUORVA\\");
  EXPECT_EQ(config.TemplatePath.View(), Cwd() + HostSeparator());
  EXPECT_EQ(config.OutCallers.View(), "TOPCALL");
  EXPECT_EQ(config.OutPosters.View(), "TOPPOST");
  EXPECT_EQ(config.OutUploaders.View(), "TOPUL");
  EXPECT_EQ(config.OutDownloaders.View(), "TOPDL");
  // The bar settings are seven consecutive bytes, offsets 306 to 312, so one pointer walks them in
  // declaration order.
  const std::uint8_t* bar = &config.BarHiChar;
  const std::uint8_t want[7] = {178, 9, 1, 176, 8, 0, 20};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(bar[i], want[i]) << "bar byte " << i;
  // Bytes beyond the texts are zero in a fresh record.
  EXPECT_EQ(config.OutCallers.chars[7], 0);
}

TEST(DefaultConfig, TemplatePathLengthRules) {
  TempDir dir;
  // Directories whose reported forms have 49, 50 and 60 characters.
  for (std::size_t length : {49u, 50u, 60u}) {
    // The host's own separators throughout, as the current directory is
    // reported (a Windows temporary folder may come with "/").
    std::string path =
        std::filesystem::path(dir.path()).make_preferred().string() + HostSeparator();
    // One more directory name fills the path up to the wanted length. The path so far must be
    // shorter than that, as the subtraction is unsigned.
    path += std::string(length - path.size(), 'd');
    std::filesystem::create_directories(path);
    ScopedChdir in(path);
    ConfigRec config{};
    DefaultConfig(config);
    // 49 characters plus the separator make 50 and are kept; at 50 and 60 the appended separator
    // is cut off again.
    if (length == 49)
      EXPECT_EQ(config.TemplatePath.View(), path + HostSeparator());
    else
      EXPECT_EQ(config.TemplatePath.View(), path.substr(0, 50));
  }
  // The root ("/", or a drive's "C:\") has its separator already.
  const std::string root_dir = std::filesystem::current_path().root_path().string();
  ScopedChdir root(root_dir);
  EXPECT_EQ(CurrentDirectory(), root_dir);
  ConfigRec config{};
  DefaultConfig(config);
  // An append without the EndsInSeparator test would give two separators here.
  EXPECT_EQ(config.TemplatePath.View(), root_dir);
}

TEST(EndsInSeparator, BackslashOrSlashLast) {
  // Separators elsewhere in the text do not count, and the empty text must be answered without
  // looking at a last character.
  for (auto [dir, ends] : {std::pair{"C:\\TOP\\", true}, {"/srv/bbs/", true},
                           {"C:\\TOP", false}, {"\\TOP\\X", false}, {"", false}})
    EXPECT_EQ(EndsInSeparator(dir), ends) << dir;
}

TEST(LoadConfig, MissingFileReturnsFalseAndLeavesRecord) {
  TempDir dir;
  ScopedChdir in(dir.path());
  ConfigRec config{};
  // 99 is neither the default 20 nor the zero of a fresh record, so a change by LoadConfig would
  // show.
  config.BarLength = 99;
  EXPECT_FALSE(LoadConfig(config));
  EXPECT_EQ(config.BarLength, 99);
}

TEST(LoadConfig, ReadsFirstRecordAsStored) {
  TempDir dir;
  ScopedChdir in(dir.path());
  ConfigRec stored = FixtureConfig("c:\\bbs", "TPL\\");
  stored.BarHiFore = 200;  // out of the screen's range: loaded as stored
  std::string bytes = ConfigBytes(stored) + std::string(87, 'x');  // 400 bytes
  // Offset 51 is the length byte of TemplatePath, behind the 1 + 50 bytes of SysPath; its
  // characters start at 52.
  bytes[51 + 0] = static_cast<char>(255);  // damaged length byte
  dir.Write("ZARN_TOP.CFG", bytes);
  ConfigRec config{};
  ASSERT_TRUE(LoadConfig(config));
  EXPECT_EQ(config.SysPath.View(), "c:\\bbs");
  EXPECT_EQ(config.BarHiFore, 200);
  // A length byte above 50 never takes bytes from outside the field.
  EXPECT_EQ(config.TemplatePath.View().size(), 50u);
  EXPECT_EQ(config.TemplatePath.View().substr(0, 4), "TPL\\");
}

TEST(LoadConfigDeath, ShortFileIsFatalWith100) {
  // An empty file counts as damaged, not as a first run; 312 is one byte short of a record.
  for (std::size_t size : {0u, 312u}) {
    TempDir dir;
    ScopedChdir in(dir.path());
    dir.Write("ZARN_TOP.CFG", std::string(size, '\0'));
    ConfigRec config{};
    EXPECT_EXIT(LoadConfig(config), testing::ExitedWithCode(100), "") << size;
  }
}

TEST(SaveConfig, WritesExactly313BytesKeepingFieldTails) {
  TempDir dir;
  ScopedChdir in(dir.path());
  dir.Write("ZARN_TOP.CFG", ConfigBytes(FixtureConfig("C:\\LONGER\\PATH\\", "T\\")) +
                                std::string(87, 'x'));
  ConfigRec config{};
  ASSERT_TRUE(LoadConfig(config));
  config.SysPath.Assign("D:\\");
  SaveConfig(config);
  std::string saved = dir.Read("ZARN_TOP.CFG");
  ASSERT_EQ(saved.size(), 313u);
  // Sixteen bytes are the length byte and the 15 characters of the old path. Assign replaced the
  // length and the first three characters; the rest came from the loaded file.
  EXPECT_EQ(saved.substr(0, 16), "\x03" "D:\\LONGER\\PATH\\");
  EXPECT_EQ(saved, ConfigBytes(config));
}

TEST(SaveConfig, ImmutableFileRefusedWith5AndKept) {
  // Root passes ordinary permission bits, so the immutable attribute is needed to make the file
  // refuse replacement.
  if (!RunningAsRoot()) GTEST_SKIP() << "chattr +i needs root";
  TempDir dir;
  ScopedChdir in(dir.path());
  const std::string old = ConfigBytes(FixtureConfig("OLD\\", "OLD\\"));
  dir.Write("ZARN_TOP.CFG", old);
  if (Shell("chattr +i '" + dir.File("ZARN_TOP.CFG") + "' 2>/dev/null") != 0)
    GTEST_SKIP() << "this file system does not support chattr +i";
  ConfigRec config = FixtureConfig("NEW\\", "NEW\\");
  EXPECT_EXIT(SaveConfig(config), testing::ExitedWithCode(5), "");
  // An immutable file cannot be deleted, so the attribute has to go before the temporary directory
  // is cleared away.
  Shell("chattr -i '" + dir.File("ZARN_TOP.CFG") + "'");
  EXPECT_EQ(dir.Read("ZARN_TOP.CFG"), old);
}

}  // namespace
