// The drive object on a virtual recorder, reached by drive letter through the
// pass-through layer as a real drive would be.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "drive/scsi/SptiDevice.h"
#include "platform/clock/Clock.h"
#include "platform/drives/DriveLetterTable.h"
#include "platform/vrec/FaultRules.h"
#include "platform/vrec/StateFiles.h"
#include "platform/vrec/VirtualDrive.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace vrec = fenwix::platform::vrec;

// A DVD recorder with a blank DVD+R, known to the drive-letter table. Settled: the
// unit attention of the insertion has been answered.
struct VirtualDrive {
  std::string folder;
  char letter = 0;

  // Without a folder this makes a new drive with a blank disc. With one it joins a drive that
  // another process has made, as the child roles do, and leaves its pending unit attention alone
  // whatever settle says.
  explicit VirtualDrive(const std::string& existing = {}, bool settle = true) {
    folder = existing;
    if (folder.empty()) {
      folder = (fenwix::test::MakeTempDir("vd") / "drive").string();
      vrec::CreateVirtualDrive(folder, "dvdrw");
      vrec::InsertMedium(folder, "dvd+r");
    }
    // Set before the table is built, so the table can find this folder. The variable holds for the
    // whole process and stays set after the object is gone.
    setenv("FENWIX_VIRTUAL_DRIVES", folder.c_str(), 1);
    const fenwix::platform::DriveLetterTable table;
    // The letter stays 0 when the table does not know the folder.
    if (auto e = table.FindByPath(folder)) letter = e->letter;
    // A short-lived device sends one readiness query, which uses up the unit attention, and closes
    // again before the test opens its own.
    if (settle && existing.empty()) TSptiDevice(nullptr, letter, 9).Ready(0);
  }
  // Replaces the rules as a whole: an empty list lifts the earlier ones, and devices that are
  // already open notice the change.
  void Faults(const std::vector<vrec::FaultRule>& rules) const {
    vrec::SaveFaultRules(rules, vrec::DriveFiles{folder}.Faults());
  }
};

// Refuses the matching commands numbered from to to, by default just the first; to = 0 means
// without end. With cdbByte at -1 the operation code alone decides, otherwise that CDB byte must
// equal cdbValue. The sense 05/24/00 reads back from the drive as 0x052400.
vrec::FaultRule Refuse(int opcode, int from = 1, int to = 1, int cdbByte = -1, int cdbValue = 0) {
  vrec::FaultRule r;
  r.opcode = opcode;
  r.from = from;
  r.to = to;
  r.cdbByte = cdbByte;
  r.cdbValue = cdbValue;
  r.action = vrec::FaultAction::Sense;
  r.sense = vrec::ParseSense("05/24/00");
  return r;
}

TEST(VirtualRecorderDrive, IdentityAndReadiness) {
  // Left unsettled on purpose: the probe in the drive's constructor has to meet the unit
  // attention.
  VirtualDrive vd({}, false);
  ASSERT_NE(vd.letter, 0);
  TSptiDevice d(nullptr, vd.letter, 0);
  ASSERT_TRUE(d.Online());
  EXPECT_EQ(d.DevType(), 5);
  EXPECT_FALSE(d.VendorID().empty());
  // The probe met the unit attention of the insertion; asked again it passes.
  EXPECT_FALSE(d.AcceptModeSense10());
  // Key, ASC and ASCQ take one byte each: 06/28/00 becomes 0x062800.
  EXPECT_EQ(d.DwSense(), 0x062800u);
  EXPECT_TRUE(d.ProbeModeSense10());
  // A drive reached by letter uses the character code as its unit code, so 'E' would give 0x45.
  EXPECT_EQ(d.GetUnitCode(), uint32_t(vd.letter));
  EXPECT_EQ(d.MountDevDeviceName(), vd.folder);

  // Waiting runs on a virtual clock, so the timeouts of this test cost no real time.
  fenwix::platform::VirtualClock clock;
  fenwix::platform::ScopedClock use(clock);
  EXPECT_TRUE(d.WaitForNewlyInsertedMediaReadiness(10));
  TDevBusyStatus busy;
  EXPECT_EQ(d.ReadyStatus(busy), READYSTATUS_READY);
  EXPECT_EQ(d.DetailedReadyStatusAsString(), "Media ready to use");

  // A blank disc has nothing to read: the sense stays on the drive.
  uint8_t cdb[16] = {0x28, 0, 0, 0, 0, 0, 0, 0, 1};
  uint8_t data[2048];
  EXPECT_FALSE(d.FastSendCommand(cdb, 10000, false, data, sizeof data, nullptr));
  EXPECT_NE(d.SenseKey(), 0);
  EXPECT_TRUE(d.GetSenseDetails().starts_with("Code ")) << d.GetSenseDetails();
}

