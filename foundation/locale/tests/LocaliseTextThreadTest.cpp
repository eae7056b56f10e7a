/*
 * Checks what LocaliseText answers without a catalogue and while the published snapshot is being
 * replaced. One test uses a single thread; the other lets four workers translate while the main
 * thread switches between two languages and none. Publishing nullptr at the end leaves no
 * translation behind for later tests.
 */
#include <QString>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/locale/LocaliseText.h"

namespace {

// The map is filled before it is returned as const, so no thread sees it change.
std::shared_ptr<const TLocaliseSnapshot> Snapshot(const char* translation) {
  auto snapshot = std::make_shared<TLocaliseSnapshot>();
  snapshot->insert(QStringLiteral("Writing %s"), QString::fromUtf8(translation));
  return snapshot;
}

TEST(LocaliseText, EmptyCatalogueAnswersTheText) {
  PublishLocaliseSnapshot(nullptr);
  EXPECT_EQ(LocaliseText(QStringLiteral("Writing %s")), QStringLiteral("Writing %s"));
  EXPECT_EQ(LocaliseText(std::string_view("Writing %s")), "Writing %s");
}

// Workers translate while the language changes under them: every answer is one
// whole snapshot's, and ThreadSanitizer sees no race.
TEST(LocaliseText, ThreadsTranslateWhileTheLanguageSwitches) {
  const QString original = QStringLiteral("Writing %s");
  const auto german = Snapshot("Schreibe %s");
  // The literal is split because a hex escape takes in all hex digits that follow: the "c" of
  // "criture" would become part of "\x89".
  const auto french = Snapshot(
      "\xC3\x89"
      "criture %s");
  // The original is allowed too, for the rounds in which no snapshot is published.
  const QStringList allowed{original, german->value(original), french->value(original)};
  PublishLocaliseSnapshot(german);

  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::atomic<long> lookups{0};
  std::vector<std::thread> workers;
  workers.reserve(4);
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      while (!stop.load(std::memory_order_relaxed)) {
        if (!allowed.contains(LocaliseText(original))) bad.fetch_add(1);
        EXPECT_EQ(LocaliseText(std::string_view("unknown")), "unknown");
        lookups.fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  for (int i = 0; i < 3000; ++i) {
    // The last round, i = 2999, publishes none, as 2999 % 3 is 2.
    PublishLocaliseSnapshot(i % 3 == 0 ? german : i % 3 == 1 ? french : nullptr);
  }
  // Let every worker finish at least some lookups against the last snapshots.
  while (lookups.load() < 1000) std::this_thread::yield();
  // Must come before the joins, or the workers would never leave their loops.
  stop = true;
  for (auto& w : workers) w.join();
  EXPECT_EQ(bad.load(), 0);
  PublishLocaliseSnapshot(nullptr);
}

}  // namespace
