// The virtual recorder taking a BD-R write: WRITE(10) commands of 16 sectors, as the
// drive layer sends them, through the pass-through call, onto a fresh disc each round;
// beside it the floors, plain pwrite calls of the same bytes from the same buffer into a
// fresh file in the same folder: 32 KiB (one WRITE's data) and 1 MiB (the pieces an
// image writer uses). The first ratio is the recorder's own cost per command, the
// second what the kernel charges per call. Each round runs the three back to back; the
// medians and the per-round ratios are printed. The recorder should not be what limits
// a write to a virtual drive.
//
// Size: FENWIX_BENCH_VREC_MIB (2048) MiB; FENWIX_BENCH_VREC_ROUNDS (7) rounds; the drive
// folder lives under FENWIX_BENCH_VREC_DIR (/dev/shm, a tmpfs) and goes at exit.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/PairedRatios.h"
#include "platform/scsi/PassThrough.h"
#include "platform/vrec/VirtualDrive.h"

namespace {

namespace fs = std::filesystem;
namespace vrec = fenwix::platform::vrec;
using namespace fenwix::platform;
using Clock = std::chrono::steady_clock;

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

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Seconds for bytes of 16-sector WRITEs onto a fresh BD-R; 0 on a failure.
double RecorderWrite(const fs::path& folder, int64_t bytes) {
  constexpr uint16_t kBlocks = 16;
  vrec::InsertMedium(folder.string(), "bd-r");
  auto device = OpenScsiDevice(folder.string(), DeviceOpenMode::Shared);
  std::vector<uint8_t> data(size_t{kBlocks} * 2048, 0x5A), none;
  // The unit attention of the insertion, then a ready drive.
  if (!device || (Send(*device, {0, 0, 0, 0, 0, 0}, none), !Send(*device, {0, 0, 0, 0, 0, 0}, none))) return 0;
  const auto start = Clock::now();
  for (int64_t lba = 0; lba < bytes / 2048; lba += kBlocks)
    if (!Send(*device, Write10(uint32_t(lba), kBlocks), data)) return 0;
  return Since(start);
}

// Seconds for bytes of pwrite calls of piece bytes into a fresh file; 0 on a failure.
double PlainWrite(const fs::path& folder, int64_t bytes, size_t piece) {
  const std::string file = (folder / "plain.img").string();
  ::unlink(file.c_str());
  std::vector<uint8_t> data(piece, 0x5A);
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  const auto start = Clock::now();
  bool ok = true;
  for (int64_t at = 0; ok && at < bytes; at += int64_t(piece))
    ok = ::pwrite(fd, data.data(), piece, at) == ssize_t(piece);
  const double seconds = Since(start);
  ::close(fd);
  ::unlink(file.c_str());
  return ok ? seconds : 0;
}

}  // namespace

int main() {
  const int64_t bytes = EnvOr("FENWIX_BENCH_VREC_MIB", 2048) << 20;
  const int rounds = static_cast<int>(EnvOr("FENWIX_BENCH_VREC_ROUNDS", 7));
  const fs::path folder = DriveFolder();
  vrec::CreateVirtualDrive(folder.string(), "bd");
  std::vector<double> recorder, plain32, plain1024;
  bool failed = false;
  for (int i = 0; i < rounds; ++i) {
    recorder.push_back(RecorderWrite(folder, bytes));
    // The disc's pages go before the floors run, as each round starts on a fresh disc.
    vrec::InsertMedium(folder.string(), "bd-r");
    plain32.push_back(PlainWrite(folder, bytes, 32 << 10));
    plain1024.push_back(PlainWrite(folder, bytes, 1 << 20));
    failed = failed || recorder.back() == 0 || plain32.back() == 0 || plain1024.back() == 0;
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (failed) std::printf("a run failed\n");
  std::printf("%lld MiB onto %s, %d rounds\n", static_cast<long long>(bytes >> 20), folder.parent_path().c_str(),
              rounds);
  fenwix::bench::PrintRatioHeader();
  fenwix::bench::PrintRatioRow("recorder, 16-sector WRITEs", "pwrite 32 KiB", recorder, plain32, "s");
  fenwix::bench::PrintRatioRow("pwrite 32 KiB", "pwrite 1 MiB", plain32, plain1024, "s");
  return failed ? 1 : 0;
}
