// Tarvex's window on a real X screen with a window manager, which frames it: the place
// it is saved at is the place it comes back to, run after run. Skipped where Xvfb,
// openbox or xdotool is missing.
#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QString>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/Registry.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/RunTool.h"

namespace {

// The display the children use, set by the test before it starts them.
std::string g_display;

int Exec(const std::vector<std::string>& argv) {
  setenv("DISPLAY", g_display.c_str(), 1);
  unsetenv("QT_QPA_PLATFORM");
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  return 127;
}

FENWIX_CHILD_ROLE(desktop_program) {
  g_display = args.at(0);
  return Exec(std::vector<std::string>(args.begin() + 1, args.end()));
}

fenwix::test::ToolResult OnDisplay(const std::vector<std::string>& argv) {
  return fenwix::test::RunTool(argv, fenwix::test::ToolOptions().Env("DISPLAY", g_display).TimeoutMs(30000));
}

// Ended and not yet reaped: a zombie.
bool Ended(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  return close == std::string::npos || line.compare(close + 2, 1, "Z") == 0;
}

std::vector<int> SavedPlace() {
  fenwix::platform::Registry reg(fenwix::platform::HKEY_CURRENT_USER);
  if (!reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"))) return {};
  return {reg.ReadInteger(QStringLiteral("WinX")), reg.ReadInteger(QStringLiteral("WinY"))};
}

TEST(DesktopPlacement, TheSavedPlaceIsWhereTheWindowComesBack) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << tool << " is missing";
  // A display of its own, so that the runs land on this test's screen.
  g_display = fenwix::test::FreeDisplay();
  auto server = fenwix::test::StartChild(
      "desktop_program", {g_display, "Xvfb", g_display, "-screen", "0", "1280x900x24", "-nolisten", "tcp"});
  ASSERT_TRUE(fenwix::test::DisplayAnswers(g_display)) << "Xvfb did not start on " << g_display;
  auto manager = fenwix::test::StartChild("desktop_program", {g_display, "openbox"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  std::vector<std::vector<int>> saved;
  for (int run = 0; run < 3; ++run) {
    auto tarvex = fenwix::test::StartChild("desktop_program", {g_display, FENWIX_TARVEX});
    // Without a list Tarvex asks for a folder; Escape ends the run, and the window
    // saves its place as it closes. The key is sent again until the dialog takes it.
    bool ended = false;
    for (int i = 0; i < 60 && !ended; ++i) {
      OnDisplay({"xdotool", "search", "--onlyvisible", "--name", "Folder selection", "windowactivate", "--sync", "key",
                 "Escape"});
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      ended = Ended(tarvex.pid());
    }
    EXPECT_TRUE(ended) << "run " << run << " did not end";
    if (!ended) tarvex.Kill();
    tarvex.Wait();
    saved.push_back(SavedPlace());
  }
  manager.Kill();
  server.Kill();
  ASSERT_EQ(saved.size(), 3u);
  ASSERT_EQ(saved[0].size(), 2u);
  EXPECT_EQ(saved[1], saved[0]) << "WinY " << saved[0][1] << " then " << saved[1][1];
  EXPECT_EQ(saved[2], saved[0]) << "WinY " << saved[0][1] << " then " << saved[2][1];
}

}  // namespace
