#include "image/tree/FolderLister.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "foundation/tasks/Processors.h"
#include "foundation/tasks/TaskPool.h"

TFolderListing ListFolder(const QByteArray& folder, std::size_t sliceFrom) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.constData()), &::closedir);
  DIR* d = dir.get();
  if (!d) return std::nullopt;
  std::vector<QByteArray> names;
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    errno = 0;
  }
  if (errno != 0) return std::nullopt;
  // Sorted by name alone, before the entries grow their status.
  std::sort(names.begin(), names.end());
  std::vector<TListedEntry> entries(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) entries[i].name = std::move(names[i]);
  const int fd = ::dirfd(d);
  const auto statRange = [fd, &entries](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      TListedEntry& e = entries[i];
      e.found = ::fstatat(fd, e.name.constData(), &e.st, AT_SYMLINK_NOFOLLOW) == 0;
      if (!e.found || !S_ISLNK(e.st.st_mode)) continue;
      e.isLink = true;
      struct stat target {};
      if (::fstatat(fd, e.name.constData(), &target, 0) == 0)
        e.st = target;
      else
        e.dangling = true;
    }
  };
  // A large folder's stat calls go to the task pool in slices, each filling its own
  // entries: the order and the results are those of one loop.
  constexpr std::size_t kEntriesPerSlice = 32;
  const std::size_t n = entries.size();
  const auto workers = static_cast<std::size_t>(GlobalTaskPool().nb_thread());
  const int slices = n < sliceFrom ? 0 : static_cast<int>(std::min(n / kEntriesPerSlice, workers));
  if (slices < 2) {
    statRange(0, n);
  } else {
    GlobalTaskPool().ScheduleSlicedTask(
        [&](ITask&, int id, int count) {
          const auto part = [&](int k) { return n * static_cast<std::size_t>(k) / static_cast<std::size_t>(count); };
          statRange(part(id), part(id + 1));
        },
        slices, false);
  }
  return entries;
}

TFolderLister::TFolderLister(int Workers)
    : FWorkers(Workers > 0 ? Workers : std::clamp(GetUsableProcessorCount() - 1, 1, kMaxDefaultWorkers)) {}

TFolderLister::~TFolderLister() {
  for (auto& t : FThreads) t.request_stop();
  FThreads.clear();
}

int TFolderLister::Ask(const QByteArray& Folder) {
  auto job = std::make_shared<TJob>();
  job->folder = Folder;
  const int key = FNextKey++;
  std::unique_lock lock(FLock);
  FJobs.emplace(key, job);
  FQueue.push_back(std::move(job));
  if (FThreads.empty()) {
    lock.unlock();
    for (int i = 0; i < FWorkers; ++i) FThreads.emplace_back([this](std::stop_token s) { Work(s); });
  } else if (FIdle > 0) {
    FWorkReady.notify_one();
  }
  return key;
}

TFolderListing TFolderLister::Take(int Key) {
  std::unique_lock lock(FLock);
  const auto it = FJobs.find(Key);
  if (it == FJobs.end()) return std::nullopt;
  const std::shared_ptr<TJob> job = std::move(it->second);
  FJobs.erase(it);
  if (!job->started) {
    // Waiting for a worker to get to it would only leave this thread idle.
    job->started = true;
    lock.unlock();
    return ListFolder(job->folder, kSliceFrom);
  }
  FAwaited = job.get();
  FJobDone.wait(lock, [&] { return job->done; });
  FAwaited = nullptr;
  if (job->error) std::rethrow_exception(job->error);
  return std::move(job->listing);
}

void TFolderLister::Work(std::stop_token Stop) {
  std::unique_lock lock(FLock);
  while (true) {
    while (!FQueue.empty() && FQueue.front()->started) FQueue.pop_front();
    if (FQueue.empty()) {
      ++FIdle;
      const bool ready = FWorkReady.wait(lock, Stop, [&] {
        while (!FQueue.empty() && FQueue.front()->started) FQueue.pop_front();
        return !FQueue.empty();
      });
      --FIdle;
      if (!ready) return;
    }
    if (Stop.stop_requested()) return;
    const std::shared_ptr<TJob> job = std::move(FQueue.front());
    FQueue.pop_front();
    job->started = true;
    lock.unlock();
    TFolderListing listing;
    std::exception_ptr error;
    try {
      listing = ListFolder(job->folder, kSliceFrom);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    job->listing = std::move(listing);
    job->error = error;
    job->done = true;
    if (FAwaited == job.get()) FJobDone.notify_one();
  }
}
