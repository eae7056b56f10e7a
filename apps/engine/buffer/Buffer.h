#pragma once
// The ring buffer between the image and the writer. A reader thread ("Disc Reader")
// asks its owner for sectors and stores them in a ring of fixed-size slots; a writer
// thread ("Device Writer") hands the stored sectors to its owner for writing. The end
// of a run is delivered on the owner's thread through its poster, so OnStop always
// runs there, once per Start, after both threads have ended.
//
// Sector s lives at slot (s - SectorIndexMin) mod BufferSize; a block never crosses
// the end of the ring, so reader and writer always agree on where a sector is.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "apps/engine/buffer/BufferEventList.h"
#include "apps/engine/buffer/BufferPoster.h"

class TBuffer;

// A data callback: Count sectors asked for at SectorIndex, Final when this block
// reaches the end of the range. It may lower Count, and set Final to stop early; an
// exception it throws stops early too.
using TDataSetProc =
    std::function<void(TBuffer& Sender, uint8_t* Data, int32_t& Count, int32_t SectorIndex, bool& Final)>;
using TStartProc = std::function<void(TBuffer& Sender, int32_t IndexMin, int32_t IndexMax)>;
using TStopProc = std::function<void(TBuffer& Sender, bool Aborted)>;
using TBufferReportEvent = std::function<void(TBuffer& Sender, const std::string& Report)>;

class TBuffer {
 public:
  // The values are stored as given (BufferSize is not rounded here).
  TBuffer(IBufferPoster& poster, int32_t aSectorSize, int32_t aBufferSize, int32_t aBlockSize);
  // Aborts a running buffer and joins its threads; a pending end is then dropped.
  ~TBuffer();
  TBuffer(const TBuffer&) = delete;
  TBuffer& operator=(const TBuffer&) = delete;

  // Starts both threads; with bWaitPrefill the writer waits until three quarters of
  // the ring are filled (or the reader reached the end). False when already buffering
  // or when memory or a thread could not be had; the buffer then stays idle.
  bool Start(bool bWaitPrefill);
  // Asks both threads to stop and returns at once: a drive command in progress ends
  // within its own time-out, and the owner's loop keeps running meanwhile. Never ends
  // a thread by force; OnStop(true) follows on the owner's thread once both ended.
  void AbortBuffer();
  // Raised through OnBufferEvent when the writer reaches atSector.
  void PushEvent(int32_t atSector, int32_t Kind, int32_t P1, int32_t P2, int32_t P3, int32_t P4);
  // Lets a writer that waits for the prefill go once the prefill wait was lifted;
  // false when both threads are alive and the writer still waits.
  bool CheckThreadActivity();
  // Hands a report to OnReport on the owner's thread (callable from the writer).
  void SendReportInMainThread(const std::string& Report);

  int32_t MaxSectorSize() const { return FMaxSectorSize; }
  void SetMaxSectorSize(int32_t value);
  int32_t BufferSize() const { return FBufferSize; }
  void SetBufferSize(int32_t value);
  int32_t BlockSize() const { return FBlockSize; }
  void SetBlockSize(int32_t value);
  int32_t SectorIndexMin() const { return FSectorIndexMin; }
  void SetSectorIndexMin(int32_t value);
  int32_t SectorIndexMax() const { return FSectorIndexMax.load(); }
  void SetSectorIndexMax(int32_t value) { FSectorIndexMax.store(value); }

  bool Buffering() const { return FBuffering.load(); }
  bool Aborted() const { return FAborted.load(); }
  bool WriteWaitToStart() const { return FWriteWaitToStart.load(); }
  int32_t ReaderPosition() const { return FReaderPosition.load(); }
  int32_t WriterPosition() const { return FWriterPosition.load(); }
  // Sectors stored and not yet written (ReaderPosition - WriterPosition), 0 while idle.
  // Exact at every block, although the threads hand sectors over in spans.
  int32_t BufferOccupation() const;
  int32_t TotalSectors() const { return SectorIndexMax() - FSectorIndexMin; }
  int32_t WrittenSectors() const { return WriterPosition() - FSectorIndexMin; }
  // Bytes of the slot memory one Start allocates.
  int64_t MemorySize() const;

