// Sharing a drive: the drive mutex, exclusive use, autorun, DMA mode, lock names,
// and the choice of transport.
#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <thread>

#include "tests/support/ChildProcess.h"
#include "FakeScsiDevice.h"
#include "tests/support/TestEnvironment.h"
#include "drive/scsi/AspiConnector.h"
#include "drive/scsi/LockName.h"
#include "drive/scsi/SptiDevice.h"
#include "platform/registry/Registry.h"

namespace {

using fenwix::platform::Registry;
using fenwix::test::FakeDrive;
using fenwix::test::Good;

// The INQUIRY rule has to be in the table before the constructor runs, because the drive reads its
// identity while it is built. The rule has no use limit, so later INQUIRYs get the same answer.
// ClearSent then drops the commands of construction, and a test sees only those it caused itself.
std::unique_ptr<TSptiDevice> MakeDrive(FakeDrive& fake, char letter = 'E') {
  fake.script->Add(Good(0x12, fenwix::test::InquiryData("QEL", "Virtual RW", "1.00")));
  auto drive = std::make_unique<TSptiDevice>(nullptr, letter, 0);
  fake.script->ClearSent();
  return drive;
}

// The drive mutex belongs to a thread, so the owner asking about its own silent claim simply takes
// the mutex again and hears DEU_INACTIVE. Only a second thread can tell whether it is held. The
// join ends that thread before state is read.
TDeviceExclusiveUseState StateFromOtherThread(TAbstractDevice& d) {
  TDeviceExclusiveUseState state = DEU_INACTIVE;
  std::thread([&] { state = d.GetExclusiveUseState(); }).join();
  return state;
}

TEST(LockNames, ProgramAndPid) {
  // The pid is padded to six digits: 1234 becomes 001234.
  EXPECT_EQ(MakeLockName("Tarvex.exe", 1234), "Tarvex.exe_001234");
  // Blanks and parentheses are dropped from the program name, while the dot stays.
  EXPECT_EQ(MakeLockName("My Burner(2).exe", 7), "MyBurner2.exe_000007");
  // 80 letters plus "_000001" would make 87 characters; the name is cut to 63.
  EXPECT_EQ(MakeLockName(std::string(80, 'a'), 1).size(), 63u);
}

TEST(DriveState, SilentClaimTakesTheMutexOnly) {
  FakeDrive fake;
  auto d = MakeDrive(fake);
  EXPECT_EQ(d->GetExclusiveUseState(), DEU_INACTIVE);
  EXPECT_EQ(d->GetExclusiveUseOwner(), "Nobody");
  ASSERT_TRUE(d->Claim_exclusive_use(true));
  EXPECT_FALSE(fake.script->exclusiveHeld);            // no exclusive open
  EXPECT_EQ(d->GetExclusiveUseState(), DEU_INACTIVE);  // the owning thread takes it again
  EXPECT_EQ(StateFromOtherThread(*d), DEU_EXTERNALLY_OWNED);
  // Both start as true, so the checks below fail unless the thread really stored a refusal.
  bool otherClaim = true, otherUnclaim = true;
  std::thread([&] {
    otherClaim = d->Claim_exclusive_use(true);
    otherUnclaim = d->Unclaim_exclusive_use();
  }).join();
  EXPECT_FALSE(otherClaim);  // the claim belongs to the thread that made it
  EXPECT_FALSE(otherUnclaim);
  // The refused calls of the other thread must have left the claim intact, so the owner can still
  // give it up.
  EXPECT_TRUE(d->Unclaim_exclusive_use());
  EXPECT_EQ(StateFromOtherThread(*d), DEU_INACTIVE);
}

TEST(DriveState, FullClaimOpensTheDriveForItself) {
  FakeDrive fake;
  auto d = MakeDrive(fake);
  ASSERT_TRUE(d->Claim_exclusive_use(false));
  EXPECT_TRUE(fake.script->exclusiveHeld);
  // Unlike after a silent claim, the owning thread now sees the claim itself, because the
  // exclusive open is known to the drive object and does not depend on who asks.
  EXPECT_EQ(d->GetExclusiveUseState(), DEU_INTERNALLY_OWNED);
  EXPECT_EQ(d->GetExclusiveUseOwner(), ProgramLockName());
  EXPECT_EQ(d->UnitStringWithStatus(false), "QEL Virtual RW 1.00 [E] [Exclusive use]");
  // A second claim is not a second hold: one unclaim frees the drive.
  ASSERT_TRUE(d->Claim_exclusive_use(false));
  EXPECT_TRUE(d->Unclaim_exclusive_use());
  EXPECT_FALSE(fake.script->exclusiveHeld);
  EXPECT_EQ(StateFromOtherThread(*d), DEU_INACTIVE);
}

TEST(DriveState, RefusedClaimGivesTheMutexBack) {
  FakeDrive fake;
  fake.script->refuseExclusive = true;  // the disc is mounted
  // The opener refuses exclusive opens only, so the drive still gets its shared handle here and
  // can be built.
  auto d = MakeDrive(fake);
  EXPECT_FALSE(d->Claim_exclusive_use(false));
  // This is the error text the opener returned, passed on unchanged.
  EXPECT_EQ(d->ClaimFailureReason(), "The disc is mounted");
  // The other thread is the check that counts: a mutex left behind by the failed claim would still
  // look free to this thread, which could take it again.
  EXPECT_EQ(StateFromOtherThread(*d), DEU_INACTIVE);
  EXPECT_EQ(d->GetExclusiveUseState(), DEU_INACTIVE);
}

TEST(DriveState, AutorunSwitching) {
  FakeDrive fake;
  auto d = MakeDrive(fake);
  // Counted after construction, so the handle the drive keeps is part of the baseline.
  const int open = fake.script->openDevices;
  EXPECT_TRUE(d->DisableAutorun());
  // Switching to the state already in force succeeds too, for disabling here and for enabling
  // below.
  EXPECT_TRUE(d->DisableAutorun());
  EXPECT_TRUE(d->IsAutorunDisabled());
  EXPECT_TRUE(d->EnableAutorun());
  EXPECT_FALSE(d->IsAutorunDisabled());
  EXPECT_EQ(fake.script->openDevices, open);  // the shared handle is still the one
  EXPECT_TRUE(d->EnableAutorun());
  // Destroying the drive must close whatever it opened; a handle leaked by the autorun switching
  // would keep the count above 0.
  d.reset();
  EXPECT_EQ(fake.script->openDevices, 0);
}

// A transport whose drive sits on a chosen bus and address.
class TIdeDevice : public TAbstractDevice {
 public:
  TIdeDevice(uint8_t ha, uint8_t id, int bus) {
    FBusType = bus;
    SetAddress(0, ha, id, 0);
  }
  // No command gets through, so the texts and DMA answers below come from the bus type, the
  // address and the registry alone.
  bool FastSendCommand(uint8_t*, int, bool, void*, uint32_t, uint8_t*) override { return false; }
};

TEST(DriveState, UnitCodeAndMutexName) {
  TIdeDevice d(2, 1, 7);
  // One byte for each part: ha 2 in bits 16 to 23, id 1 in bits 8 to 15 and bus type 7 in the low
  // byte give 0x00020107. The mutex name carries the same eight hex digits, so two programs that
  // see the same address meet on one mutex.
  EXPECT_EQ(d.GetUnitCode(), 0x00020107u);
  EXPECT_EQ(d.MutexName(), "XRBT_00020107");
  EXPECT_EQ(d.BusTypeName(), "Usb");
  // No INQUIRY was answered, so the identity fields are empty and only the blanks between them
  // remain.
  EXPECT_EQ(d.UnitString(true), "2:1:0 -    (Usb)");
}

TEST(DriveState, DmaFromTheRegistry) {
  // Bus type 7 is turned away with a text of its own, while an IDE drive without registry values
  // gets the timing mode 0xFFFFFFFF, meaning nothing found.
  EXPECT_EQ(TIdeDevice(0, 0, 7).GetDma().Name, "DMA is not available on this bus type");
  TIdeDevice none(0, 0, 2);
  EXPECT_EQ(none.GetDma().Timing_Mode, 0xFFFFFFFFu);  // IDE, but no keys at all

  // Second channel, slave: the class key names secondary_ide_channel and Slave values.
  Registry reg(fenwix::platform::HKEY_LOCAL_MACHINE);
  const QString classKey = "\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E96A-E325-11CE-BFC1-08002BE10318}\\";
  // The first subkey describes the other channel, so the search has to compare MatchingDeviceId
  // and may not stop at the first key it meets.
  ASSERT_TRUE(reg.OpenKey(classKey + "0000", true));
  reg.WriteString("MatchingDeviceId", "primary_ide_channel");
  ASSERT_TRUE(reg.OpenKey(classKey + "0001", true));
  reg.WriteString("MatchingDeviceId", "secondary_ide_channel");
  reg.WriteInteger("SlaveDeviceType", 2);
  reg.WriteInteger("SlaveDeviceTimingMode", 0x2000);
  reg.CloseKey();

  // ha 1 selects the secondary channel and id 1 the slave, which leads to subkey 0001 and its
  // Slave values.
  TIdeDevice slave(1, 1, 2);
  const DMA_entry e = slave.GetDma();
  // The timing mode has one bit for each mode: 0x2000 is Ultra DMA mode 2, and 0x8000, used
  // further down, is mode 4.
  EXPECT_EQ(e.Name, "Ultra DMA mode 2 (ATA33)");
  EXPECT_EQ(e.Default, 0x2000u);
  EXPECT_TRUE(e.IsDma);
  EXPECT_EQ(slave.CurrentDMA(), 0x2000u);
  EXPECT_EQ(slave.BestDMA(), 0x2000u);
  // The queries above also leave the mode in the user's own key, under a value name joined from
  // channel and position. It can be read only after them.
  Registry user(fenwix::platform::HKEY_CURRENT_USER);
  ASSERT_TRUE(user.OpenKeyReadOnly("\\SOFTWARE\\Qel\\DMA"));
  EXPECT_EQ(user.ReadInteger("secondarySlave"), 0x2000);

  // The same drive as master of the second channel has no values: nothing found.
  EXPECT_EQ(TIdeDevice(1, 0, 2).GetDma().Timing_Mode, 0xFFFFFFFFu);

  // The reset writes the wanted mode over the slave's timing value and sets
  // ResetErrorCountersOnSuccess beside it.
  ASSERT_TRUE(slave.ResetDma(0x8000));
  ASSERT_TRUE(reg.OpenKeyReadOnly(classKey + "0001"));
  EXPECT_EQ(reg.ReadInteger("SlaveDeviceTimingMode"), 0x8000);
  EXPECT_EQ(reg.ReadInteger("ResetErrorCountersOnSuccess"), 1);
  // The same object reports the new mode, so the answer of the first query does not stick.
  EXPECT_EQ(slave.GetDma().Name, "Ultra DMA mode 4 (ATA66)");
  EXPECT_FALSE(TIdeDevice(0, 0, 7).ResetDma(0x8000));
}

TEST(DriveState, IdentityTexts) {
  FakeDrive fake;
  auto d = MakeDrive(fake);
  EXPECT_EQ(d->UnitString(true), "0:0:0 - QEL Virtual RW 1.00 [E]");
  EXPECT_EQ(d->UnitString(false), "QEL Virtual RW 1.00 [E]");
  EXPECT_EQ(d->EndUserFriendlyUnitString(), "[E] QEL Virtual RW 1.00");
  // The database key is upper case, without blanks and without the revision.
  EXPECT_EQ(d->UnitStringForDB(), "QELVIRTUALRW");
  // The newer key keeps the INQUIRY field widths: the vendor is padded to 8 characters and the
  // product to 16, then comes the revision.
  EXPECT_EQ(d->UnitStringForNewDb(), "QEL     Virtual RW      1.00");
  EXPECT_EQ(d->UnitStringWithStatus(false), "QEL Virtual RW 1.00 [E]");

  fake.script->busType = "usb";
  // The first matching rule wins, and the one from MakeDrive never runs out. Without this clear it
  // would answer before the empty identity added next.
  fake.script->replies.clear();
  fake.script->Add(Good(0x12, std::vector<uint8_t>(96, 0)));  // no identity
  TSptiDevice anonymous(nullptr, 'F', 1);
  EXPECT_EQ(anonymous.UnitString(true), "0:0:0 - Device in use [F] (Usb)");
  // The friendly text has no "Device in use" replacement: the empty fields just leave their
  // blanks.
  EXPECT_EQ(anonymous.EndUserFriendlyUnitString(), "[F]    (Usb)");
}

// --- two programs on one drive ------------------------------------------------------

FENWIX_CHILD_ROLE(hold_drive_e) {
  // This process has a Script of its own, so nothing done to the fake here reaches the parent. The
  // claim is the only thing the two share.
  FakeDrive fake;
  auto d = MakeDrive(fake);
  // The parent expects exit code 0, so a claim that failed shows up there as 2.
  if (!d->Claim_exclusive_use(true)) return 2;
  // Written only after the claim holds, so the file's existence tells the parent that the drive is
  // taken.
  fenwix::test::WriteFile(args.at(0), "held");
  // Holds the drive until the parent is done looking (bounded).
  for (int i = 0; i < 2000 && !std::filesystem::exists(args.at(1)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  d->Unclaim_exclusive_use();
  return 0;
}

TEST(DriveState, DriveUsedByAnotherProgram) {
  const auto dir = fenwix::test::MakeTempDir("two");
  const std::string held = (dir / "held").string(), done = (dir / "done").string();
  auto child = fenwix::test::StartChild("hold_drive_e", {held, done});
  // Waits at most 2000 times 10 ms, about 20 seconds, so a child that never starts fails the test
  // and does not hang it.
  for (int i = 0; i < 2000 && !std::filesystem::exists(held); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(held));

  FakeDrive fake;
  auto d = MakeDrive(fake);
  // The parent's own fake would allow the exclusive open, so the refusal can only come from the
  // claim of the other process.
  EXPECT_FALSE(d->Claim_exclusive_use(false));
  EXPECT_EQ(d->ExclusiveUseState(), DEU_EXTERNALLY_OWNED);
  const std::string text = d->UnitStringWithStatus(true);
  EXPECT_TRUE(text.ends_with(" [Used by Another software]")) << text;
  EXPECT_FALSE(fake.script->exclusiveHeld);

  fenwix::test::WriteFile(done, "done");
  // The child has to be gone before the next claim, which could otherwise run ahead of its
  // release.
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_TRUE(d->Claim_exclusive_use(false));
  EXPECT_TRUE(d->Unclaim_exclusive_use());
}

// --- choice of transport ----------------------------------------------------------------

// The ASPI layer and the driver as a test sets them up.
class TStubAspi : public TAspi {
 public:
  bool aspiPresent = false;
  int driverRevision = -1;  // -1: no driver
  int driverOpens = 0;

  // Presence and opening both follow from the revision, so a test sets one number and the three
  // driver answers agree.
  bool Drv_IsPresent() override { return driverRevision >= 0; }
  int Drv_InternalRevision() override { return driverRevision; }

 protected:
  bool LoadAspiLibrary() override { return aspiPresent; }
  bool OpenDriver() override {
    ++driverOpens;
    return driverRevision >= 0;
  }
  std::string OpticalDriveLetters() const override { return ""; }
};

TEST(TransportChoice, BestConnect) {
  struct Case {
    int revision;
    bool dontConnectOld;
    bool aspi;
    SCSI_INTERFACE_TYPE chosen;
  } cases[] = {
      {-1, false, false, SIT_Spti},                                  // nothing else here: pass-through
      {28, false, true, SIT_Spti},                                   // obsolete driver is skipped
      {30, false, false, SIT_Korvane}, {30, true, false, SIT_Spti},  // too old when revision 37 is demanded
      {37, true, false, SIT_Korvane},
  };
  for (const Case& c : cases) {
    // Each row needs a new object, since Connect refuses once connected and the settings must be
    // in place before it runs.
    TStubAspi aspi;
    aspi.driverRevision = c.revision;
    aspi.dont_connect_if_old_driver = c.dontConnectOld;
    aspi.aspiPresent = c.aspi;
    EXPECT_TRUE(aspi.Connect()) << c.revision;
    // In the row with revision 28 an ASPI layer is present and pass-through is still chosen, so
    // ASPI does not come before it.
    EXPECT_EQ(aspi.cnx_interface(), c.chosen) << c.revision;
    EXPECT_FALSE(aspi.Connect());  // already connected
    aspi.Setcnx_interface(SIT_AspiDll);
    EXPECT_EQ(aspi.cnx_interface(), c.chosen);  // fixed while connected
    EXPECT_TRUE(aspi.Disconnect());
    EXPECT_FALSE(aspi.Disconnect());
  }
  // Without the stub's overrides the same choice has to end at pass-through, as no driver is
  // present.
  TAspi real;
  EXPECT_TRUE(real.BestConnect());
  EXPECT_EQ(real.cnx_interface(), SIT_Spti);
  EXPECT_EQ(real.LogReport(), "Using SPTI interface");
  EXPECT_FALSE(real.Drv_IsPresent());
}

TEST(TransportChoice, ExplicitTransports) {
  // One object serves all three attempts: a failed Connect leaves it unconnected, so the interface
  // can still be changed. It also shows that a transport chosen explicitly is not replaced by
  // another that would work.
  TStubAspi aspi;
  aspi.Setcnx_interface(SIT_AspiDll);
  EXPECT_FALSE(aspi.Connect());  // no ASPI layer
  aspi.Setcnx_interface(SIT_Korvane);
  EXPECT_FALSE(aspi.Connect());  // no driver
  aspi.Setcnx_interface(SIT_Spti);
  EXPECT_TRUE(aspi.Connect());
}

TEST(TransportChoice, UserConnectFromTheRegistry) {
  const QString key = "\\Software\\Qel\\Fenwix\\5.0\\Access";
  struct Case {
    const char* text;
    bool exists;
    bool connected;
    SCSI_INTERFACE_TYPE chosen;
  } cases[] = {
      {"SPTI and ASPI", true, false, SIT_AspiDll},  // aspi is tested first
      {"Spti", true, true, SIT_Spti},
      {"driver", true, false, SIT_Korvane},
      {"carrier pigeon", true, false, SIT_None},
      {nullptr, false, false, SIT_None},
  };
  for (const Case& c : cases) {
    Registry reg(fenwix::platform::HKEY_CURRENT_USER);
    // Removes what the previous row wrote; otherwise the last row would still find a CnxInterface
    // value.
    reg.DeleteKey(key);
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteBool("PollDeviceChange", false);
    if (c.text != nullptr) reg.WriteString("CnxInterface", c.text);
    reg.CloseKey();

    TStubAspi aspi;
    bool connected = false;
    // The return value tells whether a CnxInterface value was found, not whether it was usable:
    // "carrier pigeon" returns true with SIT_None. Success of the connection comes back through
    // connected. The texts are matched regardless of case and as parts of a longer text.
    EXPECT_EQ(aspi.UserConnect(connected, key.toStdString(), fenwix::platform::HKEY_CURRENT_USER), c.exists);
    EXPECT_EQ(connected, c.connected) << (c.text ? c.text : "none");
    EXPECT_EQ(aspi.cnx_interface(), c.chosen) << (c.text ? c.text : "none");
    // Expected in the last row too, so PollDeviceChange counts even when no interface is named.
    EXPECT_FALSE(aspi.notify_device_arrival_removal);
  }
  TStubAspi aspi;
  bool connected = false;
  EXPECT_FALSE(aspi.UserConnect(connected, "\\Software\\Nowhere", fenwix::platform::HKEY_CURRENT_USER));
}

TEST(TransportChoice, DriverLockedValue) {
  TAspi aspi;
  EXPECT_FALSE(aspi.DriverLocked());
  aspi.SetDriverLocked(true);
  EXPECT_TRUE(aspi.DriverLocked());
  aspi.SetDriverLocked(false);
  EXPECT_FALSE(aspi.DriverLocked());
}

}  // namespace
