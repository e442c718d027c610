// The fixture of tests that work in a fresh temporary folder: the working
// directory while the test runs, removed with everything in it after.
#pragma once

#include <gtest/gtest.h>

#include "support/temp_dir.h"

class InTempDirTest : public ::testing::Test {
 protected:
  TempDir dir_;
  ScopedChdir cd_{dir_.path()};
};
