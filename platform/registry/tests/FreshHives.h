#pragma once
// Gives each test its own hives and clears the drive variables, so tests that run
// in one process (the binary started by hand) do not see each other's values.

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/TestEnvironment.h"

namespace fenwix::test {

class FreshHives : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("FENWIX_HOME", MakeTempDir("home").c_str(), 1);
    setenv("FENWIX_MACHINE", MakeTempDir("machine").c_str(), 1);
    unsetenv("FENWIX_VIRTUAL_DRIVES");
    unsetenv("FENWIX_SYSFS_ROOT");
  }
};

}  // namespace fenwix::test
