// The ring buffer's two threads: the reader fills slots from the image stream, the
// writer sends each block with WRITE(10), waits for room in the drive's own buffer,
// and decides from the sense data whether to retry, wait, recover or give up.
// Every wait goes through the process clock, so tests let minutes pass at once.

#include <cstring>

#include "apps/engine/core/EngineRun.h"
#include "apps/manager/project/FenwixProject.h"
#include "drive/mmc/BufferCapacity.h"
#include "drive/mmc/ProfileTables.h"
#include "drive/mmc/TrackInformation.h"
#include "drive/scsi/AbstractDevice.h"
#include "drive/write/BusyWriteWait.h"
#include "drive/write/Write10.h"
#include "drive/write/WriteEngine.h"
#include "drive/write/WriteFailure.h"
#include "foundation/log/Log.h"
#include "foundation/streams/Stream.h"
#include "image/cd/CdSector.h"
#include "platform/clock/Clock.h"

namespace {

using fenwix::platform::Clock;

constexpr int32_t kUserBytes = 2048;
// A drive that never answers READ BUFFER CAPACITY during a long wait is given up
// after this many tries.
constexpr int kCapacityReadTries = 50;
constexpr const char* kWriteError = "Write error at %d (%d) - %s";
// A block refused with an invalid address during recovery is written this often more.
constexpr int kRecoveryRewrites = 2;
// A drive that lets a WRITE time out twice is not coming back for this block.
constexpr int kWriteTimeOuts = 2;

// Reads Count bytes, zero-filling what the stream did not deliver.
void ReadOrZero(TStream& stream, uint8_t* at, int64_t bytes) {
  int64_t got = 0;
  while (got < bytes) {
    const int64_t n = stream.Read(at + got, bytes - got);
    if (n <= 0) break;
    got += n;
  }
  std::memset(at + got, 0, size_t(bytes - got));
}

TRawSector RawAt(uint8_t* at) { return TRawSector(at, kRawSectorSize); }

}  // namespace

void TEngineRun::QuerySector(uint8_t* Data, int32_t& Count, int32_t SectorIndex, bool& Final) {
  try {
    const int32_t size = WriteEngine()->WriteSectorSize;
    const bool raw = WriteEngine()->RawData;
    const bool audio = FProject->ProjectMode() == PROJECT_KIND_AUDIOCD;
    int32_t first = 0;
    if (SectorIndex < 0) {
      // The pre-gap before the first track: empty Mode 1 sectors with their addresses.
      const int32_t c = std::min(Count, -SectorIndex);
      std::memset(Data, 0, size_t(c) * size_t(size));
      if (!audio && size == int32_t(kRawSectorSize))
        for (int32_t d = 0; d < c; ++d) {
          uint8_t* sector = Data + size_t(d) * size_t(size);
          BuildRawSector(RawAt(sector), kCdSectorMode1, SectorIndex + d + 150);
          if (raw) ScrambleRawSector(RawAt(sector), false, kRawSectorSize);
        }
      first = c;
    }
    uint8_t* rest = Data + size_t(first) * size_t(size);
    const int32_t n = Count - first;
    if (n <= 0) return;
    if (audio || size == kUserBytes) {
      ReadOrZero(*ReadStream, rest, int64_t(n) * size);
      if (raw && !audio)
        for (int32_t d = 0; d < n; ++d)
          ScrambleRawSector(RawAt(rest + size_t(d) * size_t(size)), false, kRawSectorSize);
    } else {
      // A larger slot carries a whole sector built around the 2048 user bytes: sync,
      // header and EDC/ECC, never stale bytes.
      for (int32_t d = 0; d < n; ++d) {
        uint8_t* sector = rest + size_t(d) * size_t(size);
        std::memset(sector, 0, size_t(size));
        ReadOrZero(*ReadStream, sector + 16, kUserBytes);
        BuildRawSector(RawAt(sector), kCdSectorMode1, SectorIndex + first + d + 150);
        if (raw) ScrambleRawSector(RawAt(sector), false, kRawSectorSize);
      }
    }
  } catch (const std::exception& e) {
    Count = 0;
    Final = true;
    AddToLogFmt(LK_CRITICAL, QStringLiteral("Read error: %s"), {QString::fromUtf8(e.what())});
  }
}

bool TEngineRun::ReadDriveBuffer(int32_t& FreeBlocks) {
  TReadbufferCapacity capacity(WriteEngine()->Device());
  if (!capacity.ReadPage()) return false;
  FreeBlocks = int32_t(capacity.AvailableSpace() / 2048);
  FInt_Buffer_Capacity = std::max(FInt_Buffer_Capacity, int32_t(capacity.BufferSize() / 2048));
  return true;
}