  TDataSetProc OnQuerySector;
  TDataSetProc OnWriteSector;
  TStartProc OnStartInWriterThread;
  TStartProc OnStart;
  TStopProc OnStopInWriterThread;
  TStopProc OnStop;
  TbufferEventProc OnBufferEvent;
  TBufferReportEvent OnReport;

 private:
  void ReaderExecute();
  void WriterExecute();
  // Calls a data callback; one that throws ends the range early (an abort).
  void CallData(const TDataSetProc& callback, uint8_t* data, int32_t& count, int32_t sector, bool& final);
  // Sectors a waiting side wants to find (free or filled) before it is woken.
  int32_t HandOverSpan() const;
  // Sectors a side moves before it counts them in the fill count.
  int32_t CountSpan() const;
  // Adds what the reader stored to the fill count and wakes a writer waiting for it.
  void ReaderCount(bool final);
  // Takes what the writer wrote from the fill count and wakes a reader waiting for it.
  void WriterCount();
  // One block at position (in slot), or none at the end of the range; true when the
  // range ended.
  bool ReaderStep(int32_t position, int32_t slot);
  bool WriterStep();
  // Sleeps until the writer has freed a span, after polling briefly; false when the
  // reader is to stop.
  bool ReaderWaitForRoom(int32_t wanted);
  // Sleeps until the reader has filled a span (or ended), after polling briefly; false
  // on an abort.
  bool WriterWaitForData();
  // Wakes a sleeping side; the lock is taken first, so the wake cannot fall between
  // the sleeper's last look and its sleep.
  void Wake(std::condition_variable& side);
  int32_t SlotIndex(int32_t sector) const;
  uint8_t* Slot(int32_t index) const;
  void SetAbort();
  void ThreadEnded();
  void SignalEnd();
  void JoinThreads();

  IBufferPoster& FPoster;
  int32_t FMaxSectorSize;
  int32_t FBufferSize;
  int32_t FBlockSize;
  int32_t FSectorIndexMin = 0;
  std::atomic<int32_t> FSectorIndexMax{0};
  std::atomic<bool> FBuffering{false};
  std::atomic<bool> FAborted{false};
  std::atomic<bool> FWriteWaitToStart{false};
  std::unique_ptr<uint8_t[]> FMemory;
  uint8_t* FSlots = nullptr;  // first 16-byte boundary inside FMemory
  // The writer locks the list on every block: away from the fields above, which both
  // threads read on every block.
  alignas(64) TBufferEventList FEvents;

  // Each side's position and what only that side reads, then the fill count both
  // change: each on a cache line of its own, so that one side's stores do not evict
  // what the other reads. A side counts what it moved in spans of several blocks
  // (CountSpan), so the shared line changes hands once a span, not once a block.
  alignas(64) std::atomic<int32_t> FReaderPosition{0};
  int32_t FReaderHeld = 0;  // stored, not yet added to the fill count
  int32_t FReaderRoom = 0;  // free slots the reader knows of
  alignas(64) std::atomic<int32_t> FWriterPosition{0};
  int32_t FWriterHeld = 0;       // written, not yet taken from the fill count
  int32_t FWriterAvailable = 0;  // filled slots the writer knows of
  alignas(64) std::atomic<int32_t> FBufferOccupation{0};
  // Each side says it sleeps and what it waits for, so the other wakes it only then:
  // set before the sleeper looks at the fill count a last time, read after each step.
  alignas(64) std::atomic<bool> FReaderWaiting{false};
  std::atomic<bool> FWriterWaiting{false};
  std::atomic<int32_t> FReaderWants{0};
  std::atomic<int32_t> FWriterWants{0};

  // One lock for the threads' sleeps and their ends; a side takes it only to sleep or
  // to wake the other.
  alignas(64) std::mutex FLock;
  std::condition_variable FReaderWake;
  std::condition_variable FWriterWake;
  bool FAbort = false;
  // Set under the lock; read without it between blocks.
  std::atomic<bool> FReaderDone{false};
  std::atomic<bool> FWriterDone{false};
  bool FWriterGo = false;
  int FLiveThreads = 0;
  std::thread FReader;
  std::thread FWriter;

  // Posted calls hold a weak reference, so one arriving after destruction does nothing.
  std::shared_ptr<TBuffer*> FSelf;
};
