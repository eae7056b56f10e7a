// The virtual recorder taking a BD-R write: WRITE(10) commands of 16 sectors, and of 64
// (the 128 KiB the recorder reports as its largest transfer, as the drive layer sends
// them), through the pass-through call, onto a fresh disc each pass. The recorder should
// not be what limits a write to a virtual drive.
//
// Size: FENWIX_BENCH_VREC_MIB (2048) MiB; the drive folder lives under
// FENWIX_BENCH_VREC_DIR (/dev/shm, a tmpfs) and goes at exit.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/scsi/PassThrough.h"
#include "platform/vrec/VirtualDrive.h"

namespace {

namespace fs = std::filesystem;
namespace vrec = fenwix::platform::vrec;
using namespace fenwix::platform;

int64_t EnvOr(const char* name, int64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoll(text, nullptr, 10) : fallback;
}

fs::path DriveFolder() {
  const char* root = std::getenv("FENWIX_BENCH_VREC_DIR");
  return fs::path(root && *root ? root : "/dev/shm") / ("fenwix_bench_vrec_" + std::to_string(::getpid()));
}

bool Send(IScsiDevice& device, std::vector<uint8_t> cdb, std::vector<uint8_t>& data) {
  SCSI_PASS_THROUGH_DIRECT_WITH_BUFFER record{};
  record.spt.CdbLength = uint8_t(cdb.size());
  std::copy(cdb.begin(), cdb.end(), record.spt.Cdb);
  record.spt.DataIn = data.empty() ? SCSI_IOCTL_DATA_UNSPECIFIED : SCSI_IOCTL_DATA_OUT;
  record.spt.DataBuffer = data.empty() ? nullptr : data.data();
  record.spt.DataTransferLength = uint32_t(data.size());
  record.spt.SenseInfoLength = sizeof record.ucSenseBuf;
  record.spt.TimeOutValue = 60;
  record.spt.SenseInfoOffset = offsetof(SCSI_PASS_THROUGH_DIRECT_WITH_BUFFER, ucSenseBuf);
  return device.ScsiPassThroughDirect(record) && record.spt.ScsiStatus == 0;
}

std::vector<uint8_t> Write10(uint32_t lba, uint16_t blocks) {
  return {0x2A,         0, uint8_t(lba >> 24),   uint8_t(lba >> 16), uint8_t(lba >> 8),
          uint8_t(lba), 0, uint8_t(blocks >> 8), uint8_t(blocks),    0};
}

void BM_VirtualBdrWrite(benchmark::State& state) {
  const auto blocks = uint16_t(state.range(0));
  const fs::path folder = DriveFolder();
  vrec::CreateVirtualDrive(folder.string(), "bd");
  const int64_t sectors = (EnvOr("FENWIX_BENCH_VREC_MIB", 2048) << 20) / 2048;
  std::vector<uint8_t> data(size_t{blocks} * 2048, 0x5A), none;
  int64_t moved = 0;
  for (auto _ : state) {
    state.PauseTiming();
    vrec::InsertMedium(folder.string(), "bd-r");
    auto device = OpenScsiDevice(folder.string(), DeviceOpenMode::Shared);
    // The unit attention of the insertion, then a ready drive.
    if (!device || (Send(*device, {0, 0, 0, 0, 0, 0}, none), !Send(*device, {0, 0, 0, 0, 0, 0}, none))) {
      state.SkipWithError("virtual drive not ready");
      break;
    }
    state.ResumeTiming();
    for (int64_t lba = 0; lba < sectors; lba += blocks) {
      if (!Send(*device, Write10(uint32_t(lba), blocks), data)) {
        state.SkipWithError("WRITE failed");
        break;
      }
      moved += int64_t{blocks} * 2048;
    }
  }
  state.SetBytesProcessed(moved);
  std::error_code ec;
  fs::remove_all(folder, ec);
}
BENCHMARK(BM_VirtualBdrWrite)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
