// Each fault kind, as the drive layer receives it through the pass-through call.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/clock/Clock.h"
#include "platform/vrec/DriveLock.h"
#include "platform/vrec/DriveModel.h"
#include "platform/vrec/FaultRules.h"
#include "platform/vrec/StateFiles.h"
#include "platform/vrec/VirtualDrive.h"
#include "platform/vrec/VirtualRecorder.h"
#include "platform/vrec/tests/RecorderTestSupport.h"

namespace fenwix::platform::vrec::test {
namespace {

// Plants faults in a virtual DVD writer and checks how they come back to a caller: as sense data,
// as a transport error, as altered data or as a changed drive state. Rules are saved to a file in
// the drive's folder, mostly before the drive is opened, and the drive matches them against the
// commands it then receives. Codes are compared as sense key, ASC and ASCQ in one number, so
// 05/24/00 reads 052400h. Time moves on a virtual clock, except where a test has to outwait the
// drive's checks of its files.
const std::vector<uint8_t> kConfiguration = {0x46, 0, 0, 0, 0, 0, 0, 0, 8, 0};

// Gives each test its own drive with a blank DVD+R. Tests that need another disc or model change
// the folder before they open the device.
class Faults : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = MakeDrive("dvdrw", "dvd+r"); }
  void Set(const std::vector<FaultRule>& rules) { SaveFaultRules(rules, DriveFiles{folder_}.Faults()); }
  // Occurrences count from 1 and both ends are included, so the defaults hit the first match
  // alone. A to of 0 leaves the range open, as Describe shows with "occurrences 1..".
  static FaultRule SenseRule(int opcode, Sense sense, int from = 1, int to = 1) {
    FaultRule rule;
    rule.opcode = opcode;
    rule.sense = sense;
    rule.from = from;
    rule.to = to;
    return rule;
  }
  // Takes the unit attention of a newly opened drive out of the way, so that the test's first
  // command gets its own answer. Tests whose rule aims at TEST UNIT READY call Open directly
  // instead.
  std::unique_ptr<IScsiDevice> OpenReady() {
    auto device = Open(folder_);
    ClearAttention(*device);
    return device;
  }
  // Must stay declared before installed_, which is built from it: members are built in this order
  // and destroyed in reverse.
  VirtualClock clock_;
  ScopedClock installed_{clock_};
  std::string folder_;
};

TEST_F(Faults, SenseOnTheNthCommandOfAKind) {
  // Range 2 to 5: the first GET CONFIGURATION passes, the next four fail and the sixth passes
  // again.
  Set({SenseRule(0x46, {0x05, 0x24, 0x00}, 2, 5)});
  auto device = OpenReady();
  EXPECT_TRUE(Send(*device, kConfiguration, {}, 8).Good());
  for (int i = 0; i < 4; ++i) {
    Reply r = Send(*device, kConfiguration, {}, 8);
    EXPECT_EQ(r.Code(), 0x052400u);
    // 70h is fixed-format sense for a current error, not a deferred one (71h).
    EXPECT_EQ(r.sense[0], 0x70);
  }
  EXPECT_TRUE(Send(*device, kConfiguration, {}, 8).Good());
  EXPECT_TRUE(Send(*device, kTur).Good());  // other commands untouched
}

TEST_F(Faults, MatchesCdbBytesAndPages) {
  // Opcode and CDB byte must both match. Byte 2 of MODE SENSE(10) holds the page code, so page 05h
  // fails every time while page 2Ah goes through.
  FaultRule page05 = SenseRule(0x5A, {0x05, 0x24, 0x00}, 1, 0);
  page05.cdbByte = 2;
  page05.cdbValue = 0x05;
  Set({page05});
  auto device = OpenReady();
  EXPECT_EQ(Send(*device, {0x5A, 0, 0x05, 0, 0, 0, 0, 0, 255, 0}, {}, 255).Code(), 0x052400u);
  EXPECT_EQ(Send(*device, {0x5A, 0, 0x05, 0, 0, 0, 0, 0, 255, 0}, {}, 255).Code(), 0x052400u);
  EXPECT_TRUE(Send(*device, {0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 255, 0}, {}, 255).Good());
}

