// The disc state outlives its writer: WRITEs between two saves of state.json are kept
// in the progress record, so a writer killed at any moment leaves a valid state that
// holds every sector it acknowledged, and a second opener sees them too.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "platform/vrec/DriveLock.h"
#include "platform/vrec/StateFiles.h"
#include "platform/vrec/VirtualDrive.h"
#include "platform/vrec/VirtualRecorder.h"
#include "platform/vrec/tests/RecorderTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace fenwix::platform::vrec::test {
namespace {

constexpr uint16_t kBlocks = 16;

// Sector lba: its own address in the first 8 bytes, then a fill.
std::vector<uint8_t> Sectors(int64_t lba, uint16_t blocks) {
  std::vector<uint8_t> out(size_t(blocks) * 2048, 0x5A);
  for (uint16_t i = 0; i < blocks; ++i) {
    const int64_t at = lba + i;
    std::memcpy(&out[size_t(i) * 2048], &at, sizeof at);
  }
  return out;
}

// Child: writes 16-sector blocks from `from` on and reports each acknowledged end.
[[noreturn]] void WriteUntilKilled(const std::string& folder, int64_t from, int report) {
  std::string error;
  auto device = OpenScsiDevice(folder, DeviceOpenMode::Shared, &error);
  if (!device) ::_exit(3);
  for (int64_t lba = from;; lba += kBlocks) {
    if (!Send(*device, Write10(lba, kBlocks), Sectors(lba, kBlocks)).Good()) ::_exit(4);
    const int64_t acked = lba + kBlocks;
    if (::write(report, &acked, sizeof acked) != sizeof acked) ::_exit(5);
  }
}

// Reads reports until one reaches `until` or the child has gone; the last one read.
int64_t WaitForAcknowledged(int report, int64_t until) {
  int64_t last = -1, value = 0;
  while (::read(report, &value, sizeof value) == sizeof value) {
    last = value;
    if (last >= until) break;
  }
  return last;
}

int64_t Drain(int report, int64_t last) {
  for (int64_t value; ::read(report, &value, sizeof value) == sizeof value;) last = value;
  return last;
}

TEST(StateSaving, AWriterKilledAnyTimeLosesNoAcknowledgedSector) {
  const std::string folder = MakeDrive("bd", "bd-r");
  ClearAttention(*Open(folder));
  int64_t recorded = 0;
  // Kills land at different distances from the last state.json save.
  for (int64_t step : {700, 2400, 5100, 9000}) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      WriteUntilKilled(folder, recorded, pipeFds[1]);
    }
    ::close(pipeFds[1]);
    int64_t acked = WaitForAcknowledged(pipeFds[0], recorded + step);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    acked = Drain(pipeFds[0], acked);
    ::close(pipeFds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself, status " << status;
    ASSERT_GE(acked, recorded + step);

    const MediumState state = ReadDriveState(folder);
    ASSERT_EQ(state.tracks.size(), 1u);
    // Every acknowledged sector is recorded; at most the WRITE in flight is more.
    EXPECT_GE(state.tracks[0].written, acked);
    EXPECT_LE(state.tracks[0].written, acked + kBlocks);
    recorded = state.tracks[0].written;

    const std::string exported = fenwix::test::MakeTempDir("export").string() + "/disc.iso";
    ASSERT_EQ(ExportMedium(folder, exported, false), recorded);
    const std::string bytes = fenwix::test::ReadFile(exported);
    ASSERT_EQ(int64_t(bytes.size()), recorded * 2048);
    for (int64_t lba = 0; lba < recorded; lba += 97) {
      int64_t at = -1;
      std::memcpy(&at, bytes.data() + lba * 2048, sizeof at);
      ASSERT_EQ(at, lba) << "sector " << lba << " after a kill at " << acked;
    }
  }
}

// The drive's lock dies with a holder killed in the middle of a command, and a lock
// file an earlier build left (empty, or of another layout) is set up again.
TEST(StateSaving, TheDrivesLockOutlivesNoHolderAndNoOldLockFile) {
  const std::string folder = MakeDrive("bd", "bd-r");
  const std::string lockFile = DriveFiles{folder}.Lock();
  for (const std::string& old : {std::string(), std::string(200, 'x')}) fenwix::test::WriteFile(lockFile, old);
  ClearAttention(*Open(folder));
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DriveLock lock(lockFile);
    lock.lock();
    const char held = 1;
    if (::write(pipeFds[1], &held, 1) != 1) ::_exit(5);
    ::pause();
    ::_exit(0);
  }
  char held = 0;
  ASSERT_EQ(::read(pipeFds[0], &held, 1), 1);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  auto device = Open(folder);
  ASSERT_TRUE(Send(*device, Write10(0, kBlocks), Sectors(0, kBlocks)).Good());
  EXPECT_EQ(ReadDriveState(folder).tracks[0].written, kBlocks);
}

int64_t NextWritable(IScsiDevice& device) {
  const Reply info = Send(device, TrackInfo(1), {}, 48);
  EXPECT_TRUE(info.Good());
  return Be(info.data, 12, 4);
}

TEST(StateSaving, ASecondOpenerSeesAndKeepsTheWritesOfTheFirst) {
  const std::string folder = MakeDrive("bd", "bd-r");
  auto writer = Open(folder);
  ClearAttention(*writer);
  auto other = Open(folder);
  int64_t lba = 0;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 20; ++i, lba += kBlocks)
      ASSERT_TRUE(Send(*writer, Write10(lba, kBlocks), Sectors(lba, kBlocks)).Good());
    EXPECT_EQ(NextWritable(*other), lba);
    EXPECT_EQ(ReadDriveState(folder).tracks[0].written, lba);
    // The other opener changes the state (locks or frees the tray) and saves it whole: the writes
    // it did not make stay, and the writer goes on at its address.
    ASSERT_TRUE(Send(*other, {0x1E, 0, 0, 0, uint8_t(round % 2 == 0), 0}).Good());
  }
  ASSERT_TRUE(Send(*writer, Write10(lba, kBlocks), Sectors(lba, kBlocks)).Good());
  EXPECT_EQ(NextWritable(*writer), lba + kBlocks);
  // Taking the disc out and putting a new one in leaves no old progress behind.
  InsertMedium(folder, "bd-r");
  EXPECT_TRUE(ReadDriveState(folder).tracks.empty() || ReadDriveState(folder).tracks[0].written == 0);
}

}  // namespace
}  // namespace fenwix::platform::vrec::test
