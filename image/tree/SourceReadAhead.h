#pragma once
// Small source files read ahead of the image stream on a few worker threads, so that
// the thread writing the image never waits on their open, read and close.
//
// Each queued file gets exactly what the stream does to a source it reads whole: it is
// opened (TFileEntry::GetMediaReadStream), its first Capacity bytes are read with one
// ReadUpTo, and its size is asked only when they filled Capacity. Take hands back a
// stream that replays that: the same bytes, and the same exceptions at the same calls.
// A source file on disk is opened through its folder, which each worker holds open
// while the files it reads are in it, and a read that stops at the size the scan saw
// is taken as the end without a read to confirm it.
//
// The window is bounded in files and bytes; files are queued in the order they are
// taken. The owner (one thread) queues and takes; what it queues goes to the workers at
// the next Wake or Take, and it is woken when a run of files is ready, not for each.
// GetMediaReadStream runs on the workers, several at once: the entries must not change
// while they are queued. Destruction stops the workers and joins them; files not taken
// are dropped.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class TFileEntry;
class TOpenFolder;
class TStream;

class TSourceReadAhead {
 public:
  static constexpr int kMaxDefaultWorkers = 6;
  static constexpr int kDefaultWindowFiles = 256;
  static constexpr std::int64_t kDefaultWindowBytes = std::int64_t{2} << 20;

  // Threads are started with the first file queued. Workers 0: one per usable processor
  // but the owner's, at least one and at most kMaxDefaultWorkers.
  explicit TSourceReadAhead(int Workers = 0, int WindowFiles = kDefaultWindowFiles,
                            std::int64_t WindowBytes = kDefaultWindowBytes);
  ~TSourceReadAhead();
  TSourceReadAhead(const TSourceReadAhead&) = delete;
  TSourceReadAhead& operator=(const TSourceReadAhead&) = delete;

  // The window has drained to half: time to queue a batch.
  bool WantsMore() const;
  // A file of Capacity bytes fits in the window now.
  bool HasRoom(std::int64_t Capacity) const;
  // Queues File under Key (keys rise with each file queued). Workers start on it at
  // the next Wake or Take.
  void Add(int Key, const TFileEntry& File, std::int64_t Capacity);
  void Wake();
  // The stream read ahead for Key, waiting for it; none when Key was not queued. Files
  // queued before Key are dropped. Rethrows what opening the file threw; a null stream
  // is a source that could not be opened.
  std::optional<std::unique_ptr<TStream>> Take(int Key);

 private:
  struct TJob;
  // The owner is woken once this many files from the front (or all queued) are ready.
  static constexpr std::size_t kDoneBeforeWaking = 16;
  // The most files a worker takes at once.
  static constexpr std::size_t kJobsPerTake = 4;
  void Work(const std::stop_token& Stop);
  static void ReadOne(TJob& Job, TOpenFolder& Folder);
  std::size_t Queued() const { return FReady.size() + FJobs.size() + FAdded.size(); }
  // Moves what Add queued to the workers' list (under FLock).
  void HandOver();
  // The front run of files is ready (under FLock).
  bool OwnerMayGoOn() const;
  // Waits for the front file and moves the ready run at the front to FReady.
  void WaitForFront(std::unique_lock<std::mutex>& Lock);

  const int FWorkers;
  const int FWindowFiles;
  const std::int64_t FWindowBytes;
  // Held by the owner only: what is queued and not yet taken, and what Add queued since
  // the last hand-over.
  std::int64_t FQueuedBytes = 0;
  std::vector<std::unique_ptr<TJob>> FAdded;
  std::deque<std::unique_ptr<TJob>> FReady;  // done, ahead of the workers' list

  std::mutex FLock;
  std::condition_variable_any FWorkReady;   // a job to run, or stop
  std::condition_variable FJobDone;         // the owner waits on the oldest job
  std::deque<std::unique_ptr<TJob>> FJobs;  // oldest first; a job is popped only once done
  std::size_t FNextToRun = 0;               // index in FJobs of the first job no worker took
  int FIdle = 0;
  std::atomic<bool> FOwnerWaiting = false;  // set and cleared under FLock, read without it
  std::vector<std::jthread> FThreads;       // last: joined before the rest goes
};
