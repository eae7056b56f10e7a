#pragma once
// The folders of a scan listed ahead on a few worker threads, so that the scanning
// thread only builds entries while others wait on the system: a listing is a folder's
// names in name order, each with its status read through the folder's descriptor.
//
// The owner (one thread) asks for folders under keys and takes each listing once, in
// any order; a listing no worker has begun yet is made by the owner itself when it is
// taken. Destruction stops the workers and joins them; listings not taken are dropped.

#include <sys/stat.h>

#include <QByteArray>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

// One name of a folder, as the system holds it. A link's status is its target's; a
// dangling link keeps its own.
struct TListedEntry {
  QByteArray name;
  struct stat st {};
  bool found = false;  // false: the name could not be looked up
  bool isLink = false;
  bool dangling = false;
};

using TFolderListing = std::optional<std::vector<TListedEntry>>;

// The entries of folder in name order; none when it cannot be listed. The folder is
// closed again before this returns, so a deep tree holds no descriptor per level. The
// status of a folder of sliceFrom entries or more is read on the task pool.
TFolderListing ListFolder(const QByteArray& folder, std::size_t sliceFrom = 64);

class TFolderLister {
 public:
  static constexpr int kMaxDefaultWorkers = 6;
  // The workers list folders side by side: only a folder this large is worth splitting
  // further on the task pool.
  static constexpr std::size_t kSliceFrom = 2048;

  // Threads are started with the first folder asked for. Workers 0: one per usable
  // processor but the owner's, at least one and at most kMaxDefaultWorkers.
  explicit TFolderLister(int Workers = 0);
  ~TFolderLister();
  TFolderLister(const TFolderLister&) = delete;
  TFolderLister& operator=(const TFolderLister&) = delete;

  // Queues the listing of Folder; answers the key that takes it.
  int Ask(const QByteArray& Folder);
  // The listing asked for under Key, waiting for it; none for a key not asked for.
  // Rethrows what listing it threw.
  TFolderListing Take(int Key);

 private:
  struct TJob {
    QByteArray folder;
    bool started = false;
    bool done = false;
    TFolderListing listing;
    std::exception_ptr error;  // what listing threw on a worker, rethrown by Take
  };
  void Work(std::stop_token Stop);

  const int FWorkers;
  int FNextKey = 0;
  std::mutex FLock;
  std::condition_variable_any FWorkReady;  // a job to run, or stop
  std::condition_variable FJobDone;        // the owner waits on the job it takes
  std::unordered_map<int, std::shared_ptr<TJob>> FJobs;
  std::deque<std::shared_ptr<TJob>> FQueue;  // oldest first; a job the owner began is skipped
  int FIdle = 0;
  const TJob* FAwaited = nullptr;
  std::vector<std::jthread> FThreads;  // last: joined before the rest goes
};
