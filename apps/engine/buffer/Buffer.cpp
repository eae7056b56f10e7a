#include "apps/engine/buffer/Buffer.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <system_error>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

void NameThread(const char* name) { pthread_setname_np(pthread_self(), name); }

// A side that finds nothing to do polls this long before it sleeps. The other side
// mostly moves within microseconds, and a sleep costs a wake-up, which the scheduler
// may answer by moving the sleeper onto the waker's core, where the two then take
// turns while another core idles.
constexpr auto kPollBeforeSleep = std::chrono::microseconds(50);
constexpr int kLooksPerClockRead = 64;
// Blocks a side moves between two changes of the shared fill count.
constexpr int32_t kBlocksPerCount = 4;

void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

// True as soon as ready() holds, false when the polling time ran out. Between clock
// reads it yields, so that a thread sharing this core is not kept from running.
template <class Ready>
bool PollBriefly(Ready ready) {
  const auto until = std::chrono::steady_clock::now() + kPollBeforeSleep;
  for (;;) {
    for (int i = 0; i < kLooksPerClockRead; ++i) {
      if (ready()) return true;
      Relax();
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::yield();
  }
}

}  // namespace

TBuffer::TBuffer(IBufferPoster& poster, int32_t aSectorSize, int32_t aBufferSize, int32_t aBlockSize)
    : FPoster(poster),
      FMaxSectorSize(aSectorSize),
      FBufferSize(aBufferSize),
      FBlockSize(aBlockSize),
      FSelf(std::make_shared<TBuffer*>(this)) {}

TBuffer::~TBuffer() {
  if (Buffering()) SetAbort();
  JoinThreads();
  FSelf.reset();
}

int32_t TBuffer::BufferOccupation() const {
  if (!Buffering()) return 0;
  // The writer's position first: the reader's, read after it, is never behind it.
  const int32_t written = FWriterPosition.load();
  return std::clamp(FReaderPosition.load() - written, 0, FBufferSize);
}

int64_t TBuffer::MemorySize() const { return (int64_t{FBufferSize} + FBlockSize) * FMaxSectorSize + 16; }

void TBuffer::SetMaxSectorSize(int32_t value) {
  if (!Buffering()) FMaxSectorSize = value;
}

void TBuffer::SetBufferSize(int32_t value) {
  if (Buffering()) return;
  FBufferSize = (value + FBlockSize - 1) / FBlockSize * FBlockSize;
}

void TBuffer::SetBlockSize(int32_t value) {
  if (Buffering()) return;
  FBlockSize = std::max(value, 1);
  SetBufferSize(FBufferSize);
}

void TBuffer::SetSectorIndexMin(int32_t value) {
  if (Buffering()) return;
  FSectorIndexMin = value;
  if (SectorIndexMax() < value) SetSectorIndexMax(value);
  FReaderPosition.store(value);
  FWriterPosition.store(value);
}

int32_t TBuffer::SlotIndex(int32_t sector) const { return (sector - FSectorIndexMin) % FBufferSize; }

uint8_t* TBuffer::Slot(int32_t index) const {
  return FSlots + static_cast<size_t>(index) * static_cast<size_t>(FMaxSectorSize);
}

