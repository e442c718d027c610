// Shared pieces of the fault tests: the BBS's own files checked untouched
// after every run, the run directory's file listing, and a small full disk
// (root only).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lists_fixture.h"

// QUORVA.DAT and USERS.DAT are the BBS's: no run may write them.  Their
// modification times are first set back to a fixed old moment, so that a
// write within the same second still shows.
class BbsFilesKept {
 public:
  explicit BbsFilesKept(std::vector<std::string> paths) : paths_(std::move(paths)) {
    for (const std::string& p : paths_) {
      const timespec old[2] = {{1000000000, 123456789}, {1000000000, 123456789}};
      ::utimensat(AT_FDCWD, p.c_str(), old, AT_SYMLINK_NOFOLLOW);
      stamps_.push_back(Stamp(p));
    }
  }
  // Checks the files against the stamps taken at the start.
  void Check(const std::string& what) const {
    for (std::size_t i = 0; i < paths_.size(); ++i)
      EXPECT_EQ(Stamp(paths_[i]), stamps_[i]) << what << ": " << paths_[i] << " changed";
  }

 private:
  static std::string Stamp(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return "missing";
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      char buf[65536];
      std::size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
      std::fclose(f);
    }
    return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) +
           " " + std::to_string(bytes.size()) + " " + std::to_string(std::hash<std::string>{}(bytes));
  }
  std::vector<std::string> paths_;
  std::vector<std::string> stamps_;
};

// Runs the program on the installation and checks its QUORVA.DAT and
// USERS.DAT (at their fixture places) afterwards.
inline ProgramResult RunKeepingBbsFiles(ListsInstallation& inst,
                                        const std::vector<std::string>& args,
                                        const std::string& input = "",
                                        const std::vector<std::string>& extra_bbs_files = {}) {
  std::vector<std::string> files = {inst.dir.File("SYS/QUORVA.DAT"), inst.dir.File("DATA/USERS.DAT")};
  for (const std::string& f : extra_bbs_files) files.push_back(inst.dir.File(f));
  BbsFilesKept kept(files);
  ProgramResult r = RunZarnTop(inst.dir.path(), args, input);
  std::string what;
  for (const std::string& a : args) what += a + " ";
  kept.Check(what);
  return r;
}

// The names in a folder (files and folders, hidden ones too), sorted and
// joined with blanks, so a stray temporary file shows.
inline std::string Listing(const std::string& dir) {
  std::string out;
  for (const std::string& n : DirectoryEntries(dir)) out += n + " ";
  return out;
}

// A tmpfs of 64 KiB mounted on a folder for the life of the object; ok()
// false when it cannot be mounted (not root, no mount permission).
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& path) : path_(path) {
    std::filesystem::create_directories(path_);
    ok_ = RunningAsRoot() &&
          Shell("mount -t tmpfs -o size=64k zarn_faults '" + path_ + "' 2>/dev/null") == 0;
  }
  ~SmallDisk() {
    if (ok_) Shell("umount -l '" + path_ + "' 2>/dev/null");
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool ok() const { return ok_; }
  // Fills what is left of the disk with the file "fill".
  void Fill() const { Shell("dd if=/dev/zero of='" + path_ + "/fill' bs=1k 2>/dev/null; sync"); }

 private:
  std::string path_;
  bool ok_ = false;
};

// Built with AddressSanitizer (and, in CI, UndefinedBehaviorSanitizer),
// whose run-time needs more memory and more open files than some tests of
// the host's limits leave the program.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizerBuild = true;
#else
inline constexpr bool kSanitizerBuild = false;
#endif
#else
inline constexpr bool kSanitizerBuild = false;
#endif
