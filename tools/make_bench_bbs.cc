// Writes a generated installation of any size for bench/run_bench.sh:
//
//   make_bench_bbs DIR USERS EXCLUDE_NAMES        the whole installation
//   make_bench_bbs --exclude DIR USERS EXCLUDE_NAMES
//                                                 only EXCLUDE.DAT, for the
//                                                 USERS.DAT already there
//
// The same arguments give the same bytes on every run.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "testkit/generated_installation.h"

int main(int argc, char** argv) {
  bool exclude_only = argc > 1 && std::strcmp(argv[1], "--exclude") == 0;
  int first = exclude_only ? 2 : 1;
  if (argc - first != 3) {
    std::cerr << "usage: make_bench_bbs [--exclude] DIR USERS EXCLUDE_NAMES\n";
    return 2;
  }
  testkit::InstallationOptions options;
  const std::filesystem::path root = argv[first];
  options.users = std::atoll(argv[first + 1]);
  options.exclude_names = std::atoi(argv[first + 2]);
  try {
    if (exclude_only)
      testkit::WriteFileBytes(root / "EXCLUDE.DAT", testkit::ExcludeBytes(options));
    else
      testkit::WriteInstallation(root, options);
  } catch (const std::exception& e) {
    std::cerr << "make_bench_bbs: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
