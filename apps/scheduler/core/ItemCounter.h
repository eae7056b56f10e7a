#pragma once
// Counting a task's items (files, folders and bytes) on a thread of its own. Each
// Start begins a new generation and asks the earlier threads to stop: only the newest
// count reaches the labels, however the threads finish.

#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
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
TItemCounts CountItems(const QStringList& paths, std::stop_token stop = {});

class TItemCounter : public QObject {
 public:
  explicit TItemCounter(std::function<void(const TItemCounts&)> onCounted, QObject* parent = nullptr);
  ~TItemCounter() override;
  void Start(const QStringList& paths);
  unsigned Generation() const { return FGeneration; }

 private:
  std::function<void(const TItemCounts&)> FOnCounted;
  unsigned FGeneration = 0;  // main thread only
  std::vector<std::jthread> FThreads;
};
