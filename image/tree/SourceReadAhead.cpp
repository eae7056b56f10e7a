#include "image/tree/SourceReadAhead.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>

#include "foundation/streams/HandleStream.h"
#include "foundation/streams/Stream.h"
#include "foundation/tasks/Processors.h"
#include "image/tree/FileEntry.h"
#include "image/tree/OpenFolder.h"

struct TSourceReadAhead::TJob {
  int key;
  const TFileEntry* file;
  std::int64_t capacity;
  // Set last by the worker, with no lock: the owner may take the job at once.
  std::atomic<bool> done = false;
  // What the stream's own calls met, in their order: the open, the one read, the size.
  std::exception_ptr openError;
  bool opened = false;
  std::unique_ptr<std::uint8_t[]> bytes;
  std::int64_t got = 0;
  std::exception_ptr readError;
  bool sized = false;
  std::int64_t size = 0;
  std::exception_ptr sizeError;
};

namespace {

// Replays a source read ahead: its bytes, then the end; the read's exception at the
// first read, the size's at GetSize.
class TReadAheadStream : public TStream {
 public:
  TReadAheadStream(std::unique_ptr<std::uint8_t[]> Bytes, std::int64_t Got, std::exception_ptr ReadError, bool Sized,
                   std::int64_t Size, std::exception_ptr SizeError)
      : FBytes(std::move(Bytes)),
        FGot(Got),
        // The worker's caught exceptions, rethrown at the first read and at GetSize.
        FReadError(std::move(ReadError)),  // NOLINT(bugprone-throw-keyword-missing)
        FSized(Sized),
        FSize(Size),
        FSizeError(std::move(SizeError)) {}  // NOLINT(bugprone-throw-keyword-missing)

  int64_t Read(void* Buffer, int64_t Count) override {
    if (FReadError) std::rethrow_exception(FReadError);
    const int64_t n = std::clamp<int64_t>(FGot - FPosition, 0, std::max<int64_t>(Count, 0));
    std::memcpy(Buffer, FBytes.get() + FPosition, static_cast<std::size_t>(n));
    FPosition += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    const int64_t base = Origin == TSeekOrigin::soBeginning ? 0 : Origin == TSeekOrigin::soCurrent ? FPosition : FGot;
    FPosition = std::clamp<int64_t>(base + Offset, 0, FGot);
    return FPosition;
  }
  // A read that did not fill the buffer met the end: its length is the size then.
  int64_t GetSize() override {
    if (FSizeError) std::rethrow_exception(FSizeError);
    return FSized ? FSize : FGot;
  }
  void SetSize(int64_t) override {}

 private:
  std::unique_ptr<std::uint8_t[]> FBytes;
  std::int64_t FGot;
  std::exception_ptr FReadError;
  bool FSized;
  std::int64_t FSize;
  std::exception_ptr FSizeError;
  std::int64_t FPosition = 0;
};

}  // namespace

TSourceReadAhead::TSourceReadAhead(int Workers, int WindowFiles, std::int64_t WindowBytes)
    : FWorkers(Workers > 0 ? Workers : ProcessorsBesideCaller(kMaxDefaultWorkers)),
      FWindowFiles(std::max(WindowFiles, 1)),
      FWindowBytes(WindowBytes) {}

TSourceReadAhead::~TSourceReadAhead() {
  for (auto& t : FThreads) t.request_stop();
  FThreads.clear();
}

bool TSourceReadAhead::WantsMore() const {
  return Queued() <= static_cast<std::size_t>(FWindowFiles / 2) && FQueuedBytes <= FWindowBytes / 2;
}

bool TSourceReadAhead::HasRoom(std::int64_t Capacity) const {
  // One file always fits, or a file above the window would never be read ahead.
  return Queued() == 0 ||
         (Queued() < static_cast<std::size_t>(FWindowFiles) && FQueuedBytes + Capacity <= FWindowBytes);
}

void TSourceReadAhead::Add(int Key, const TFileEntry& File, std::int64_t Capacity) {
  auto job = std::make_unique<TJob>();
  job->key = Key;
  job->file = &File;
  job->capacity = Capacity;
  // Made and freed on the owner's thread, which keeps the allocator off the workers' arenas.
  job->bytes = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(Capacity));
  FQueuedBytes += Capacity;
  FAdded.push_back(std::move(job));
}

void TSourceReadAhead::Wake() {
  std::unique_lock lock(FLock);
  HandOver();
  if (FNextToRun >= FJobs.size()) return;
  if (FThreads.empty()) {
    lock.unlock();
    for (int i = 0; i < FWorkers; ++i) FThreads.emplace_back([this](const std::stop_token& s) { Work(s); });
    return;
  }
  if (FIdle > 0) FWorkReady.notify_all();
}