void TEngineRun::FailWrite(const char* Text, int32_t SectorIndex, int32_t Count, bool& Final) {
  TAbstractDevice& drive = *WriteEngine()->Device();
  FFailedSector = SectorIndex;
  // A drive that no longer answers, a medium taken out or a unit attention is no
  // fault of the medium's brand.
  const TSense& sense = drive.Sense();
  FFailedBesideTheMedium =
      !drive.TransportFailure().empty() || sense.Key == kSenseUnitAttention || sense.Asc == kAscMediumNotPresent;
  FFailedOutOfRoom = drive.Sense().Is(kSenseIllegalRequest, kAscLbaOutOfRange);
  FMediaStats.SetErrorCode(drive.SenseKey(), drive.Asc(), drive.AscQ());
  AddToLogFmt(LK_ERROR, QString::fromLatin1(Text),
              {SectorIndex, Count, QString::fromStdString(drive.GetSenseDetails())});
  Final = true;
}

void TEngineRun::WriteSectors(uint8_t* Data, int32_t& Count, int32_t SectorIndex, bool& Final) {
  TAbstractDevice* drive = WriteEngine() ? WriteEngine()->Device() : nullptr;
  if (!drive) {
    AddToLog(LK_ERROR, QStringLiteral("Can't continue burning: Device is no longer available"));
    Final = true;
    return;
  }
  if (FFirstWriteTime == 0) FFirstWriteTime = Clock().NowMs();
  WaitForDriveBufferRoom(Count, SectorIndex);
  bool recovering = false;
  if (WriteBlock(*drive, Data, Count, SectorIndex, recovering, Final))
    ReportBlockWritten(*drive, Count, SectorIndex, recovering);
}

void TEngineRun::WaitForDriveBufferRoom(int32_t Count, int32_t SectorIndex) {
  if (!FSupport_Int_Buffer || FFreeBlockRemaining >= Count) return;
  int32_t free = 0;
  if (!ReadDriveBuffer(free)) return;
  const int64_t start = Clock().NowMs();
  while (SectorIndex > 0 && free < Count && Clock().NowMs() - start < 3000) {
    Clock().SleepMs(50);
    ReadDriveBuffer(free);
  }
  FFreeBlockRemaining = free;
}

bool TEngineRun::WriteBlock(TAbstractDevice& Drive, uint8_t* Data, int32_t Count, int32_t SectorIndex, bool& Recovering,
                            bool& Final) {
  const int timeOut = SectorIndex == 0 ? 180000 : 80000;
  const auto sectorBytes = uint32_t(WriteEngine()->WriteSectorSize);
  int refusals = 0, timeOuts = 0;
  for (int tries = 0;; ++tries) {
    Drive.SetMesureCmdTime(true);
    if (Write10(Drive, uint32_t(SectorIndex), uint16_t(Count), sectorBytes, Data, timeOut)) return true;
    if (Drive.LastCommandTimedOut()) {
      // Logged at once: the wait was long and silent.
      AddToLogFmt(LK_WARNING, QStringLiteral("Write at %d (%d) - %s"),
                  {SectorIndex, Count, QString::fromStdString(Drive.GetSenseDetails())});
      if (++timeOuts >= kWriteTimeOuts) {
        FailWrite(kWriteError, SectorIndex, Count, Final);
        return false;
      }
      continue;
    }
    if (Recovering && Drive.Sense().IsInvalidAddressForWrite()) {
      AddToLog(LK_WARNING, QStringLiteral("Reporting invalid address for write during recovery - trying to continue"));
      if (++refusals > kRecoveryRewrites) {
        FailWrite("Write error recovery failed at %d (%d) - %s", SectorIndex, Count, Final);
        return false;
      }
      // The drive may have recorded the block before it refused the retry; otherwise
      // the block is written again, never left as a hole.
      if (BlockRecorded(Drive, SectorIndex, Count)) return true;
      continue;
    }
    RetryAfterFailure(Drive, Count, SectorIndex, tries, Recovering, Final);
    if (Final) return false;
  }
}

bool TEngineRun::BlockRecorded(TAbstractDevice& Drive, int32_t SectorIndex, int32_t Count) {
  // Overwrite media have no next writable address to tell.
  if (IsOverwriteProfile(WriteEngine()->LastProfile)) return false;
  TTrackInformation track(&Drive);
  track.AddressOrNumberType = 0;
  track.LBAOrTrackNumber = uint32_t(SectorIndex);
  if (!track.ReadPage() || !track.NWA_Valid()) return false;
  if (int64_t(track.NewWritableAddress()) < int64_t(SectorIndex) + Count) return false;
  AddToLogFmt(LK_INFO, QStringLiteral("The block at %d (%d) was recorded during recovery"), {SectorIndex, Count});
  return true;
}

