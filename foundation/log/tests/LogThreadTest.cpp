#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <set>
#include <thread>
#include <vector>

#include "foundation/log/Log.h"
#include "foundation/log/tests/LogTestFiles.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Runs the main thread's queue until done holds; bounded so that a fault fails the
// test instead of hanging it.
template <typename Done>
bool ProcessEventsUntil(Done done) {
  for (int round = 0; round < 200000 && !done(); ++round) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return done();
}

struct Seen {
  std::vector<uint32_t> ids;
  std::vector<QString> texts;
  bool allOnMain = true;
};

void Watch(TCustomLog& log, Seen& seen) {
  log.SetOnLogAdded([&seen](QObject*, const TLogRecord& rec) {
    seen.allOnMain = seen.allOnMain && QThread::currentThread() == QCoreApplication::instance()->thread();
    seen.ids.push_back(rec.Id);
    seen.texts.push_back(rec.localised);
  });
}

// A worker logs while the main thread waits for it without handling events: the
// worker must not wait for the handler.
TEST(LogThreads, WorkerLoggingWhileMainThreadWaitsForIt) {
  TCustomLog log;
  logtest::UseEngineFiles(log, fenwix::test::MakeTempDir("deadlock"));
  log.Start();
  Seen seen;
  Watch(log, seen);
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) AddToLogFmt(LK_INFO, "worker %d", {i});
  });
  worker.join();
  EXPECT_TRUE(seen.ids.empty());  // nothing ran off the main thread
  log.AddLog(LK_INFO, "main");    // queued lines run first, then this one
  ASSERT_EQ(seen.ids.size(), 101u);
  EXPECT_TRUE(seen.allOnMain);
  for (size_t i = 0; i < seen.ids.size(); ++i) EXPECT_EQ(seen.ids[i], i + 2);
  EXPECT_EQ(seen.texts.back(), "main");
}

TEST(LogThreads, QueuedHandlersRunFromTheEventLoopInOrder) {
  TCustomLog log;
  logtest::UseEngineFiles(log, fenwix::test::MakeTempDir("queued"));
  log.Start();
  Seen seen;
  Watch(log, seen);
  constexpr int kThreads = 4, kLines = 500;
  std::vector<std::thread> workers;
  workers.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) AddToLogFmt(LK_INFO, "t%d line %d", {t, i});
    });
  }
  for (auto& w : workers) w.join();
  ASSERT_TRUE(ProcessEventsUntil([&] { return seen.ids.size() == static_cast<std::size_t>(kThreads) * kLines; }));
  EXPECT_TRUE(seen.allOnMain);
  EXPECT_TRUE(std::is_sorted(seen.ids.begin(), seen.ids.end()));
  EXPECT_EQ(std::set<uint32_t>(seen.ids.begin(), seen.ids.end()).size(), seen.ids.size());

  // Every line reached the crash log once.
  const QStringList lines = logtest::ReadLogLines(log.File(1).FqFileName().toStdString());
  EXPECT_EQ(lines.size(), 1 + kThreads * kLines);
  QStringList texts;
  for (const QString& line : lines) texts << logtest::TextOf(line);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(texts.filter(QString("t%1 line").arg(t)).size(), kLines);
}

TEST(LogThreads, TranslationOnTheMainThreadWhenAsked) {
  TCustomLog log;
  logtest::UseEngineFiles(log, fenwix::test::MakeTempDir("translate"));
  log.SetThread_Translation_Requests(false);
  bool onMain = false;
  log.SetOnTranslationRequest([&](QObject*, TLog_Kind, QString& text) {
    onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
    text = "T:" + text;
  });
  log.Start();
  std::atomic<bool> done{false};
  std::thread worker([&] {
    AddToLog(LK_INFO, "from worker");
    done = true;
  });
  ASSERT_TRUE(ProcessEventsUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_TRUE(onMain);
  EXPECT_EQ(log.LastLogEntry(), "T:from worker");
}

TEST(LogThreads, SaveThreadWritesTheFiles) {
  const auto folder = fenwix::test::MakeTempDir("savethread");
  {
    TCustomLog log;
    logtest::UseEngineFiles(log, folder);
    log.File(0).set_trigger(LST_ON_EVERY_CHANGE);
    log.SetThreadSave(true);
    EXPECT_TRUE(log.ThreadSave());
    log.Start();
    std::thread worker([] {
      for (int i = 0; i < 50; ++i) AddToLogFmt(LK_INFO, "saved %d", {i});
    });
    worker.join();
    log.SetThreadSave(false);  // the last save happens before the thread ends
    EXPECT_EQ(logtest::ReadLogLines(folder / "Fenwix.log").filter("\tsaved ").size(), 50);
  }
}

}  // namespace
