#pragma once
// The folders of a scan listed ahead on a few worker threads, so that the scanning
// thread only builds entries while others wait on the system: a listing is a folder's
// names in name order, each with its status read through the folder's descriptor.
//
// The owner (one thread) asks for the folders it is about to go into and takes each
// listing once, in any order; the workers list ahead along the walk, in the order it
// goes. A listing no worker has begun yet is made by the owner itself when it is taken.
// Destruction stops the workers and joins them; listings not taken are dropped.

#include <sys/stat.h>

#include <QByteArray>
#include <QHash>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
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

// A folder by its device and inode, as a walk tells a link back to a folder on its path.
using TFolderId = std::pair<dev_t, ino_t>;

class TFolderLister {
 public:
  static constexpr int kMaxDefaultWorkers = 6;
  // The workers list folders side by side: only a folder this large is worth splitting
  // further on the task pool.
  static constexpr std::size_t kSliceFrom = 2048;
  // The most listings made ahead and not yet taken.
  static constexpr std::size_t kListedAhead = 32;

  struct TFolder {
    QByteArray path;
    TFolderId id;
  };

  // FollowLinks: a link to a folder is gone into, as the scan does. Threads are started
  // with the first folder asked for. Workers 0: one per usable processor but the
  // owner's, at least one and at most kMaxDefaultWorkers.
  explicit TFolderLister(bool FollowLinks, int Workers = 0);
  ~TFolderLister();
  TFolderLister(const TFolderLister&) = delete;
  TFolderLister& operator=(const TFolderLister&) = delete;

  // Queues the listings of Folders, the subfolders of the last folder of Above (the
  // folders from the top of the walk down), before every listing queued earlier: the
  // walk goes into them next, first to last. A folder asked for already is left where
  // it is. A worker that lists a folder queues its subfolders the same way while fewer
  // than kListedAhead listings wait, except below a folder that is on its own path.
  void Ask(const std::vector<TFolder>& Folders, const std::vector<TFolderId>& Above);
  // The listing of Folder: the one made ahead, waited for, else made now. Rethrows
  // what listing it threw.
  TFolderListing Take(const QByteArray& Folder);

 private:
  struct TJob {
    QByteArray folder;
    TFolderId id;
    std::vector<TFolderId> above;  // the folders above it, from the top down
    bool started = false;
    bool done = false;
    TFolderListing listing;
    std::exception_ptr error;  // what listing threw on a worker, rethrown by Take
  };
  // Queues jobs at the front of the queue, in order (under FLock).
  void QueueFirst(std::vector<std::shared_ptr<TJob>> Jobs);
  // The subfolders of a job just listed, queued while there is room (under FLock).
  void QueueBelow(const TJob& Job);
  void Work(std::stop_token Stop);

  const bool FFollowLinks;
  const int FWorkers;
  std::mutex FLock;
  std::condition_variable_any FWorkReady;  // a job to run, or stop
  std::condition_variable FJobDone;        // the owner waits on the job it takes
  QHash<QByteArray, std::shared_ptr<TJob>> FJobs;  // asked for and not taken
  std::deque<std::shared_ptr<TJob>> FQueue;        // next first; a job the owner began is skipped
  int FIdle = 0;
  const TJob* FAwaited = nullptr;
  std::vector<std::jthread> FThreads;  // last: joined before the rest goes
};
