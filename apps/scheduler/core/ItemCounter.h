#pragma once
// Counting a task's items (files, folders and bytes) on a thread of its own. Each
// Start begins a new generation and asks the earlier threads to stop: only the newest
// count reaches the labels, however the threads finish.

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

struct TItemCounts {
  int Files = 0, Folders = 0;            // items of the list that are files or folders
  int TotalFiles = 0, TotalFolders = 0;  // everything found, the items included
  qint64 Size = 0;
  bool operator==(const TItemCounts&) const = default;
};

// Regular files only, by lstat: a link is neither followed nor counted, and a
// folder whose name begins with "." is not entered.
TItemCounts CountItems(const QStringList& paths, const std::stop_token& stop = {});

class TItemCounter : public QObject {
 public:
  explicit TItemCounter(std::function<void(const TItemCounts&)> onCounted, QObject* parent = nullptr);
  ~TItemCounter() override;
  void Start(const QStringList& paths);
  unsigned Generation() const { return FGeneration; }

 private:
  struct TFinished {
    unsigned Generation;
    TItemCounts Counts;
  };
  void Deliver();

  std::function<void(const TItemCounts&)> FOnCounted;
  unsigned FGeneration = 0;  // main thread only
  // Finished counts are handed over under a lock of our own and picked up by a timer of
  // the main thread, rather than posted from the thread into Qt's event queue.
  QTimer FPickUp;
  std::mutex FLock;
  std::optional<TFinished> FFinished;  // guarded by FLock: the newest generation done
  std::vector<std::jthread> FThreads;
};
