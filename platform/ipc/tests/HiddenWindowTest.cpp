#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/ipc/HiddenWindow.h"
#include "platform/ipc/tests/IpcTestSupport.h"

using namespace fenwix::platform;
using fenwix::platform::test::RunEventsUntil;

namespace {

struct ReceivedOnThread {
  uint32_t msg;
  WPARAM wParam;
  LPARAM lParam;
  bool onWindowThread;
};

}  // namespace

TEST(HiddenWindow, MessagesPostedFromAnyThreadArriveInOrderOnTheWindowThread) {
  std::vector<ReceivedOnThread> got;
  HiddenWindow window([&](uint32_t msg, WPARAM w, LPARAM l) {
    got.push_back({msg, w, l, QThread::currentThread() == QCoreApplication::instance()->thread()});
  });
  constexpr int kThreads = 4;
  constexpr int kEach = 200;
  std::vector<std::thread> posters;
  posters.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&window, t] {
      for (int i = 0; i < kEach; ++i) EXPECT_TRUE(PostMessage(window.handle(), WM_USER + 135, t, i));
    });
  }
  for (auto& p : posters) p.join();
  ASSERT_TRUE(RunEventsUntil([&] { return got.size() == static_cast<std::size_t>(kThreads) * kEach; }));
  std::vector<LPARAM> next(kThreads, 0);
  for (const ReceivedOnThread& r : got) {
    EXPECT_EQ(r.msg, 1159u);
    EXPECT_TRUE(r.onWindowThread);
    ASSERT_LT(r.wParam, static_cast<WPARAM>(kThreads));
    EXPECT_EQ(r.lParam, next[r.wParam]++);
  }
}

TEST(HiddenWindow, GoneWindowTakesNoMessagesAndDropsItsQueue) {
  int calls = 0;
  auto window = std::make_unique<HiddenWindow>([&](uint32_t, WPARAM, LPARAM) { ++calls; });
  const WindowHandle handle = window->handle();
  EXPECT_NE(handle, 0u);
  EXPECT_NE(handle, HWND_BROADCAST);
  EXPECT_TRUE(PostMessage(handle, WM_USER, 1, 2));
  window.reset();
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(PostMessage(handle, WM_USER, 1, 2));
  EXPECT_FALSE(PostMessage(0, WM_USER, 1, 2));
  // A new window never gets the old handle.
  HiddenWindow other([](uint32_t, WPARAM, LPARAM) {});
  EXPECT_NE(other.handle(), handle);
}

TEST(HiddenWindow, PostingWhileTheWindowIsDestroyedIsSafe) {
  auto window = std::make_unique<HiddenWindow>([](uint32_t, WPARAM, LPARAM) {});
  const WindowHandle handle = window->handle();
  std::atomic<bool> firstPosted{false};
  std::thread poster([&] {
    while (PostMessage(handle, WM_USER, 0, 0)) firstPosted = true;
  });
  while (!firstPosted) std::this_thread::yield();
  window.reset();
  poster.join();
  QCoreApplication::processEvents();
}

TEST(HiddenWindow, HandlerExceptionIsSwallowed) {
  std::vector<WPARAM> got;
  HiddenWindow window([&](uint32_t, WPARAM w, LPARAM) {
    got.push_back(w);
    if (w == 1) throw std::runtime_error("handler fault");
  });
  PostMessage(window.handle(), WM_USER, 1, 0);
  PostMessage(window.handle(), WM_USER, 2, 0);
  ASSERT_TRUE(RunEventsUntil([&] { return got.size() == 2; }));
  EXPECT_EQ(got, (std::vector<WPARAM>{1, 2}));
}
