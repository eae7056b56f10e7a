#include "drive/write/BlankPlusRW.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <vector>

#include "drive/mmc/FormatCapacities.h"
#include "drive/mmc/ModePage5.h"
#include "drive/scsi/AbstractDevice.h"
#include "drive/write/Write10.h"
#include "foundation/system/Format.h"
#include "image/iso/IsoVD.h"
#include "platform/clock/Clock.h"

namespace {

using fenwix::platform::Clock;

constexpr int32_t kChunk = 16;
constexpr int32_t kQuickEraseEnd = 1024;
constexpr int32_t kDefaultEraseEnd = 2295104;
constexpr int64_t kBusyRetryMs = 60000;

std::string Text(const char* pattern, std::initializer_list<TFormatArg> args) {
  return SafeFormat(QString::fromLatin1(pattern), args).toStdString();
}

// An empty primary descriptor (no identifiers, no dates, no space) and a terminator.
void PutEmptyFileSystem(uint8_t* buffer) {
  TIsoVD pvd;
  pvd.SetJolietLevel(0);
  pvd.SetVolumeSetSize(1);
  pvd.SetVolumeSequenceNumber(1);
  pvd.SetLogicalBlockSize(2048);
  pvd.BuildEmptyRootDirectoryRecord();
  pvd.SetVolumeSpaceSize(0);
  pvd.SetFileStructureVersion(1);
  std::memcpy(buffer, pvd.pVd().data(), kIsoSectorSize);
  TIsoVD terminator;
  terminator.SetVolumeDescriptorType(255);
  terminator.SetVolumeDescriptorVersion(1);
  std::memset(buffer + kIsoSectorSize, 0, kIsoSectorSize);
  std::memcpy(buffer + kIsoSectorSize, terminator.pVd().data(), 7);
}

}  // namespace

TBlankPlusRW::TBlankPlusRW(TAbstractDevice* aDevice) : TLongOp(aDevice) { OpName = "Erase DVD+RW Media"; }

TBlankPlusRW::~TBlankPlusRW() {
  FCancel = true;
  if (FThread.joinable()) FThread.join();
}

bool TBlankPlusRW::StartBlank() {
  if (InProgress() || FThread.joinable() || !Device()) return false;
  FCancel = false;
  FCurrentLba = 0;
  LoadEstimate();
  Start();
  SetPollDelay(2500);
  std::weak_ptr<int> alive = FAlive;
  FThread = std::thread([this, alive] {
    bool ok = false;
    try {
      ok = EraseBody();
    } catch (const std::exception& e) {
      FThreadFailure = Text("Exception encountered in writer thread [%s]", {e.what()});
    }
    LongOpScheduler().Post([this, alive, ok] {
      if (alive.lock()) ThreadEnded(ok);
    });
  });
  return true;
}

void TBlankPlusRW::ThreadEnded(bool ok) {
  if (FThread.joinable()) FThread.join();
  FFailureText = FThreadFailure;
  Complete(ok && !FCancel);
}

bool TBlankPlusRW::EraseBody() {
  TAbstractDevice* dev = Device();
  FThreadFailure.clear();
  if (!dev->Ready(8)) {
    FThreadFailure = Text("Unit not ready. %s", {dev->GetSenseDetails()});
    return false;
  }
  FCurrentLba = 0;
  int32_t last = kQuickEraseEnd;
  if (!QuickOp) {
    TReadFormatCapacities list(dev);
    last = list.ReadPage() ? int32_t(list.CurrentNumberOfBlocks()) : kDefaultEraseEnd;
  }
  FLastLba = last;
  TModePage5 page(dev);
  if (!page.ReadPage()) {
    FThreadFailure = Text("Can't read write parameters mode page. %s", {dev->GetSenseDetails()});
    return false;
  }
  if (!dev->Ready(5)) {
    FThreadFailure = Text("Unit not ready after getting MP5. %s", {dev->GetSenseDetails()});
    return false;
  }
  page.SetUpDataSessionAtOnce(kNoNextSession);
  if (!page.WritePage()) {
    FThreadFailure = Text("Can't set write parameters mode page. %s", {dev->GetSenseDetails()});
    return false;
  }
  std::vector<uint8_t> buffer(size_t(kChunk) * 2048, 0);
  int32_t lba = 0;
  while (lba < last && !FCancel) {
    if (lba == 16)
      PutEmptyFileSystem(buffer.data());
    else
      std::memset(buffer.data(), 0, 2 * kIsoSectorSize);
    if (!WriteChunk(lba, buffer.data())) break;
    lba += kChunk;
    FCurrentLba = lba;
  }
  dev->SynchronizeCache();
  return lba >= last;
}

// WRITE(10) of 16 sectors; a drive busy with a long write (2/04/08) gets the chunk
// again after the last write's duration, for up to a minute.
bool TBlankPlusRW::WriteChunk(int32_t lba, uint8_t* buffer) {
  TAbstractDevice* dev = Device();
  const int64_t firstMs = Clock().NowMs();
  for (;;) {
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = Write10(*dev, uint32_t(lba), kChunk, 2048, buffer, lba == 0 ? 180000 : 140000);
    const int64_t us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
    if (ok) {
      FLastWriteUs = us;
      return true;
    }
    if (!dev->Sense().IsLongWriteInProgress() || Clock().NowMs() - firstMs >= kBusyRetryMs) {
      FThreadFailure = Text("Writing sector %d(%d) - %s", {lba, kChunk, dev->GetSenseDetails()});
      return false;
    }
    Clock().SleepMs(FLastWriteUs / 1000 + 1);
  }
}

void TBlankPlusRW::PollStep() {
  const int32_t current = FCurrentLba.load();
  if (current <= 0) {
    ReportProgressFromSense(nullptr);
    return;
  }
  const double r = double(FLastLba.load()) / current;
  const TDateTime elapsed = Elapsed();
  const TDateTime total = elapsed * r;
  RaiseProgress(total - elapsed, uint16_t(std::trunc(65535.0 / std::max(r, 1.0))));
}