TEST_F(Faults, RefusesTheFirstTrayCommandOfOneForm) {
  FaultRule eject = SenseRule(0x1B, {0x05, 0x24, 0x00});
  // Byte 1 is compared with 01h, so the START STOP UNIT with 00h there passes and opens the tray;
  // 3A/02 then reports no medium with the tray open.
  eject.cdbByte = 1;
  eject.cdbValue = 0x01;  // the immediate form only
  FaultRule lock = SenseRule(0x1E, {0x02, 0x04, 0x00});
  Set({eject, lock});
  auto device = OpenReady();
  EXPECT_EQ(Send(*device, {0x1E, 0, 0, 0, 1, 0}).Code(), 0x020400u);
  EXPECT_TRUE(Send(*device, {0x1E, 0, 0, 0, 0, 0}).Good());
  EXPECT_EQ(Send(*device, {0x1B, 0x01, 0, 0, 0x02, 0}).Code(), 0x052400u);
  EXPECT_TRUE(Send(*device, {0x1B, 0x00, 0, 0, 0x02, 0}).Good());
  EXPECT_EQ(Send(*device, kTur).Code(), 0x023A02u);
}

TEST_F(Faults, NotReadyForAPeriod) {
  FaultRule becoming = SenseRule(0x00, {0x02, 0x04, 0x01});
  // With a period set, time is the limit and not the occurrence range: the rule answers twice
  // although its to is 1. It holds at 0 and 4000 ms and is over at 5000 ms.
  becoming.forMs = 5000;
  Set({becoming});
  auto device = Open(folder_);
  EXPECT_EQ(Send(*device, kTur).Code(), 0x020401u);
  clock_.Advance(4000);
  EXPECT_EQ(Send(*device, kTur).Code(), 0x020401u);
  clock_.Advance(1000);
  // The unit attention of the fresh drive was still waiting: the fault answered ahead of it
  // without using it up.
  EXPECT_EQ(Send(*device, kTur).Code(), 0x062800u);
  EXPECT_TRUE(Send(*device, kTur).Good());
}

TEST_F(Faults, WriteErrorAtAnLba) {
  FaultRule bad = SenseRule(0x2A, {0x03, 0x0C, 0x00}, 1, 0);
  // The rule matches when the command's range covers the LBA: blocks 0 to 31 miss 40, blocks 32 to
  // 63 include it.
  bad.lba = 40;
  Set({bad});
  auto device = OpenReady();
  EXPECT_TRUE(Send(*device, Write10(0, 32), Pattern(32, 1)).Good());
  EXPECT_EQ(Send(*device, Write10(32, 32), Pattern(32, 1)).Code(), 0x030C00u);
  // Bytes 12 to 15 of the track information are the next writable address. It stays at 32, so
  // blocks 32 to 39 ahead of the bad one were not kept either.
  Reply track = Send(*device, {0x52, 1, 0, 0, 0, 1, 0, 0, 48, 0}, {}, 48);
  EXPECT_EQ(Be(track.data, 12, 4), 32u);  // nothing of the failed write recorded
}