TEST(VirtualRecorderDrive, ReadinessWaitOnAVirtualClock) {
  VirtualDrive vd;
  // The first four readiness queries answer 02/04/01, "becoming ready", and the fifth gets
  // through.
  vrec::FaultRule coming;
  coming.opcode = 0x00;
  coming.from = 1;
  coming.to = 4;
  coming.sense = vrec::ParseSense("02/04/01");
  vd.Faults({coming});
  fenwix::platform::VirtualClock clock;
  fenwix::platform::ScopedClock use(clock);
  TSptiDevice d(nullptr, vd.letter, 0);
  const int64_t start = clock.NowMs();
  EXPECT_TRUE(d.WaitForNewlyInsertedMediaReadiness(10));
  // Four refusals must cost at least 400 ms of virtual time, 100 ms each on average, so the wait
  // pauses between queries. The upper bound shows that it returns soon after the drive is ready
  // and does not use up its limit.
  EXPECT_GE(clock.NowMs() - start, 400);
  EXPECT_LT(clock.NowMs() - start, 2000);
}

TEST(VirtualRecorderDrive, RefusedTrayAndLockCommandsAreRetried) {
  VirtualDrive vd;
  fenwix::platform::VirtualClock clock;
  fenwix::platform::ScopedClock use(clock);
  TSptiDevice d(nullptr, vd.letter, 0);
  // Brings the drive to readiness before the fault rules are saved, so they act only on the
  // commands under test.
  d.WaitForNewlyInsertedMediaReadiness(10);
  // The first eject and the first lock are refused; the retries with E1/E0 pass.
  vd.Faults({Refuse(0x1B, 1, 1, 4, 0x02), Refuse(0x1E, 1, 1, 4, 0x01)});

  // The rule refuses the first lock command, so success here means that the retry was sent.
  ASSERT_TRUE(d.LockTray());
  EXPECT_FALSE(d.OpenTray(false, 0));  // locked: the recorder refuses the eject
  // The eject below can work only once the lock is off.
  ASSERT_TRUE(d.UnlockTray());
  ASSERT_TRUE(d.OpenTray(true, 10));
  EXPECT_TRUE(d.IsTrayOpen());
  // The start values are the opposite of what is expected, so GetMediaStatus must really set open
  // here, and must set it back after the tray closes.
  bool present = false, open = false;
  ASSERT_TRUE(d.GetMediaStatus(present, open));
  EXPECT_TRUE(open);
  ASSERT_TRUE(d.CloseTray(true, 10));
  ASSERT_TRUE(d.GetMediaStatus(present, open));
  EXPECT_FALSE(open);
  EXPECT_TRUE(present);
}

TEST(VirtualRecorderDrive, ModeSenseSixByteFallback) {
  VirtualDrive vd;
  vd.Faults({Refuse(0x5A, 1, 0)});  // the drive knows no MODE SENSE(10)
  TSptiDevice d(nullptr, vd.letter, 0);
  EXPECT_FALSE(d.AcceptModeSense10());
  uint8_t page[64] = {};
  uint16_t size = 1;
  uint8_t dens = 1;
  ASSERT_TRUE(d.Mode_Sense(0x2A, size, dens, page, sizeof page));
  // The two upper bits of byte 0 are flags and not part of the page code.
  EXPECT_EQ(page[0] & 0x3F, 0x2A);
  EXPECT_GT(page[1], 0);

  vd.Faults({});
  // A second device is needed because the result of the MODE SENSE(10) probe is kept from
  // construction; d would go on using the six-byte command.
  TSptiDevice ten(nullptr, vd.letter, 1);
  ASSERT_TRUE(ten.AcceptModeSense10());
  uint8_t page10[64] = {};
  ASSERT_TRUE(ten.Mode_Sense(0x2A, size, dens, page10, sizeof page10));
  // Both commands must deliver the same page with their different headers removed. Byte 1 counts
  // the bytes after the first two, hence 2 + page[1].
  EXPECT_EQ(std::vector<uint8_t>(page, page + 2 + page[1]), std::vector<uint8_t>(page10, page10 + 2 + page10[1]));

  // What MODE SELECT writes, MODE SENSE gives back (write parameters page 05).
  uint8_t wp[64] = {};
  ASSERT_TRUE(ten.Mode_Sense(0x05, size, dens, wp, sizeof wp));
  ASSERT_EQ(wp[0] & 0x3F, 0x05);
  // The flag bits that MODE SENSE may return there are reserved in MODE SELECT and have to be
  // cleared before the page is sent back.
  wp[0] &= 0x3F;
  // The write type is the low half of byte 2; the upper half keeps the drive's settings.
  wp[2] = (wp[2] & 0xF0) | 0x02;  // session at once
  ASSERT_TRUE(ten.Mode_Select(0, 0, wp));
  uint8_t back[64] = {};
  ASSERT_TRUE(ten.Mode_Sense(0x05, size, dens, back, sizeof back));
  EXPECT_EQ(back[2] & 0x0F, 0x02);
}

