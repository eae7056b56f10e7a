#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

int main(int argc, char** argv) {
  fenwix::test::SetUpEnvironment();
  int code = 0;
  if (fenwix::test::RunChildRoleIfAsked(argc, argv, code)) return code;
  ::testing::InitGoogleTest(&argc, argv);
  code = RUN_ALL_TESTS();
  fenwix::test::TearDownEnvironment();
  return code;
}