bool TBuffer::Start(bool bWaitPrefill) {
  if (Buffering() || FBufferSize < 1 || FBlockSize < 1 || FMaxSectorSize < 1) return false;
  FAborted.store(false);
  JoinThreads();  // threads of an earlier run have ended; collect them

  const int64_t size = MemorySize();
  try {
    FMemory = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  void* area = FMemory.get();
  size_t space = static_cast<size_t>(size);
  FSlots = static_cast<uint8_t*>(std::align(16, static_cast<size_t>(size - 16), area, space));

  {
    std::lock_guard guard(FLock);
    FAbort = false;
    FReaderDone = false;
    FWriterDone = false;
    FWriterGo = !bWaitPrefill;
    FLiveThreads = 0;
  }
  FBuffering.store(true);
  FWriteWaitToStart.store(bWaitPrefill);
  FEvents.Flush();
  if (OnStart) OnStart(*this, FSectorIndexMin, SectorIndexMax());
  FEvents.SetOnPop(OnBufferEvent);
  FBufferOccupation.store(0);
  FReaderHeld = FReaderRoom = 0;
  FWriterHeld = FWriterAvailable = 0;

  try {
    {
      std::lock_guard guard(FLock);
      FLiveThreads = 1;
    }
    FWriter = std::thread(&TBuffer::WriterExecute, this);
    {
      std::lock_guard guard(FLock);
      FLiveThreads = 2;
    }
    FReader = std::thread(&TBuffer::ReaderExecute, this);
  } catch (const std::system_error&) {
    // The thread that failed never ran; stop and collect the other one, drop the end
    // it may post (a fresh token), and stay idle.
    {
      std::lock_guard guard(FLock);
      FAbort = true;
      FReaderDone = true;
      --FLiveThreads;
    }
    FWriterWake.notify_all();
    JoinThreads();
    FSelf = std::make_shared<TBuffer*>(this);
    FBuffering.store(false);
    FMemory.reset();
    FSlots = nullptr;
    return false;
  }
  return true;
}

void TBuffer::SetAbort() {
  FAborted.store(true);
  {
    std::lock_guard guard(FLock);
    FAbort = true;
  }
  FReaderWake.notify_all();
  FWriterWake.notify_all();
}

void TBuffer::AbortBuffer() {
  if (!Buffering() || Aborted()) return;
  SetAbort();
}

void TBuffer::PushEvent(int32_t atSector, int32_t Kind, int32_t P1, int32_t P2, int32_t P3, int32_t P4) {
  FEvents.pushEvent({atSector, Kind, P1, P2, P3, P4});
}

bool TBuffer::CheckThreadActivity() {
  if (!Buffering()) return true;
  std::unique_lock lock(FLock);
  if (!FWriterGo && !FWriteWaitToStart.load()) {
    FWriterGo = true;
    lock.unlock();
    FWriterWake.notify_all();
    return true;
  }
  const bool bothAlive = !FReaderDone && !FWriterDone;
  return !(bothAlive && !FWriterGo);
}

void TBuffer::SendReportInMainThread(const std::string& Report) {
  FPoster.PostToOwner([weak = std::weak_ptr<TBuffer*>(FSelf), Report] {
    if (auto self = weak.lock()) {
      TBuffer& buffer = **self;
      if (buffer.OnReport) buffer.OnReport(buffer, Report);
    }
  });
}

void TBuffer::CallData(const TDataSetProc& callback, uint8_t* data, int32_t& count, int32_t sector, bool& final) {
  if (!callback) return;
  try {
    callback(*this, data, count, sector, final);
  } catch (...) {
    // An owner's failure must not end the process from a buffer thread: stop the run.
    count = 0;
    final = true;
  }
}

int32_t TBuffer::HandOverSpan() const { return std::max(FBufferSize / 4, 1); }

int32_t TBuffer::CountSpan() const { return std::clamp(FBlockSize * kBlocksPerCount, 1, HandOverSpan()); }

void TBuffer::Wake(std::condition_variable& side) {
  { std::lock_guard guard(FLock); }
  side.notify_one();
}

void TBuffer::ReaderCount(bool final) {
  if (FReaderHeld == 0 && !final) return;
  // The fill count is added before the writer's flag is read, and the writer sets the
  // flag before it looks at the count a last time: one of the two sees the other.
  const int32_t occupation = FBufferOccupation.fetch_add(FReaderHeld) + FReaderHeld;
  FReaderHeld = 0;
  if (FWriterWaiting.load() && (final || occupation >= FWriterWants.load())) Wake(FWriterWake);
}

bool TBuffer::ReaderStep(int32_t position, int32_t slot) {
  const int32_t last = SectorIndexMax();
  if (last - position < 1) {
    ReaderCount(true);
    return true;
  }
  const int32_t asked = std::min({last - position, FBlockSize, FBufferSize - slot});
  int32_t count = asked;
  bool final = position + asked >= last;
  CallData(OnQuerySector, Slot(slot), count, position, final);
  count = std::clamp(count, 0, asked);
  // Only this thread stores the position; others read it for progress.
  FReaderPosition.store(position + count, std::memory_order_release);
  FReaderHeld += count;
  FReaderRoom -= count;
  // Until the writer runs, every block counts at once: the prefill is judged by it.
  if (final || FReaderHeld >= CountSpan() || FWriteWaitToStart.load()) ReaderCount(final);
  if (final && position + count < last) SetAbort();
  return final;
}

bool TBuffer::ReaderWaitForRoom(int32_t wanted) {
  const auto room = [&] { return FBufferSize - FBufferOccupation.load() >= wanted; };
  if (PollBriefly(room)) return true;
  std::unique_lock lock(FLock);
  // Sleep until the writer has freed a whole span, not one block: fewer wake-ups, each
  // handing over more sectors.
  FReaderWants.store(std::max(wanted, std::min(HandOverSpan(), FBufferSize)));
  FReaderWaiting.store(true);
  // A ring smaller than a few blocks can fill before the writer's span: let it go.
  if (FWriterWaiting.load()) FWriterWake.notify_one();
  FReaderWake.wait(lock, [&] {
    return FAbort || FWriterDone.load() || FBufferSize - FBufferOccupation.load() >= FReaderWants.load();
  });
  FReaderWaiting.store(false);
  return !FAbort && !FWriterDone.load();
}

void TBuffer::ReaderExecute() {
  NameThread("Disc Reader");
  for (;;) {
    if (Aborted() || FWriterDone.load()) break;
    const int32_t position = FReaderPosition.load(std::memory_order_relaxed);
    const int32_t slot = SlotIndex(position);
    const int32_t wanted = std::min({std::max(SectorIndexMax() - position, 0), FBlockSize, FBufferSize - slot});
    if (FReaderRoom < wanted) {
      // What the reader holds goes to the writer before it looks at the count again.
      ReaderCount(false);
      FReaderRoom = FBufferSize - FBufferOccupation.load();
      if (FReaderRoom < wanted) {
        if (!ReaderWaitForRoom(wanted)) break;
        FReaderRoom = FBufferSize - FBufferOccupation.load();
      }
    }
    const bool final = ReaderStep(position, slot);
    if (FWriteWaitToStart.load() && (final || FBufferOccupation.load() / 3 >= FBufferSize / 4)) {
      {
        std::lock_guard guard(FLock);
        FWriterGo = true;
      }
      FWriteWaitToStart.store(false);
      FWriterWake.notify_all();
    }
    if (final) break;
  }
  {
    std::lock_guard guard(FLock);
    FReaderDone.store(true);
  }
  FWriterWake.notify_all();
  ThreadEnded();
}

void TBuffer::WriterCount() {
  if (FWriterHeld == 0) return;
  const int32_t occupation = FBufferOccupation.fetch_sub(FWriterHeld) - FWriterHeld;
  FWriterHeld = 0;
  if (FReaderWaiting.load() && FBufferSize - occupation >= FReaderWants.load()) Wake(FReaderWake);
}

bool TBuffer::WriterStep() {
  const int32_t position = FWriterPosition.load(std::memory_order_relaxed);
  const int32_t slot = SlotIndex(position);
  const int32_t last = SectorIndexMax();
  const int32_t asked = std::min({FWriterAvailable, FBlockSize, FBufferSize - slot});
  bool final = position + std::max(asked, 0) >= last;
  if (asked <= 0) return final;
  FEvents.popEvent(position, asked);
  int32_t count = asked;
  CallData(OnWriteSector, Slot(slot), count, position, final);
  count = std::clamp(count, 0, asked);
  FWriterPosition.store(position + count, std::memory_order_release);
  FWriterHeld += count;
  FWriterAvailable -= count;
  if (final || FWriterHeld >= CountSpan()) WriterCount();
  // Stopping short of the range, by the callback's Final or by fewer sectors in the
  // last block, is an abort: the range was not written whole.
  if (final && position + count < last) SetAbort();
  return final;
}

bool TBuffer::WriterWaitForData() {
  if (PollBriefly([this] { return FBufferOccupation.load() > 0 || FReaderDone.load() || Aborted(); }))
    return !Aborted();
  std::unique_lock lock(FLock);
  if (!FAbort && !FReaderDone.load() && FBufferOccupation.load() == 0) {
    // An empty ring: wait for a span (or the rest of the range) rather than for the
    // next block.
    FWriterWants.store(std::clamp(SectorIndexMax() - FWriterPosition.load(), 1, HandOverSpan()));
    FWriterWaiting.store(true);
    FWriterWake.wait(lock, [this] {
      return FAbort || FReaderDone.load() || FReaderWaiting.load() || FBufferOccupation.load() >= FWriterWants.load();
    });
    FWriterWaiting.store(false);
  }
  return !FAbort;
}

void TBuffer::WriterExecute() {
  NameThread("Device Writer");
  bool started = false;
  {
    std::unique_lock lock(FLock);
    FWriterWake.wait(lock, [this] { return FAbort || FWriterGo; });
    started = !FAbort;
  }
  if (started) {
    if (OnStartInWriterThread) OnStartInWriterThread(*this, FSectorIndexMin, SectorIndexMax());
    for (;;) {
      if (Aborted()) break;
      if (FWriterAvailable == 0) {
        // What the writer holds is freed before it looks at the count again.
        WriterCount();
        // Read before the count: once the reader has ended, every sector it stored
        // is counted.
        const bool readerDone = FReaderDone.load();
        FWriterAvailable = FBufferOccupation.load();
        if (FWriterAvailable == 0) {
          // A reader that ended (at the end or short of it) leaves nothing more to write.
          if (readerDone || !WriterWaitForData()) break;
          continue;
        }
      }
      if (WriterStep()) break;
    }
    WriterCount();
    if (OnStopInWriterThread) OnStopInWriterThread(*this, Aborted());
  }
  {
    std::lock_guard guard(FLock);
    FWriterDone.store(true);
  }
  FReaderWake.notify_all();
  ThreadEnded();
}

void TBuffer::ThreadEnded() {
  bool last = false;
  {
    std::lock_guard guard(FLock);
    last = --FLiveThreads == 0;
  }
  if (!last) return;
  FPoster.PostToOwner([weak = std::weak_ptr<TBuffer*>(FSelf)] {
    if (auto self = weak.lock()) (*self)->SignalEnd();
  });
}

void TBuffer::SignalEnd() {
  JoinThreads();
  FBuffering.store(false);
  if (OnStop) OnStop(*this, Aborted());
  FMemory.reset();
  FSlots = nullptr;
}

void TBuffer::JoinThreads() {
  if (FReader.joinable()) FReader.join();
  if (FWriter.joinable()) FWriter.join();
}