// Takes the drive folder, the held file and the done file. Exit code 2 means the claim failed and
// 3 that the release failed, so the parent can tell them apart.
FENWIX_CHILD_ROLE(claim_virtual_drive) {
  VirtualDrive vd(args.at(0));
  TSptiDevice d(nullptr, vd.letter, 0);
  if (!d.Claim_exclusive_use(false)) return 2;
  fenwix::test::WriteFile(args.at(1), "held");
  // Bounded to about 20 seconds, so the child ends even if the parent stops early and never writes
  // the done file.
  for (int i = 0; i < 2000 && !std::filesystem::exists(args.at(2)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return d.Unclaim_exclusive_use() ? 0 : 3;
}

TEST(VirtualRecorderDrive, UsedByAnotherProgram) {
  VirtualDrive vd;
  const auto dir = fenwix::test::MakeTempDir("sync");
  const std::string held = (dir / "held").string(), done = (dir / "done").string();
  auto child = fenwix::test::StartChild("claim_virtual_drive", {vd.folder, held, done});
  for (int i = 0; i < 2000 && !std::filesystem::exists(held); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(held));

  // Built only after the child holds the drive, because the skipped probe checked below is decided
  // at construction.
  TSptiDevice d(nullptr, vd.letter, 0);
  EXPECT_EQ(d.ExclusiveUseState(), DEU_EXTERNALLY_OWNED);
  EXPECT_EQ(d.ExclusiveUseOwner(), "Another software");
  EXPECT_FALSE(d.Claim_exclusive_use(false));
  const std::string text = d.UnitStringWithStatus(true);
  EXPECT_TRUE(text.ends_with(" [Used by Another software]")) << text;
  EXPECT_TRUE(d.AcceptModeSense10());  // not probed while another program holds the drive

  fenwix::test::WriteFile(done, "done");
  // Waiting for the exit makes sure the claim has been released before this process tries its own.
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_TRUE(d.Claim_exclusive_use(false));
  EXPECT_EQ(d.ExclusiveUseState(), DEU_INTERNALLY_OWNED);
  EXPECT_TRUE(d.Unclaim_exclusive_use());
}

// args: drive folder, own home, own runtime folder, held file, done file. A run of
// another user, or with another runtime folder, that claims the drive as a writer does.
FENWIX_CHILD_ROLE(claim_from_own_runtime_folder) {
  std::filesystem::create_directories(args.at(1));
  std::filesystem::create_directory(args.at(2));
  // A runtime folder must be accessible to its owner only.
  std::filesystem::permissions(args.at(2), std::filesystem::perms::owner_all);
  // Both variables are set before any drive object exists, so whatever is looked up through them
  // belongs to this child.
  setenv("FENWIX_HOME", args.at(1).c_str(), 1);
  setenv("XDG_RUNTIME_DIR", args.at(2).c_str(), 1);
  VirtualDrive vd(args.at(0));
  TSptiDevice d(nullptr, vd.letter, 0);
  if (!d.Claim_exclusive_use(true)) return 2;
  fenwix::test::WriteFile(args.at(3), "held");
  for (int i = 0; i < 2000 && !std::filesystem::exists(args.at(4)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return d.Unclaim_exclusive_use() ? 0 : 3;
}

TEST(VirtualRecorderDrive, UsedByARunWithAnotherRuntimeFolder) {
  VirtualDrive vd;
  const auto dir = fenwix::test::MakeTempDir("other");
  const std::string held = (dir / "held").string(), done = (dir / "done").string();
  auto child = fenwix::test::StartChild("claim_from_own_runtime_folder",
                                        {vd.folder, (dir / "home").string(), (dir / "run").string(), held, done});
  for (int i = 0; i < 2000 && !std::filesystem::exists(held); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(held));

  // The two processes have different home and runtime folders and only the drive in common, so the
  // claim has to be visible through something that does not depend on the runtime folder. The
  // child claimed silently, so no exclusive open gives it away.
  TSptiDevice d(nullptr, vd.letter, 0);
  EXPECT_EQ(d.ExclusiveUseState(), DEU_EXTERNALLY_OWNED);
  EXPECT_FALSE(d.Claim_exclusive_use(true));
  EXPECT_EQ(d.ClaimFailureReason(), "The drive is used by another program");

  fenwix::test::WriteFile(done, "done");
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_TRUE(d.Claim_exclusive_use(true));
  EXPECT_TRUE(d.Unclaim_exclusive_use());
}

TEST(VirtualRecorderDrive, FailedExclusiveOpenReleasesTheMutex) {
  VirtualDrive vd;
  TSptiDevice first(nullptr, vd.letter, 0);
  TSptiDevice second(nullptr, vd.letter, 1);
  ASSERT_TRUE(first.Claim_exclusive_use(false));
  // Same thread, same mutex: the mutex step passes, the exclusive open does not.
  EXPECT_FALSE(second.Claim_exclusive_use(false));
  EXPECT_FALSE(second.ClaimFailureReason().empty());
  // The first claim must be gone before the check: from here on, only a mutex left behind by the
  // second device could still be held.
  EXPECT_TRUE(first.Unclaim_exclusive_use());
  // Starts with the wrong answer, so the check fails if the thread stores nothing. Another thread
  // has to ask, since this one could take a leftover mutex again.
  TDeviceExclusiveUseState other = DEU_EXTERNALLY_OWNED;
  std::thread([&] { other = second.GetExclusiveUseState(); }).join();
  EXPECT_EQ(other, DEU_INACTIVE);
}

}  // namespace

namespace {

// A command that never came back with a status shows the transport's own reason, not
// the sense of an earlier command; the next good command clears it.
TEST(VirtualRecorderDrive, TransportFailuresSayWhatHappened) {
  fenwix::platform::VirtualClock clock;
  fenwix::platform::ScopedClock use(clock);
  VirtualDrive vd;
  TSptiDevice d(nullptr, vd.letter, 0);
  // Puts a real sense on the drive first. Without it, the checks below could not tell a transport
  // reason from an old sense.
  vd.Faults({Refuse(0x51)});
  uint8_t info[34] = {};
  // Byte 8 is the allocation length, 34, the size of info.
  uint8_t cdb[16] = {0x51, 0, 0, 0, 0, 0, 0, 0, 34};
  ASSERT_FALSE(d.FastSendCommand(cdb, 10000, false, info, sizeof info, nullptr));
  ASSERT_EQ(d.DwSense(), 0x052400u);

  vrec::FaultRule eio;
  eio.action = vrec::FaultAction::Transport;
  eio.opcode = 0x51;
  eio.error = 5;
  vrec::FaultRule hang;
  hang.action = vrec::FaultAction::Timeout;
  hang.opcode = 0x51;
  for (const auto& [rule, text] : {std::pair{eio, std::string("Transport error: Input/output error (errno 5)")},
                                   std::pair{hang, std::string("Transport error: the command timed out after 30 s")}}) {
    // Each round replaces the rule of the one before, so only one kind of failure is active at a
    // time.
    vd.Faults({rule});
    EXPECT_FALSE(d.FastSendCommand(cdb, 10000, false, info, sizeof info, nullptr));
    EXPECT_EQ(d.GetSenseDetails(), text) << "not the stale sense";
  }
  vd.Faults({});
  EXPECT_TRUE(d.FastSendCommand(cdb, 10000, false, info, sizeof info, nullptr));
  // Searching backwards from position 0 tries that position alone, so this tests for a prefix.
  EXPECT_EQ(d.GetSenseDetails().rfind("Code 00 00 00", 0), 0u) << d.GetSenseDetails();
}

}  // namespace
