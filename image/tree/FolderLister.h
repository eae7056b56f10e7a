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
#include <condition_variable>
#include <exception>
#include <map>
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

// A scan goes into the entry: a folder, never a link to one.
inline bool GoneInto(const TListedEntry& e) { return e.found && !e.isLink && S_ISDIR(e.st.st_mode); }
// The entry, at path in a folder on parentDevice, is a mount of the system's own files
// (SystemFileSystem.h), which a scan reports instead of going into.
bool IsSystemFolderBelow(const TListedEntry& e, dev_t parentDevice, const QByteArray& path);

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
  // The most listings begun or made ahead and not yet taken.
  static constexpr std::size_t kListedAhead = 32;

  struct TFolder {
    QByteArray path;
    TFolderId id;
  };

  // Threads are started with the first folder asked for. Workers 0: one per usable
  // processor but the owner's, at least one and at most kMaxDefaultWorkers.
  explicit TFolderLister(int Workers = 0);
  ~TFolderLister();
  TFolderLister(const TFolderLister&) = delete;
  TFolderLister& operator=(const TFolderLister&) = delete;

  // Queues the listings of Folders, the subfolders of the last folder of Above (the
  // folders from the top of the walk down); a folder asked for already is left as it
  // is. A worker that lists a folder queues its subfolders the same way, except below
  // a folder that is on its own path. Folders are listed in the order of a walk that
  // goes into each subfolder in name order, at most kListedAhead ahead of the owner.
  void Ask(const std::vector<TFolder>& Folders, const std::vector<TFolderId>& Above);
  // The listing of Folder: the one made ahead, waited for, else made now. Rethrows
  // what listing it threw.
  TFolderListing Take(const QByteArray& Folder);

 private:
  struct TJob {
    TFolderId id;
    std::vector<TFolderId> above;  // the folders above it, from the top down
    bool started = false;
    bool done = false;
    TFolderListing listing;
    std::exception_ptr error;  // what listing threw on a worker, rethrown by Take
  };
  // Paths in the order of the walk: a folder's path before its subfolders', and those
  // before its next sibling's ("/" ranks below every byte of a name).
  struct TWalkOrder {
    bool operator()(const QByteArray& a, const QByteArray& b) const;
  };
  using TJobs = std::map<QByteArray, std::shared_ptr<TJob>, TWalkOrder>;
  // Queues a job for path (under FLock); false when one is there already.
  bool Queue(const QByteArray& path, TFolderId id, std::vector<TFolderId> above);
  // The subfolders of a job just listed (under FLock).
  void QueueBelow(const QByteArray& path, const TJob& Job);
  // The first job in the walk's order that no one began, when there is room (under FLock).
  TJobs::iterator NextToRun();
  void Work(const std::stop_token& Stop);

  const int FWorkers;
  std::mutex FLock;
  std::condition_variable_any FWorkReady;  // a job to run, or stop
  std::condition_variable FJobDone;        // the owner waits on the job it takes
  TJobs FJobs;                             // asked for and not taken
  std::size_t FBegun = 0;                  // jobs of FJobs begun by a worker
  int FIdle = 0;
  const TJob* FAwaited = nullptr;
  std::vector<std::jthread> FThreads;  // last: joined before the rest goes
};
