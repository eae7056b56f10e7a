#include "image/tree/SourceReadAhead.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "foundation/streams/Stream.h"
#include "foundation/tasks/Processors.h"
#include "image/tree/FileEntry.h"

struct TSourceReadAhead::TJob {
  int key;
  const TFileEntry* file;
  std::int64_t capacity;
  bool done = false;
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
        FReadError(std::move(ReadError)),
        FSized(Sized),
        FSize(Size),
        FSizeError(std::move(SizeError)) {}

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
    : FWorkers(Workers > 0 ? Workers : std::clamp(GetUsableProcessorCount() - 1, 1, kMaxDefaultWorkers)),
      FWindowFiles(std::max(WindowFiles, 1)),
      FWindowBytes(WindowBytes) {}

TSourceReadAhead::~TSourceReadAhead() {
  for (auto& t : FThreads) t.request_stop();
  FThreads.clear();
}

bool TSourceReadAhead::WantsMore() const {
  return static_cast<int>(FJobs.size()) <= FWindowFiles / 2 && FQueuedBytes <= FWindowBytes / 2;
}

bool TSourceReadAhead::HasRoom(std::int64_t Capacity) const {
  // One file always fits, or a file above the window would never be read ahead.
  return FJobs.empty() || (static_cast<int>(FJobs.size()) < FWindowFiles && FQueuedBytes + Capacity <= FWindowBytes);
}

void TSourceReadAhead::Add(int Key, const TFileEntry& File, std::int64_t Capacity) {
  auto job = std::make_unique<TJob>();
  job->key = Key;
  job->file = &File;
  job->capacity = Capacity;
  // Made and freed on the owner's thread, which keeps the allocator off the workers' arenas.
  job->bytes = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(Capacity));
  FQueuedBytes += Capacity;
  std::lock_guard lock(FLock);
  FJobs.push_back(std::move(job));
}

void TSourceReadAhead::Wake() {
  std::unique_lock lock(FLock);
  if (FNextToRun >= FJobs.size()) return;
  if (FThreads.empty()) {
    lock.unlock();
    for (int i = 0; i < FWorkers; ++i) FThreads.emplace_back([this](std::stop_token s) { Work(s); });
    return;
  }
  if (FIdle > 0) FWorkReady.notify_all();
}

std::unique_ptr<TSourceReadAhead::TJob> TSourceReadAhead::PopFront(std::unique_lock<std::mutex>& Lock) {
  // Jobs queued without a Wake still get run.
  if (FIdle > 0 && FNextToRun < FJobs.size()) FWorkReady.notify_all();
  FOwnerWaiting = true;
  FJobDone.wait(Lock, [&] { return FJobs.front()->done; });
  FOwnerWaiting = false;
  std::unique_ptr<TJob> job = std::move(FJobs.front());
  FJobs.pop_front();
  --FNextToRun;
  FQueuedBytes -= job->capacity;
  return job;
}

std::optional<std::unique_ptr<TStream>> TSourceReadAhead::Take(int Key) {
  if (FJobs.empty()) return std::nullopt;
  if (FThreads.empty()) Wake();
  std::unique_lock lock(FLock);
  std::unique_ptr<TJob> job;
  while (!FJobs.empty() && FJobs.front()->key <= Key) {
    job = PopFront(lock);
    if (job->key == Key) break;
    job.reset();
  }
  lock.unlock();
  if (!job) return std::nullopt;
  if (job->openError) std::rethrow_exception(job->openError);
  if (!job->opened) return std::unique_ptr<TStream>();
  return std::make_unique<TReadAheadStream>(std::move(job->bytes), job->got, job->readError, job->sized, job->size,
                                            job->sizeError);
}

void TSourceReadAhead::ReadOne(TJob& Job) {
  std::unique_ptr<TStream> source;
  try {
    source = Job.file->GetMediaReadStream();
  } catch (...) {
    Job.openError = std::current_exception();
    return;
  }
  if (!source) return;
  Job.opened = true;
  try {
    Job.got = source->ReadUpTo(Job.bytes.get(), Job.capacity);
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

void TSourceReadAhead::Work(std::stop_token Stop) {
  std::unique_lock lock(FLock);
  while (true) {
    ++FIdle;
    const bool ready = FWorkReady.wait(lock, Stop, [&] { return FNextToRun < FJobs.size(); });
    --FIdle;
    if (!ready) return;
    TJob& job = *FJobs[FNextToRun++];
    lock.unlock();
    ReadOne(job);
    lock.lock();
    job.done = true;
    if (FOwnerWaiting) FJobDone.notify_one();
  }
}