void TSourceReadAhead::HandOver() {
  for (auto& job : FAdded) FJobs.push_back(std::move(job));
  FAdded.clear();
}

bool TSourceReadAhead::OwnerMayGoOn() const {
  const std::size_t run = std::min(FJobs.size(), kDoneBeforeWaking);
  for (std::size_t i = 0; i < run; ++i)
    if (!FJobs[i]->done) return false;
  return true;
}

void TSourceReadAhead::WaitForFront(std::unique_lock<std::mutex>& Lock) {
  if (!FJobs.front()->done) {
    // Jobs queued without a Wake still get run.
    if (FIdle > 0 && FNextToRun < FJobs.size()) FWorkReady.notify_all();
    // Woken once a run of files is ready rather than for each.
    FOwnerWaiting = true;
    FJobDone.wait(Lock, [&] { return OwnerMayGoOn(); });
    FOwnerWaiting = false;
  }
  // Every file ready at the front is taken in this one hold of the lock.
  while (!FJobs.empty() && FJobs.front()->done) {
    FReady.push_back(std::move(FJobs.front()));
    FJobs.pop_front();
    --FNextToRun;
  }
}

std::optional<std::unique_ptr<TStream>> TSourceReadAhead::Take(int Key) {
  if (Queued() == 0) return std::nullopt;
  if (FThreads.empty()) Wake();
  std::unique_ptr<TJob> job;
  while (true) {
    if (FReady.empty()) {
      std::unique_lock lock(FLock);
      HandOver();
      if (FJobs.empty() || FJobs.front()->key > Key) break;
      WaitForFront(lock);
    }
    if (FReady.front()->key > Key) break;
    job = std::move(FReady.front());
    FReady.pop_front();
    FQueuedBytes -= job->capacity;
    if (job->key == Key) break;
    job.reset();
  }
  if (!job) return std::nullopt;
  if (job->openError) std::rethrow_exception(job->openError);
  if (!job->opened) return std::unique_ptr<TStream>();
  return std::make_unique<TReadAheadStream>(std::move(job->bytes), job->got, job->readError, job->sized, job->size,
                                            job->sizeError);
}

void TSourceReadAhead::ReadOne(TJob& Job, TOpenFolder& Folder) {
  const TFileEntry& file = *Job.file;
  std::unique_ptr<TStream> source;
  THandleStream* onDisk = nullptr;
  try {
    if (file.ReadFromSourceFile()) {
      auto opened = file.OpenSourceFile(&Folder);
      onDisk = opened.get();
      source = std::move(opened);
    } else {
      source = file.GetMediaReadStream();
    }
  } catch (...) {
    Job.openError = std::current_exception();
    return;
  }
  if (!source) return;
  Job.opened = true;
  try {
    // A file on disk that holds the size the scan saw ends there, with no read to confirm it.
    Job.got = onDisk ? onDisk->ReadKnownSize(Job.bytes.get(), Job.capacity, file.Size())
                     : source->ReadUpTo(Job.bytes.get(), Job.capacity);
  } catch (...) {
    Job.readError = std::current_exception();
    return;
  }
  if (Job.got < Job.capacity) return;
  Job.sized = true;
  try {
    Job.size = source->GetSize();
  } catch (...) {
    Job.sizeError = std::current_exception();
  }
}

void TSourceReadAhead::Work(const std::stop_token& Stop) {
  // The folder of the last file held open: the next ones are mostly beside it.
  TOpenFolder folder;
  std::vector<TJob*> batch;
  std::unique_lock lock(FLock);
  while (true) {
    ++FIdle;
    const bool ready = FWorkReady.wait(lock, Stop, [&] { return FNextToRun < FJobs.size(); });
    --FIdle;
    if (!ready) return;
    // A few files at once when many wait, so that the lock is taken less often; never
    // so many that the other workers go without.
    const std::size_t waiting = FJobs.size() - FNextToRun;
    const std::size_t take = std::clamp<std::size_t>(waiting / static_cast<std::size_t>(FWorkers * 2), 1, kJobsPerTake);
    batch.clear();
    for (std::size_t i = 0; i < take; ++i) batch.push_back(FJobs[FNextToRun++].get());
    lock.unlock();
    for (TJob* job : batch) {
      ReadOne(*job, folder);
      job->done = true;
      // The owner sets its flag before it looks at the jobs, this the other way round:
      // one of the two sees the other, so a wake-up is never lost.
      if (FOwnerWaiting) {
        std::lock_guard guard(FLock);
        if (OwnerMayGoOn()) FJobDone.notify_one();
      }
    }
    lock.lock();
  }
}
