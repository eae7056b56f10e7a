// The Manager on a real X screen with a window manager, which places and frames its
// windows: the kind chooser that opens at start-up is centred over the main window and
// on the screen. Skipped where Xvfb, openbox or xdotool is missing.
#include <gtest/gtest.h>

#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/PrivateDisplay.h"
#include "tests/support/RunTool.h"

namespace {

using fenwix::test::RunTool;
using fenwix::test::ToolOptions;

// A program that runs on display until it ends or is stopped; stopped when this ends.
class OnDisplay {
 public:
  OnDisplay(std::vector<std::string> argv, const std::string& display) {
    const ToolOptions options =
        ToolOptions().Env("DISPLAY", display).Env("QT_QPA_PLATFORM", "xcb").TimeoutMs(120000).Started([this](int pid) {
          pid_ = pid;
        });
    thread_ = std::thread([argv = std::move(argv), options] { RunTool(argv, options); });
  }
  OnDisplay(const OnDisplay&) = delete;
  OnDisplay& operator=(const OnDisplay&) = delete;
  ~OnDisplay() {
    for (int i = 0; i < 100 && pid_ == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (pid_ > 0) kill(pid_, SIGTERM);
    thread_.join();
  }

 private:
  std::atomic<int> pid_{0};
  std::thread thread_;
};

// The client area of the visible window named name, as xdotool reports it; null when
// none shows within a few seconds.
QRect WindowNamed(const std::string& display, const std::string& name) {
  const ToolOptions options = ToolOptions().Env("DISPLAY", display).TimeoutMs(20000);
  for (int i = 0; i < 50; ++i) {
    const auto r =
        RunTool({"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$", "getwindowgeometry"}, options);
    const QRegularExpression geometry(QStringLiteral("Position: (-?\\d+),(-?\\d+).*Geometry: (\\d+)x(\\d+)"),
                                      QRegularExpression::DotMatchesEverythingOption);
    const auto m = geometry.match(QString::fromStdString(r.out));
    if (r.code == 0 && m.hasMatch())
      return QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return {};
}

TEST(DesktopDialogPlacement, TheKindChooserOpensCentredOverTheMainWindow) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << tool << " is missing";
  // A display of its own, so that the Manager lands on this test's screen.
  const std::string display = fenwix::test::FreeDisplay();
  OnDisplay server({"Xvfb", display, "-screen", "0", "1280x900x24", "-nolisten", "tcp"}, display);
  ASSERT_TRUE(fenwix::test::DisplayAnswers(display)) << "Xvfb did not start on " << display;
  OnDisplay windowManager({"openbox"}, display);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  // A fresh home: no project, so the chooser opens as the window is first activated.
  OnDisplay manager({FENWIX_MANAGER}, display);
  const QRect chooser = WindowNamed(display, "Create a new project");
  const QRect main = WindowNamed(display, "Fenwix Manager");
  ASSERT_FALSE(chooser.isNull()) << "the kind chooser did not show";
  ASSERT_FALSE(main.isNull());
  const QRect screen(0, 0, 1280, 900);
  EXPECT_TRUE(screen.contains(main)) << main.x() << "," << main.y();
  EXPECT_TRUE(screen.contains(chooser)) << chooser.x() << "," << chooser.y();
  // Within a title bar's height: the two frames need not be alike.
  const QPoint off = chooser.center() - main.center();
  EXPECT_LE(std::abs(off.x()), 24) << "chooser at " << chooser.x() << "," << chooser.y() << ", window at " << main.x()
                                   << "," << main.y();
  EXPECT_LE(std::abs(off.y()), 24) << "chooser at " << chooser.x() << "," << chooser.y() << ", window at " << main.x()
                                   << "," << main.y();
}

}  // namespace