void TEngineRun::RetryAfterFailure(TAbstractDevice& Drive, int32_t Count, int32_t SectorIndex, int Tries,
                                   bool& Recovering, bool& Final) {
  switch (ClassifyWriteFailure(Drive.Sense())) {
    case TWriteFailure::NoSense:
      Clock().SleepMs(100);
      if ((Tries > 15 && SectorIndex < 4096) || Tries > 300) FailWrite(kWriteError, SectorIndex, Count, Final);
      return;
    case TWriteFailure::UnitNotReady: WaitWhileUnitNotReady(Drive, Count, SectorIndex, Tries, Final); return;
    case TWriteFailure::Transient:
      Drive.Ready(2);
      Clock().SleepMs(100);
      if (Tries > 5) FailWrite(kWriteError, SectorIndex, Count, Final);
      return;
    case TWriteFailure::RecoveryNeeded:
      if (Drive.CmdExecutionTime() > 0)
        AddToLogFmt(LK_INFO, QStringLiteral("Try #%d - duration %d µs"), {Tries, Drive.CmdExecutionTime()});
      Recovering = true;
      if (Tries > 15) {
        FailWrite("Write error recovery failed at %d (%d) - %s", SectorIndex, Count, Final);
        return;
      }
      if (Tries == 0) {
        AddToLogFmt(LK_WARNING, QStringLiteral("Write error - %s - Info %d - CSI %d"),
                    {QString::fromStdString(Drive.GetSenseDetails()), Drive.SenseInfo(),
                     int(Drive.SenseCommandSpecificInfo())});
        AddToLogFmt(LK_WARNING, QStringLiteral("at sector %d (%d) - recover sequence started"), {SectorIndex, Count});
      }
      Clock().SleepMs(100);
      Drive.Ready(2);
      return;
    case TWriteFailure::Fatal: FailWrite(kWriteError, SectorIndex, Count, Final); return;
  }
}

void TEngineRun::WaitWhileUnitNotReady(TAbstractDevice& Drive, int32_t Count, int32_t SectorIndex, int Tries,
                                       bool& Final) {
  const auto [step, limit] = BusyWriteWaitAt(SectorIndex);
  int waited = 0;
  if (FSupport_Int_Buffer) {
    int32_t free = 0;
    bool read = false;
    for (int i = 0; i < kCapacityReadTries && !(read = ReadDriveBuffer(free)); ++i) Clock().SleepMs(step);
    if (!read) {
      FailWrite("Write error at %d (%d) - the drive does not report its buffer - %s", SectorIndex, Count, Final);
      return;
    }
    const int32_t target = std::min(free, FInt_Buffer_Capacity - Count);
    do {
      Clock().SleepMs(step);
      waited += step;
      read = ReadDriveBuffer(free);
    } while (waited <= limit && !(read && free >= target));
    FFreeBlockRemaining = free;
  } else if (Tries > kBusyWriteRetries) {
    FFailedSector = SectorIndex;
    FMediaStats.SetErrorCode(kSenseNotReady, kAscLogicalUnitNotReady, 0x08);
    AddToLogFmt(LK_ERROR, QStringLiteral("Write error at %d (%d) - Giving up retrying"), {SectorIndex, Count});
    Final = true;
  } else if (!WaitUntilReadyAfterBusyWrite(Drive, SectorIndex)) {
    FailWrite(kWriteError, SectorIndex, Count, Final);
  }
}

void TEngineRun::ReportBlockWritten(TAbstractDevice& Drive, int32_t Count, int32_t SectorIndex, bool Recovering) {
  FFreeBlockRemaining -= Count;
  if (Recovering) AddToLog(LK_WARNING, QStringLiteral("Write error recovery success"));
  if (SectorIndex == 0 && WriteEngine()->WriteMethod != WRM_DVDRDAO && WriteEngine()->WriteMethod != WRM_DVDRPACKET) {
    Clock().SleepMs(10);
    for (int i = 0; i < 31 && !Drive.Ready(0); ++i) Clock().SleepMs(1000);
  }
  if (!FLeadInTimeDetermined && SectorIndex >= 1000) {
    FLeadInTimeDetermined = true;
    AddToLogFmt(LK_INFO, QStringLiteral("Lead-in burning time (mS) %d"), {Clock().NowMs() - FFirstWriteTime});
  }
}

void TEngineRun::WriterThreadStarted() {
  FFirstWriteTime = 0;
  FLeadInTimeDetermined = false;
  FInt_Buffer_Capacity = 0;
  FFreeBlockRemaining = 0;
  int32_t free = 0;
  FSupport_Int_Buffer = WriteEngine() && WriteEngine()->Device() && ReadDriveBuffer(free);
  if (FSupport_Int_Buffer) FInt_Buffer_Capacity = free;
}

void TEngineRun::WriterThreadStopped(bool Aborted) {
  if (Aborted && FFailedSector > 2000) AddToLog(LK_INFO, QStringLiteral("Finalizing..."));
}
