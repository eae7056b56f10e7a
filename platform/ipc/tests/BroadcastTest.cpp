#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/ipc/HiddenWindow.h"
#include "platform/ipc/NamedEvent.h"
#include "platform/ipc/RuntimeFolder.h"
#include "platform/ipc/tests/IpcTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

using namespace fenwix::platform;
using fenwix::platform::test::RunEventsUntil;
using fenwix::test::StartChild;
namespace fs = std::filesystem;

namespace {

struct Received {
  uint32_t msg;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Received&) const = default;
};

std::vector<fs::path> SocketFiles() {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(RuntimeFolderPath(RuntimePart::Broadcast)))
    if (e.path().extension() == ".sock") out.push_back(e.path());
  return out;
}

// A datagram socket bound at path (relative to the current folder when long paths bite).
int BindAt(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0) << path;
  return fd;
}

void SendRaw(const fs::path& to, const std::string& bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, to.c_str(), sizeof addr.sun_path - 1);
  ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  ::close(fd);
}

}  // namespace

// args: message names; broadcasts each in order with wParam 1, 2, ... and lParam -3.
FENWIX_CHILD_ROLE(broadcast) {
  WPARAM w = 0;
  for (const auto& name : args) {
    const uint32_t msg = RegisterWindowMessage(QString::fromStdString(name));
    if (!PostMessage(HWND_BROADCAST, msg, ++w, -3)) return 1;
  }
  return 0;
}

// args: ready event, message name, expected lParam. Listens with an event loop and
// ends with 1 on the message from another module handle (the pid), as the drive
// layer does on "Korvane_MustQuit"; 2 when nothing came.
FENWIX_CHILD_ROLE(listen) {
  const uint32_t quit = RegisterWindowMessage(QString::fromStdString(args.at(1)));
  const LPARAM expected = std::stoll(args.at(2));
  HiddenWindow window([&](uint32_t msg, WPARAM w, LPARAM l) {
    if (msg == quit && w != static_cast<WPARAM>(getpid())) QCoreApplication::exit(l == expected ? 1 : 3);
  });
  auto ready = NamedEvent::Open(QString::fromStdString(args.at(0)));
  if (!ready || !window.ReceivesBroadcasts()) return 10;
  QTimer::singleShot(20000, [] { QCoreApplication::exit(2); });
  // Our own broadcast comes back to us first and is ignored by module handle.
  PostMessage(HWND_BROADCAST, quit, static_cast<WPARAM>(getpid()), expected);
  ready->Set();
  return QCoreApplication::exec();
}

TEST(Broadcast, OtherProcessReachesOurWindowWithRegisteredNamesOnly) {
  const uint32_t changed = RegisterWindowMessage("FxCD_SETTINGS_HAS_CHANGED");
  const uint32_t quit = RegisterWindowMessage("Korvane_MustQuit");
  std::vector<Received> got;
  HiddenWindow window([&](uint32_t msg, WPARAM w, LPARAM l) { got.push_back({msg, w, l}); });
  ASSERT_TRUE(window.ReceivesBroadcasts());
  // The first name is unknown here and is not delivered; the rest keep their order.
  auto child = StartChild("broadcast", {"NotRegisteredHere", "fxcd_settings_has_changed", "Korvane_MustQuit"});
  EXPECT_EQ(child.Wait(), 0);
  ASSERT_TRUE(RunEventsUntil([&] { return got.size() >= 2; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(got, (std::vector<Received>{{changed, 2, -3}, {quit, 3, -3}}));
}

TEST(Broadcast, ListeningChildEndsOnQuitMessageFromUs) {
  auto ready = NamedEvent::Create("listen_ready", true, false);
  auto child = StartChild("listen", {"listen_ready", "Korvane_MustQuit", "42"});
  ASSERT_EQ(ready->Wait(20000), WaitResult::Signaled);
  const uint32_t quit = RegisterWindowMessage("Korvane_MustQuit");
  ASSERT_TRUE(PostMessage(HWND_BROADCAST, quit, static_cast<WPARAM>(getpid()), 42));
  EXPECT_EQ(child.Wait(), 1);
}

TEST(Broadcast, StaleSocketsAreRemovedAndStrangersIgnored) {
  const fs::path folder = RuntimeFolderPath(RuntimePart::Broadcast);
  const uint32_t msg = RegisterWindowMessage("FxCD_SETTINGS_HAS_CHANGED");
  std::vector<Received> got;
  HiddenWindow window([&](uint32_t m, WPARAM w, LPARAM l) { got.push_back({m, w, l}); });

  // A socket whose process is gone: bound once, nobody reads it any more.
  const fs::path old = fs::current_path();
  fs::current_path(folder);
  ::close(BindAt("999999-1-dead.sock"));
  fs::current_path(old);
  fenwix::test::WriteFile(folder / "plain.sock", "not a socket");

  // Malformed datagrams straight into the window's socket are dropped.
  for (const fs::path& s : SocketFiles()) {
    if (s.filename() == "plain.sock" || s.filename() == "999999-1-dead.sock") continue;
    SendRaw(s, "junk");
    SendRaw(s, std::string("FXB1") + std::string(18, '\0'));           // empty name
    SendRaw(s, std::string("FXB1") + std::string(16, '\0') + "\x05");  // short header
    std::string lying = std::string("FXB1") + std::string(16, '\0') + std::string("\xff\x00", 2) + "abc";
    SendRaw(s, lying);  // claims 255 name bytes, holds 3
  }
  ASSERT_TRUE(PostMessage(HWND_BROADCAST, msg, 5, 6));
  ASSERT_TRUE(RunEventsUntil([&] { return !got.empty(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(got, (std::vector<Received>{{msg, 5, 6}}));
  EXPECT_FALSE(fs::exists(folder / "999999-1-dead.sock"));
  EXPECT_TRUE(fs::exists(folder / "plain.sock"));
}

TEST(Broadcast, WindowRemovesItsSocketWhenDestroyed) {
  const size_t before = SocketFiles().size();
  {
    HiddenWindow window([](uint32_t, WPARAM, LPARAM) {});
    EXPECT_EQ(SocketFiles().size(), before + 1);
  }
  EXPECT_EQ(SocketFiles().size(), before);
}
