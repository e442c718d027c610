// The bundled sample BBS: a copy of examples/sample-bbs runs as the demo
// does and gives the eight bulletins.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSample = fs::path(ZARN_SOURCE_DIR) / "examples" / "sample-bbs";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ListsSample, DemoBuildsEightBulletins) {
  TempDir dir;
  fs::copy(kSample, dir.path(), fs::copy_options::recursive);
  ProgramResult r = RunZarnTop(dir.path(), {"-ALL"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char* base : {"TOPCALL", "TOPPOST", "TOPUL", "TOPDL"}) {
    for (const char* ext : {".ASC", ".ANS"}) {
      const std::string name = std::string(base) + ext;
      const std::string bulletin = dir.Read(name);
      ASSERT_FALSE(bulletin.empty()) << name;
      // Ten ranked users, no placeholders; the flagged and the excluded
      // accounts (by real name, by handle, in other case) never appear.
      EXPECT_EQ(bulletin.find("<Not Available>"), std::string::npos) << name;
      for (const char* hidden :
           {"Guest", "New User", "Marta Zarnecki", "Daniel Okafor", "Test Account",
            "Kurt Deleted"})
        EXPECT_EQ(bulletin.find(hidden), std::string::npos) << name << ": " << hidden;
      EXPECT_NE(bulletin.find("10.  "), std::string::npos) << name;
    }
  }
}

TEST(ListsSample, CommittedFilesMatchTheirGenerator) {
  const fs::path generator = fs::path(ZARN_TOP_BINARY).parent_path() / "make_sample_bbs";
  if (!fs::exists(generator)) GTEST_SKIP() << "make_sample_bbs is not built";
  TempDir dir;
  ASSERT_EQ(Shell("'" + generator.string() + "' '" + dir.path() + "'"), 0);
  std::size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    if (!e.is_regular_file()) continue;
    ++files;
    const fs::path rel = fs::relative(e.path(), dir.path());
    EXPECT_EQ(ReadAll(e.path()), ReadAll(kSample / rel)) << rel << " is stale: regenerate it";
  }
  EXPECT_EQ(files, 28u);
}

}  // namespace
