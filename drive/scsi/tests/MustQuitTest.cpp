// "Korvane_MustQuit" from another program of this user ends a program with a drive list.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include <filesystem>
#include <thread>

#include "drive/scsi/AspiConnector.h"
#include "platform/ipc/WindowMessages.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

namespace {

FENWIX_CHILD_ROLE(drive_list_listening) {
  char name[] = "child";
  char* argv[] = {name, nullptr};
  int argc = 1;
  QCoreApplication app(argc, argv);
  TAspi aspi;
  fenwix::test::WriteFile(args.at(0), "ready");
  // Bounded: a child that was never told to quit ends with 0 after a generous time.
  QTimer::singleShot(60000, &app, &QCoreApplication::quit);
  app.exec();
  return 0;
}

TEST(MustQuit, AnotherProgramsBroadcastEndsTheProgram) {
  const auto ready = (fenwix::test::MakeTempDir("quit") / "ready").string();
  auto child = fenwix::test::StartChild("drive_list_listening", {ready});
  for (int i = 0; i < 2000 && !std::filesystem::exists(ready); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(ready));
  const uint32_t msg = fenwix::platform::RegisterWindowMessage(TAspi::kMustQuitMessage);
  ASSERT_TRUE(
      fenwix::platform::PostMessage(fenwix::platform::HWND_BROADCAST, msg, fenwix::platform::WPARAM(getpid()), 0));
  EXPECT_EQ(child.Wait(), 1);
}

}  // namespace
