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

TFolderLister::TFolderLister(bool FollowLinks, int Workers)
    : FFollowLinks(FollowLinks),
      FWorkers(Workers > 0 ? Workers : std::clamp(GetUsableProcessorCount() - 1, 1, kMaxDefaultWorkers)) {}

TFolderLister::~TFolderLister() {
  for (auto& t : FThreads) t.request_stop();
  FThreads.clear();
}

void TFolderLister::QueueFirst(std::vector<std::shared_ptr<TJob>> Jobs) {
  for (auto it = Jobs.rbegin(); it != Jobs.rend(); ++it) {
    FJobs.insert((*it)->folder, *it);
    FQueue.push_front(std::move(*it));
  }
  if (FIdle > 0 && !Jobs.empty()) FWorkReady.notify_all();
}

void TFolderLister::Ask(const std::vector<TFolder>& Folders, const std::vector<TFolderId>& Above) {
  std::vector<std::shared_ptr<TJob>> jobs;
  std::unique_lock lock(FLock);
  for (const TFolder& f : Folders) {
    if (FJobs.contains(f.path)) continue;
    auto job = std::make_shared<TJob>();
    job->folder = f.path;
    job->id = f.id;
    job->above = Above;
    jobs.push_back(std::move(job));
  }
  if (jobs.empty()) return;
  QueueFirst(std::move(jobs));
  if (FThreads.empty()) {
    lock.unlock();
    for (int i = 0; i < FWorkers; ++i) FThreads.emplace_back([this](std::stop_token s) { Work(s); });
  }
}

void TFolderLister::QueueBelow(const TJob& Job) {
  // A link back to a folder on the walk's path is listed and not gone into.
  if (!Job.listing || std::find(Job.above.begin(), Job.above.end(), Job.id) != Job.above.end()) return;
  const QByteArray prefix = Job.folder.endsWith('/') ? Job.folder : Job.folder + '/';
  std::vector<std::shared_ptr<TJob>> jobs;
  for (const TListedEntry& e : *Job.listing) {
    if (FJobs.size() + jobs.size() >= kListedAhead) break;
    if (!e.found || e.dangling || !S_ISDIR(e.st.st_mode) || (e.isLink && !FFollowLinks)) continue;
    auto job = std::make_shared<TJob>();
    job->folder = prefix + e.name;
    if (FJobs.contains(job->folder)) continue;
    job->id = {e.st.st_dev, e.st.st_ino};
    job->above = Job.above;
    job->above.push_back(Job.id);
    jobs.push_back(std::move(job));
  }
  QueueFirst(std::move(jobs));
}

TFolderListing TFolderLister::Take(const QByteArray& Folder) {
  std::unique_lock lock(FLock);
  const auto it = FJobs.find(Folder);
  if (it == FJobs.end() || !it.value()->started) {
    // Waiting for a worker to get to it would only leave this thread idle.
    if (it != FJobs.end()) {
      it.value()->started = true;
      FJobs.erase(it);
    }
    lock.unlock();
    return ListFolder(Folder, kSliceFrom);
  }
  const std::shared_ptr<TJob> job = it.value();
  FJobs.erase(it);
  FAwaited = job.get();
  FJobDone.wait(lock, [&] { return job->done; });
  FAwaited = nullptr;
  if (job->error) std::rethrow_exception(job->error);
  return std::move(job->listing);
}

void TFolderLister::Work(std::stop_token Stop) {
  std::unique_lock lock(FLock);
  while (true) {
    ++FIdle;
    const bool ready = FWorkReady.wait(lock, Stop, [&] {
      while (!FQueue.empty() && FQueue.front()->started) FQueue.pop_front();
      return !FQueue.empty();
    });
    --FIdle;
    if (!ready || Stop.stop_requested()) return;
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
    // Only while the job is still wanted: one the owner took is waited for or done.
    if (FJobs.contains(job->folder) || FAwaited == job.get()) QueueBelow(*job);
    if (FAwaited == job.get()) FJobDone.notify_one();
  }
}