// A run of WRITEs looks at the fault file only now and then: a rule the tool adds (it
// counts its change under the drive's lock) takes effect at the next WRITE, one written
// by hand within the file check's 50 ms.
TEST_F(Faults, ARuleAddedDuringAWriteTakesEffect) {
  for (const bool counted : {true, false}) {
    SCOPED_TRACE(counted ? "added as the tool adds it" : "written by hand");
    // GoogleTest has run SetUp once already; this call gives each round a fresh drive, without the
    // rule or the blocks of the round before.
    SetUp();
    auto device = OpenReady();
    // Four good writes bring the drive into a run of WRITEs, the state in which it rarely looks at
    // the fault file.
    for (int64_t lba = 0; lba < 64; lba += 16) ASSERT_TRUE(Send(*device, Write10(lba, 16), Pattern(16, 1)).Good());
    const FaultRule bad = SenseRule(0x2A, {0x03, 0x0C, 0x00}, 1, 0);
    if (counted) {
      // The block ends before the next command is sent, so the drive's lock is free again by then.
      // The guard is declared after the lock and is therefore released first.
      DriveLock lock(DriveFiles{folder_}.Lock());
      std::lock_guard held(lock);
      lock.CountChange();
      Set({bad});
    } else {
      Set({bad});
      // Real time has to pass here, a little more than the 50 ms of the file check.
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    EXPECT_EQ(Send(*device, Write10(64, 16), Pattern(16, 1)).Code(), 0x030C00u);
  }
}

TEST_F(Faults, OtherDataForOneLbaOfARead) {
  auto device = OpenReady();
  const std::vector<uint8_t> pattern = Pattern(8, 3);
  ASSERT_TRUE(Send(*device, Write10(0, 8), pattern).Good());
  // No opcode is set, so the rule applies to any command that touches LBA 5. It is saved after the
  // write, which therefore stores the true data.
  FaultRule other;
  other.action = FaultAction::OtherData;
  other.lba = 5;
  other.to = 0;
  Set({other});
  for (int round = 0; round < 2; ++round) {
    Reply r = Send(*device, Read10(2, 6), {}, 6 * kSectorBytes);
    ASSERT_TRUE(r.Good());
    ASSERT_EQ(r.data.size(), 6u * 2048);
    for (size_t i = 0; i < r.data.size(); ++i) {
      const uint8_t want = pattern[2 * kSectorBytes + i];
      // The read starts at LBA 2, so LBA 5 is its block 3: bytes 6144 to 8191 come back inverted
      // and the rest as written. The second round shows that the open range keeps the fault alive.
      ASSERT_EQ(r.data[i], i / 2048 == 3 ? uint8_t(~want) : want) << "byte " << i;
    }
  }
  // A read that misses the LBA is untouched.
  EXPECT_EQ(Send(*device, Read10(0, 2), {}, 2 * kSectorBytes).data,
            std::vector<uint8_t>(pattern.begin(), pattern.begin() + 2 * kSectorBytes));
  EXPECT_EQ(other.Describe(), "other-data on any command at LBA 5 occurrences 1..");
}

TEST_F(Faults, TransportFailureLeavesTheSenseUntouched) {
  FaultRule broken;
  broken.opcode = 0x00;
  broken.action = FaultAction::Transport;
  broken.error = EIO;
  // A transport failure means that the command got no SCSI answer at all: delivered is false and
  // the errno value of the rule comes back in its place.
  Set({broken});
  auto device = Open(folder_);
  Reply r = Send(*device, kTur);
  EXPECT_FALSE(r.delivered);
  EXPECT_EQ(r.transport.error, EIO);
  EXPECT_EQ(r.sense[0], 0xAB);  // as filled before the call
}

TEST_F(Faults, TimeOutTakesTheRecordsTimeOnTheClock) {
  FaultRule stuck;
  stuck.opcode = 0x35;
  stuck.action = FaultAction::Timeout;
  Set({stuck});
  auto device = OpenReady();
  int64_t before = clock_.NowMs();
  // The last argument is the time limit in seconds. The command uses all of it on the virtual
  // clock, 360 s or 360000 ms, while the test itself does not wait.
  Reply r = Send(*device, {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, 0, 360);
  EXPECT_FALSE(r.delivered);
  EXPECT_TRUE(r.transport.timedOut);
  EXPECT_EQ(clock_.NowMs() - before, 360000);
}

TEST_F(Faults, MediumRemoved) {
  FaultRule gone;
  gone.opcode = 0x51;
  gone.action = FaultAction::RemoveMedium;
  // The rule names READ DISC INFORMATION, yet its effect outlasts that command: the disc is gone
  // for the TEST UNIT READY after it as well.
  Set({gone});
  auto device = OpenReady();
  EXPECT_EQ(Send(*device, {0x51, 0, 0, 0, 0, 0, 0, 0, 34, 0}, {}, 34).Code(), 0x023A01u);
  EXPECT_EQ(Send(*device, kTur).Code(), 0x023A01u);
}

// The folder removed under an open drive takes its disc along: nothing is written into
// the image that nobody can see, and every command says so.
TEST_F(Faults, FolderRemovedWhileOpen) {
  auto device = OpenReady();
  ASSERT_TRUE(Send(*device, Write10(0, 16), Pattern(16, 1)).Good());
  std::filesystem::remove_all(folder_);
  // A run of WRITEs looks at the folder every 50 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  // A write, two status queries and a cache flush must all be delivered and report a missing
  // medium, not a transport error.
  for (const auto& cdb : {Write10(16, 16), kTur, kDiscInfo, std::vector<uint8_t>{0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}}) {
    const Reply r = cdb[0] == 0x2A ? Send(*device, cdb, Pattern(16, 2)) : Send(*device, cdb, {}, 34);
    EXPECT_TRUE(r.delivered);
    EXPECT_EQ(r.Code(), 0x023A00u) << int(cdb[0]);
  }
  // REQUEST SENSE itself succeeds and carries the condition in its data: the key in the low half
  // of byte 2, ASC in byte 12 and ASCQ in byte 13, hence the 14 bytes needed.
  const Reply sense = Send(*device, {0x03, 0, 0, 0, 18, 0}, {}, 18);
  ASSERT_TRUE(sense.Good());
  ASSERT_GE(sense.data.size(), 14u);
  EXPECT_EQ(sense.data[2] & 0x0F, 0x02);
  EXPECT_EQ(sense.data[12], 0x3A);
  EXPECT_EQ(sense.data[13], 0x00);
  // A new folder of the same name is another drive.
  CreateVirtualDrive(folder_, "dvdrw");
  InsertMedium(folder_, "dvd+r");
  // The open device stays bound to the folder it was opened on, so the new disc under the same
  // path does not reach it.
  EXPECT_EQ(Send(*device, kTur).Code(), 0x023A00u);
}

TEST_F(Faults, BufferThatDrainsSlowly) {
  FaultRule slow;
  slow.action = FaultAction::SlowBuffer;
  // The buffer holds 2048 KiB and a write of 512 blocks fills 1024 of them. At 1024 KiB a second,
  // 500 ms free another 512, which gives 1536. The next 5000 ms would free 5120, but the free
  // space stops at the buffer's size.
  slow.rateKBs = 1024;
  Set({slow});
  auto device = OpenReady();
  const std::vector<uint8_t> capacity = {0x5C, 0, 0, 0, 0, 0, 0, 0, 12, 0};
  ASSERT_TRUE(Send(*device, capacity, {}, 12).Good());
  ASSERT_TRUE(Send(*device, Write10(0, 512), Pattern(512, 1)).Good());  // 1 MiB
  Reply full = Send(*device, capacity, {}, 12);
  EXPECT_EQ(Be(full.data, 4, 4), 2048u * 1024);
  EXPECT_EQ(Be(full.data, 8, 4), 1024u * 1024);
  clock_.Advance(500);
  EXPECT_EQ(Be(Send(*device, capacity, {}, 12).data, 8, 4), 1536u * 1024);
  clock_.Advance(5000);
  EXPECT_EQ(Be(Send(*device, capacity, {}, 12).data, 8, 4), 2048u * 1024);
}

TEST_F(Faults, DriveThatRefusesModeSense10) {
  // This refusal is a property of the drive model and not a fault rule, so the model file is
  // changed before the drive is opened.
  DriveModel model = LoadDriveModel(DriveFiles{folder_}.Model());
  model.refuseModeSense10 = true;
  SaveDriveModel(model, DriveFiles{folder_}.Model());
  auto device = OpenReady();
  EXPECT_EQ(Send(*device, {0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 255, 0}, {}, 255).Code(), 0x052000u);
  // The 6-byte form still answers, which leaves a caller something to fall back on.
  EXPECT_TRUE(Send(*device, {0x1A, 0, 0x2A, 0, 255, 0}, {}, 255).Good());
}

TEST_F(Faults, LongOperationsThatNeverEndOrLoseTheDisc) {
  FaultRule never;
  never.action = FaultAction::LongOperation;
  never.operation = "close";
  // A negative duration never ends: the drive still reports a close in progress after 180 s.
  never.durationMs = -1;
  never.sense.sksv = false;
  FaultRule sync;
  sync.action = FaultAction::LongOperation;
  sync.operation = "sync";
  sync.durationMs = 2000;
  sync.ending = "nomedium";
  Set({never, sync});
  auto device = OpenReady();
  ASSERT_TRUE(Send(*device, Write10(0, 16), Pattern(16, 1)).Good());
  // 02h in byte 1 is the immediate bit: the flush returns Good at once and goes on in the
  // background, so its state shows in the answers to later commands.
  ASSERT_TRUE(Send(*device, {0x35, 0x02, 0, 0, 0, 0, 0, 0, 0, 0}).Good());
  EXPECT_EQ(Send(*device, kTur).Code(), 0x020408u);
  clock_.Advance(2000);
  EXPECT_EQ(Send(*device, kTur).Code(), 0x023A01u);

  // The first half ended with the disc lost, so the close needs a new one. The sync rule plays no
  // part any more, as no flush is sent from here on.
  InsertMedium(folder_, "dvd+r");
  device = OpenReady();
  ASSERT_TRUE(Send(*device, Write10(0, 16), Pattern(16, 1)).Good());
  ASSERT_TRUE(Send(*device, {0x5B, 1, 2, 0, 0, 0, 0, 0, 0, 0}).Good());
  clock_.Advance(180000);
  Reply busy = Send(*device, kTur);
  EXPECT_EQ(busy.Code(), 0x020407u);
  // Bit 7 of this byte would mark the progress field as valid; the rule's sksv of false keeps it
  // clear.
  EXPECT_EQ(busy.sense[15], 0x00);  // no progress field
}

// How an immediate close ends, by the fault's ending: a failed one leaves the session
// open, as the command found it, and the next command gets the deferred error.
TEST_F(Faults, LongOperationEndings) {
  struct Case {
    const char* ending;
    uint32_t next;  // the answer to the first command after the end
    bool closed;    // the track, afterwards
  };
  for (const Case& c : {Case{"ok", 0, true}, Case{"fail", 0x037200, false}, Case{"nomedium", 0x023A01, false}}) {
    // A fresh disc for each ending, as the round before may have closed its track or lost the
    // disc.
    InsertMedium(folder_, "dvd+r");
    FaultRule close;
    close.action = FaultAction::LongOperation;
    close.operation = "close";
    close.durationMs = 3000;
    close.ending = c.ending;
    Set({close});
    auto device = OpenReady();
    ASSERT_TRUE(Send(*device, Write10(0, 16), Pattern(16, 1)).Good());
    ASSERT_TRUE(Send(*device, {0x5B, 1, 1, 0, 0, 1, 0, 0, 0, 0}).Good()) << c.ending;
    EXPECT_EQ(Send(*device, kTur).Code(), 0x020407u) << c.ending;
    clock_.Advance(3000);
    // The first command after the end takes the outcome, whatever it asks for: Good for "ok", the
    // session fixation error for "fail", no medium for "nomedium".
    EXPECT_EQ(Send(*device, {0x51, 0, 0, 0, 0, 0, 0, 0, 34, 0}, {}, 34).Code(), c.next) << c.ending;
    if (c.next != 0x023A01) {
      EXPECT_TRUE(Send(*device, kTur).Good()) << c.ending << ": the error is reported once";
      // Checked in the stored state too: a failed close leaves the track open, and its 16 blocks
      // stay counted either way. The lost disc is skipped, having no track to look at.
      const MediumState state = ReadDriveState(folder_);
      ASSERT_FALSE(state.tracks.empty());
      EXPECT_EQ(state.tracks[0].closed, c.closed) << c.ending;
      EXPECT_EQ(state.tracks[0].written, 16) << c.ending;
    }
  }
  // REQUEST SENSE hands the deferred error over too.
  InsertMedium(folder_, "dvd+r");
  FaultRule sync;
  sync.action = FaultAction::LongOperation;
  sync.operation = "sync";
  sync.durationMs = 1000;
  sync.ending = "fail";
  Set({sync});
  auto device = OpenReady();
  ASSERT_TRUE(Send(*device, Write10(0, 16), Pattern(16, 1)).Good());
  ASSERT_TRUE(Send(*device, {0x35, 0x02, 0, 0, 0, 0, 0, 0, 0, 0}).Good());
  clock_.Advance(1000);
  // The error arrives in the data of a Good reply, key 3 with ASC 0Ch (write error). Fetching it
  // uses it up, so the TEST UNIT READY that follows is Good.
  Reply sense = Send(*device, {0x03, 0, 0, 0, 18, 0}, {}, 18);
  ASSERT_TRUE(sense.Good());
  EXPECT_EQ(sense.data[2] & 0x0F, 0x03);
  EXPECT_EQ(sense.data[12], 0x0C);
  EXPECT_TRUE(Send(*device, kTur).Good());
}

TEST_F(Faults, OversizedAndOddReplies) {
  FaultRule big;
  big.opcode = 0x46;
  big.action = FaultAction::Reply;
  big.replyBytes = 1000;
  // Patches are pairs of offset and value. 03E4h is 996: the length field leaves out its own 4
  // bytes, so it agrees with the 1000 bytes sent.
  big.patches = {{2, 0x03}, {3, 0xE4}};  // data length 996
  FaultRule descriptor;
  descriptor.opcode = 0x5A;
  descriptor.to = 0;
  descriptor.action = FaultAction::Reply;
  descriptor.patches = {{7, 24}};  // block descriptor length 24
  Set({big, descriptor});
  auto device = OpenReady();
  Reply configuration = Send(*device, {0x46, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0}, {}, 65535);
  ASSERT_TRUE(configuration.Good());
  EXPECT_EQ(configuration.data.size(), 1000u);
  EXPECT_EQ(Be(configuration.data, 0, 4), 996u);
  EXPECT_EQ(Send(*device, {0x46, 0, 0, 0, 0, 0, 0, 0, 8, 0}, {}, 8).data.size(), 8u);
  Reply page = Send(*device, {0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 255, 0}, {}, 255);
  // Bytes 6 and 7 of the MODE SENSE(10) header hold the block descriptor length; patching byte 7
  // alone makes it 24.
  EXPECT_EQ(Be(page.data, 6, 2), 24u);
}

TEST_F(Faults, BrokenStateFileAnswersAsADeadDevice) {
  auto device = Open(folder_);
  // Broken while the device is open: the drive meets the bad file at its next command and reports
  // EIO as a transport error, with no sense and no exception to the caller.
  WriteFileAtomically(DriveFiles{folder_}.State(), "{ not json");
  Reply r = Send(*device, kTur);
  EXPECT_FALSE(r.delivered);
  EXPECT_EQ(r.transport.error, EIO);
}

TEST_F(Faults, IncompatibleDisc) {
  InsertMedium(folder_, "bd-r");
  auto device = Open(folder_);
  // An unreadable disc still raises the medium change first; 30/00, incompatible medium, comes
  // with the next command.
  EXPECT_EQ(Send(*device, kTur).Code(), 0x062800u);
  EXPECT_EQ(Send(*device, kTur).Code(), 0x023000u);
  Reply configuration = Send(*device, kConfiguration, {}, 8);
  // Bytes 6 and 7 are the current profile; 0 means that the drive recognises none for this disc.
  EXPECT_EQ(Be(configuration.data, 6, 2), 0u);

  std::string reader = MakeDrive("dvdrom", "dvd+r");
  auto rom = Open(reader);
  ClearAttention(*rom);
  EXPECT_EQ(Be(Send(*rom, kConfiguration, {}, 8).data, 6, 2), 0x10u);  // read as DVD-ROM
  // The reader can use the disc but not record on it, so the write fails with 30/05, cannot write
  // medium.
  EXPECT_EQ(Send(*rom, Write10(0, 1), Pattern(1, 0)).Code(), 0x053005u);
}

}  // namespace
}  // namespace fenwix::platform::vrec::test
