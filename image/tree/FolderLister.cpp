#include "image/tree/FolderLister.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "foundation/tasks/Processors.h"
#include "foundation/tasks/TaskPool.h"
#include "image/tree/SystemFileSystem.h"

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

bool IsSystemFolderBelow(const TListedEntry& e, dev_t parentDevice, const QByteArray& path) {
  return e.st.st_dev != parentDevice && SystemFileSystemOf(path) != nullptr;
}

TFolderLister::TFolderLister(int Workers)
    : FWorkers(Workers > 0 ? Workers : ProcessorsBesideCaller(kMaxDefaultWorkers)) {}

TFolderLister::~TFolderLister() {
  for (auto& t : FThreads) t.request_stop();
  FThreads.clear();
}

bool TFolderLister::TWalkOrder::operator()(const QByteArray& a, const QByteArray& b) const {
  const auto rank = [](char c) { return c == '/' ? 0 : static_cast<unsigned char>(c) + 1; };
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i)
    if (a[i] != b[i]) return rank(a[i]) < rank(b[i]);
  return a.size() < b.size();
}

bool TFolderLister::Queue(const QByteArray& path, TFolderId id, std::vector<TFolderId> above) {
  auto job = std::make_shared<TJob>();
  job->id = id;
  job->above = std::move(above);
  return FJobs.try_emplace(path, std::move(job)).second;
}

TFolderLister::TJobs::iterator TFolderLister::NextToRun() {
  if (FBegun >= kListedAhead) return FJobs.end();
  auto it = FJobs.begin();
  while (it != FJobs.end() && it->second->started) ++it;
  return it;
}

void TFolderLister::Ask(const std::vector<TFolder>& Folders, const std::vector<TFolderId>& Above) {
  std::unique_lock lock(FLock);
  bool queued = false;
  for (const TFolder& f : Folders) queued = Queue(f.path, f.id, Above) || queued;
  if (!queued) return;
  if (FThreads.empty()) {
    lock.unlock();
    for (int i = 0; i < FWorkers; ++i) FThreads.emplace_back([this](const std::stop_token& s) { Work(s); });
  } else if (FIdle > 0) {
    FWorkReady.notify_all();
  }
}

void TFolderLister::QueueBelow(const QByteArray& path, const TJob& Job) {
  // A link back to a folder on the walk's path is listed and not gone into.
  if (!Job.listing || std::find(Job.above.begin(), Job.above.end(), Job.id) != Job.above.end()) return;
  const QByteArray prefix = path.endsWith('/') ? path : path + '/';
  std::vector<TFolderId> above = Job.above;
  above.push_back(Job.id);
  bool queued = false;
  for (const TListedEntry& e : *Job.listing) {
    if (GoneInto(e) && !IsSystemFolderBelow(e, Job.id.first, prefix + e.name))
      queued = Queue(prefix + e.name, {e.st.st_dev, e.st.st_ino}, above) || queued;
  }
  if (queued && FIdle > 0) FWorkReady.notify_all();
}

TFolderListing TFolderLister::Take(const QByteArray& Folder) {
  std::unique_lock lock(FLock);
  const auto it = FJobs.find(Folder);
  if (it == FJobs.end() || !it->second->started) {
    // Waiting for a worker to get to it would only leave this thread idle.
    if (it != FJobs.end()) FJobs.erase(it);
    lock.unlock();
    return ListFolder(Folder, kSliceFrom);
  }
  const std::shared_ptr<TJob> job = std::move(it->second);
  FJobs.erase(it);
  --FBegun;
  // Room for one more listing ahead.
  if (FIdle > 0) FWorkReady.notify_one();
  FAwaited = job.get();
  FJobDone.wait(lock, [&] { return job->done; });
  FAwaited = nullptr;
  if (job->error) std::rethrow_exception(job->error);
  return std::move(job->listing);
}

void TFolderLister::Work(const std::stop_token& Stop) {
  std::unique_lock lock(FLock);
  while (true) {
    TJobs::iterator next;
    ++FIdle;
    const bool ready = FWorkReady.wait(lock, Stop, [&] { return (next = NextToRun()) != FJobs.end(); });
    --FIdle;
    if (!ready || Stop.stop_requested()) return;
    const QByteArray path = next->first;
    const std::shared_ptr<TJob> job = next->second;
    job->started = true;
    ++FBegun;
    lock.unlock();
    TFolderListing listing;
    std::exception_ptr error;
    try {
      listing = ListFolder(path, kSliceFrom);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    job->listing = std::move(listing);
    job->error = error;
    job->done = true;
    // Only while the job is still wanted: one the owner took is waited for or done.
    if (FAwaited == job.get() || FJobs.contains(path)) QueueBelow(path, *job);
    if (FAwaited == job.get()) FJobDone.notify_one();
  }
}
