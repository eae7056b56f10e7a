// The drive object's command layer over a scripted pass-through device.
#include <gtest/gtest.h>

#include <cstring>

#include "FakeScsiDevice.h"
#include "drive/scsi/MessagePump.h"
#include "drive/scsi/SptiDevice.h"
#include "drive/scsi/TransportRecords.h"
#include "platform/clock/Clock.h"

namespace {

using fenwix::test::Broken;
using fenwix::test::Check;
using fenwix::test::FakeDrive;
using fenwix::test::Good;

class DriveTest : public ::testing::Test {
 protected:
  // A drive that answers INQUIRY; acceptModeSense10 decides whether the probe passes.
  std::unique_ptr<TSptiDevice> MakeDrive(bool acceptModeSense10 = true, char letter = 'E') {
    fake.script->Add(Good(0x12, fenwix::test::InquiryData("QEL", "Virtual RW", "1.00")));
    if (!acceptModeSense10) fake.script->Add(Check(0x5A, 0x052000, 1));
    auto drive = std::make_unique<TSptiDevice>(nullptr, letter, 0);
    fake.script->ClearSent();
    return drive;
  }
  std::vector<uint8_t> Sense(uint32_t triple) { return fenwix::test::SenseBytes(triple); }

  FakeDrive fake;
  fenwix::platform::VirtualClock clock;
  fenwix::platform::ScopedClock useClock{clock};
};

TEST_F(DriveTest, IdentityFromInquiry) {
  auto d = MakeDrive();
  EXPECT_TRUE(d->Online());
  EXPECT_EQ(d->VendorID(), "QEL     ");
  EXPECT_EQ(d->ProductID(), "Virtual RW      ");
  EXPECT_EQ(d->ProductRev(), "1.00");
  EXPECT_EQ(d->FwDate().substr(0, 16), "2026/01/02 12:00");
  EXPECT_EQ(d->DevType(), 5);
  EXPECT_TRUE(d->AcceptModeSense10());
  EXPECT_EQ(d->GetUnitCode(), 0x45u);
  EXPECT_EQ(d->MutexName(), "XRBT_00000045");
}

TEST_F(DriveTest, RefreshTriesEveryInquiryLength) {
  auto d = MakeDrive();
  fake.script->replies.clear();
  for (int i = 0; i < 5; ++i) fake.script->Add(Check(0x12, 0x052400, 1));
  EXPECT_FALSE(d->Refresh());
  const auto inquiries = fake.script->With(0x12);
  ASSERT_EQ(inquiries.size(), 5u);
  const uint8_t lengths[] = {44, 56, 36, 96, 58};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(inquiries[i].cdb[4], lengths[i]);
    EXPECT_EQ(inquiries[i].dataLength, 144u);
    EXPECT_EQ(inquiries[i].timeOutSec, 30u);
  }
}

TEST_F(DriveTest, SenseIntakeAndDetails) {
  auto d = MakeDrive();
  EXPECT_EQ(d->GetSenseDetails(), "Code 00 00 00 [No sense information.]");

  // A full 18-byte sense fills every field.
  std::vector<uint8_t> full = {0xF0, 0x00, 0x05, 0x01, 0x02, 0x03, 0x04, 0x0A, 0xAA,
                               0xBB, 0xCC, 0xDD, 0x24, 0x00, 0x77, 0x80, 0x12, 0x34};
  EXPECT_FALSE(d->SetSensefromSenseBuffer(full.data(), 4));
  EXPECT_EQ(d->SenseKey(), 0x05);
  EXPECT_EQ(d->Asc(), 0x24);
  EXPECT_EQ(d->AscQ(), 0x00);
  EXPECT_EQ(d->SenseInfo(), 0x01020304);
  EXPECT_EQ(d->SenseAdditionnalLength(), 0x0A);
  EXPECT_EQ(d->SenseCommandSpecificInfo(), 0xDD);  // only byte 11
  EXPECT_EQ(d->FieldReplaceableUnitCode(), 0x77);
  EXPECT_EQ(d->SenseKeySpecific(), 0x801234u);
  EXPECT_EQ(d->GetSenseDetails(), "Code 05 24 00 [Illegal request, Invalid field in CDB]");

  // No sense to take: only the three codes are cleared.
  std::vector<uint8_t> none(18, 0);
  EXPECT_TRUE(d->SetSensefromSenseBuffer(none.data(), 1));
  EXPECT_EQ(d->DwSense(), 0u);
  EXPECT_EQ(d->SenseInfo(), 0x01020304);
  EXPECT_EQ(d->FieldReplaceableUnitCode(), 0x77);

  d->SetDwSense(0x062800);
  EXPECT_EQ(d->SenseKey(), 6);
  EXPECT_EQ(d->Asc(), 0x28);
  EXPECT_EQ(d->DwSense(), 0x062800u);
}

TEST_F(DriveTest, TransportRecordIntake) {
  auto d = MakeDrive();
  TQel_DIRECT_CMD direct{};
  const auto timedOut = Sense(0x043E02);
  std::memcpy(direct.SenseBuffer, timedOut.data(), 18);
  direct.SrbStatus = 4;
  direct.bSenseValid = 1;
  EXPECT_FALSE(d->SetDirectSenseCmd(direct));
  EXPECT_EQ(d->GetSenseDetails(), "Code 04 3e 02 [HW error, Timeout on logical unit]");

  TSRB_ExecSCSICmd srb{};
  srb.SRB_Status = SS_COMP;  // success and no sense layout: nothing taken
  EXPECT_TRUE(d->SetSense(srb));
  EXPECT_EQ(d->DwSense(), 0u);
}

TEST_F(DriveTest, CheckConditionSetsSenseAndSenseBuffer) {
  auto d = MakeDrive();
  fake.script->Add(Check(0x00, 0x023A01));
  uint8_t sb[18] = {};
  EXPECT_FALSE(d->Ready(0, sb));
  EXPECT_EQ(d->DwSense(), 0x023A01u);
  EXPECT_EQ(sb[12], 0x3A);
  EXPECT_TRUE(d->IsTrayClosedAndInvalidMedia());
  EXPECT_FALSE(d->IsTrayOpen());
}

TEST_F(DriveTest, ReadyStatusFromTheExactSense) {
  auto d = MakeDrive();
  const struct {
    uint32_t sense;
    TReadyStatus status;
    TDevBusyStatus busy;
    const char* text;
  } cases[] = {
      {0x020401, READYSTATUS_CHANGING, DEV_PARSING_MEDIA,
       "Retrieving media information... Please wait while media become ready"},
      {0x020402, READYSTATUS_NOTREADY, DEV_NOT_BUSY, "Unknown ready status"},
      {0x020408, READYSTATUS_CHANGING, DEV_LONG_WRITING, "Media not ready : Long write in progress"},
      {0x062800, READYSTATUS_CHANGING, DEV_MEDIA_CHANGED, "Not ready to ready change, medium may have changed"},
      {0x062801, READYSTATUS_NOTREADY, DEV_NOT_BUSY, "Unknown ready status"},
      {0x023001, READYSTATUS_BADMEDIA, DEV_NOT_BUSY, "Cannot read media : Unknown format"},
      {0x023A01, READYSTATUS_NOMEDIA, DEV_NOT_BUSY,
       "Drive not ready, no media detected. Verify if your device tray is closed."},
      {0x023A02, READYSTATUS_TRAYOPEN, DEV_NOT_BUSY,
       "Media not ready, device tray opened Please close the tray before retry"},
      {0x023A03, READYSTATUS_NOTREADY, DEV_NOT_BUSY, "Unknown ready status"},
      {0x040904, READYSTATUS_HWFAIL, DEV_NOT_BUSY, "Hardware problem : Head selection fault"},
      {0x062900, READYSTATUS_HWFAIL, DEV_NOT_BUSY, "Hardware problem : Bus reset occured or read time out"},
  };
  for (const auto& c : cases) {
    fake.script->replies.clear();
    fake.script->Add(Check(0x00, c.sense));
    TDevBusyStatus busy = DEV_BUSY_UNKNOWN;
    EXPECT_EQ(d->ReadyStatus(busy), c.status) << std::hex << c.sense;
    EXPECT_EQ(busy, c.busy) << std::hex << c.sense;
    EXPECT_EQ(d->DetailedReadyStatusAsString(), c.text) << std::hex << c.sense;
  }
  fake.script->replies.clear();
  TDevBusyStatus busy = DEV_BUSY_UNKNOWN;
  EXPECT_EQ(d->ReadyStatus(busy), READYSTATUS_READY);
  EXPECT_EQ(busy, DEV_NOT_BUSY);
}

TEST_F(DriveTest, NewlyInsertedMediumWaitKnowsEachBecomingReadySense) {
  auto d = MakeDrive();
  for (uint32_t waiting : {0x020401u, 0x020404u, 0x020408u, 0x062800u}) {
    fake.script->replies.clear();
    fake.script->ClearSent();
    fake.script->Add(Check(0x00, waiting, 2));
    EXPECT_TRUE(d->WaitForNewlyInsertedMediaReadiness(5)) << std::hex << waiting;
    EXPECT_EQ(fake.script->With(0x00).size(), 3u) << std::hex << waiting;
  }
  for (uint32_t final : {0x020402u, 0x020403u, 0x023A00u, 0x062900u}) {
    fake.script->replies.clear();
    fake.script->ClearSent();
    fake.script->Add(Check(0x00, final, 2));
    EXPECT_FALSE(d->WaitForNewlyInsertedMediaReadiness(5)) << std::hex << final;
    EXPECT_EQ(fake.script->With(0x00).size(), 1u) << std::hex << final;
  }
}

TEST_F(DriveTest, RefusedOpcodesAreNeverSent) {
  auto d = MakeDrive();
  d->SetDwSense(0x052400);
  for (uint8_t op : {0x60, 0x6F, 0x7F}) {
    uint8_t cdb[16] = {op};
    EXPECT_FALSE(d->FastSendCommand(cdb, 5000, false, nullptr, 0, nullptr));
  }
  EXPECT_TRUE(fake.script->sent.empty());
  EXPECT_EQ(d->DwSense(), 0x052400u);  // untouched

  uint8_t cdb[16];
  std::memset(cdb, 0xEE, sizeof cdb);
  cdb[0] = 0xA8;
  uint8_t data[2048];
  d->FastSendCommand(cdb, 5000, false, data, sizeof data, nullptr);
  cdb[0] = 0x88;
  d->FastSendCommand(cdb, 5000, false, data, sizeof data, nullptr);
  ASSERT_EQ(fake.script->sent.size(), 2u);
  EXPECT_EQ(fake.script->sent[0].cdb.size(), 12u);
  EXPECT_EQ(fake.script->sent[1].cdb.size(), 16u);
}

TEST_F(DriveTest, TransportFailureLeavesSenseAlone) {
  auto d = MakeDrive();
  d->SetDwSense(0x033000);
  fake.script->Add(Broken(0x28));
  uint8_t cdb[16] = {0x28};
  uint8_t data[2048];
  EXPECT_FALSE(d->FastSendCommand(cdb, 5000, false, data, sizeof data, nullptr));
  EXPECT_EQ(d->DwSense(), 0x033000u);
}

TEST_F(DriveTest, PassThroughTimeOuts) {
  EXPECT_EQ(TSptiDevice::PassThroughTimeOut(5000), 30u);
  EXPECT_EQ(TSptiDevice::PassThroughTimeOut(60000), 120u);
  EXPECT_EQ(TSptiDevice::PassThroughTimeOut(360000), 720u);
  auto d = MakeDrive();
  uint8_t cdb[16] = {0x2A};
  d->IntfSendCommand(cdb, true, nullptr, 0, nullptr);
  EXPECT_EQ(fake.script->sent.back().timeOutSec, 720u);
}

TEST_F(DriveTest, MisalignedBuffersGoThroughACopy) {
  fake.script->alignmentMask = 1;
  auto d = MakeDrive();
  EXPECT_EQ(d->AlignmentMask(), 1u);
  alignas(16) uint8_t storage[2100];
  uint8_t* odd = storage + 1;
  std::memset(odd, 0x11, 2048);

  std::vector<uint8_t> payload(2048, 0x5C);
  fake.script->Add(Good(0x28, payload, 1));
  uint8_t cdb[16] = {0x28};
  ASSERT_TRUE(d->FastSendCommand(cdb, 5000, false, odd, 2048, nullptr));
  EXPECT_EQ(fake.script->sent.back().bufferAddress & 1, 0u);
  EXPECT_NE(fake.script->sent.back().bufferAddress, reinterpret_cast<uintptr_t>(odd));
  EXPECT_EQ(odd[0], 0x5C);
  EXPECT_EQ(odd[2047], 0x5C);

  std::memset(odd, 0x11, 2048);
  fake.script->Add(Check(0x28, 0x031100, 1));
  EXPECT_FALSE(d->FastSendCommand(cdb, 5000, false, odd, 2048, nullptr));
  EXPECT_EQ(odd[0], 0x11);  // a failed read leaves the caller's buffer alone

  // Data to the drive is copied in first.
  std::memset(odd, 0x42, 16);
  uint8_t write[16] = {0x2A};
  ASSERT_TRUE(d->FastSendCommand(write, 5000, true, odd, 16, nullptr));
  EXPECT_EQ(fake.script->sent.back().dataOut, std::vector<uint8_t>(16, 0x42));
}

TEST_F(DriveTest, AlignedMemory) {
  for (uint32_t mask : {15u, 31u}) {
    fake.script->alignmentMask = mask;
    auto d = MakeDrive();
    TAspi32buff buf;
    ASSERT_TRUE(d->GetAlignedMem(buf, 100, true));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buf.AB_BufPointer) & mask, 0u);
    EXPECT_EQ(buf.AB_BufPointer[99], 0);
    if (mask == 15) {
      EXPECT_EQ(buf.AB_Reserved, nullptr);  // the heap aligns to 16 already
    } else {
      EXPECT_NE(buf.AB_Reserved, nullptr);
    }
    EXPECT_TRUE(d->FreeAlignedMem(buf));
    EXPECT_EQ(buf.AB_BufPointer, nullptr);
    TAspi32buff empty;
    EXPECT_FALSE(d->GetAlignedMem(empty, 0, false));
    EXPECT_EQ(empty.AB_BufPointer, nullptr);
  }
}

// --- mode pages ------------------------------------------------------------------

std::vector<uint8_t> ModeSense10Reply(uint16_t blockDescLen, std::vector<uint8_t> page, uint8_t density = 0,
                                      uint16_t blockSize = 0) {
  std::vector<uint8_t> r(8 + blockDescLen, 0);
  r[2] = 0x12;  // medium type
  r[6] = uint8_t(blockDescLen >> 8);
  r[7] = uint8_t(blockDescLen);
  if (blockDescLen >= 8) {
    r[8] = density;
    r[14] = uint8_t(blockSize >> 8);
    r[15] = uint8_t(blockSize);
  }
  r.insert(r.end(), page.begin(), page.end());
  return r;
}

TEST_F(DriveTest, ModeSenseTenByteForms) {
  auto d = MakeDrive();
  const std::vector<uint8_t> page = {0x2A, 0x06, 1, 2, 3, 4, 5, 6};

  struct Case {
    const char* name;
    std::vector<uint8_t> reply;
    uint8_t density;
    uint16_t blockSize;
  } cases[] = {
      {"no descriptor", ModeSense10Reply(0, page), 0, 0},
      {"with descriptor", ModeSense10Reply(8, page, 0x83, 2048), 0x83, 2048},
      {"long descriptor", ModeSense10Reply(24, page, 0x01, 512), 0x01, 512},
  };
  for (const Case& c : cases) {
    fake.script->Add(Good(0x5A, c.reply, 1));
    uint8_t out[32];
    std::memset(out, 0xEE, sizeof out);
    uint16_t size = 99;
    uint8_t dens = 99, medium = 0;
    ASSERT_TRUE(d->Mode_Sense(0x2A, size, dens, out, 30, 0, &medium)) << c.name;
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), page) << c.name;
    EXPECT_EQ(out[8], 0xEE) << c.name;  // page length + 2 bytes only
    EXPECT_EQ(dens, c.density) << c.name;
    EXPECT_EQ(size, c.blockSize) << c.name;
    EXPECT_EQ(medium, 0x12) << c.name;
    const auto& sent = fake.script->sent.back();
    EXPECT_EQ(sent.cdb[0], 0x5A);
    EXPECT_EQ(sent.cdb[2], 0x2A);
    EXPECT_EQ(sent.cdb[7] * 256 + sent.cdb[8], 46);  // pLen + 16
  }
}

TEST_F(DriveTest, ModeSenseBoundsWhatTheDriveReports) {
  auto d = MakeDrive();
  // A descriptor length far beyond the reply: no page there.
  auto reply = ModeSense10Reply(0, {});
  reply[6] = 0x40;
  reply.resize(16, 0);
  fake.script->Add(Good(0x5A, reply, 1));
  uint8_t out[32] = {};
  uint16_t size;
  uint8_t dens;
  EXPECT_FALSE(d->Mode_Sense(0x2A, size, dens, out, 30));
  EXPECT_EQ(out[0], 0);

  // A page length byte beyond the reply: only what arrived is copied.
  auto shortPage = ModeSense10Reply(8, {0x2A, 0xF0, 7, 7});
  fake.script->Add(Good(0x5A, shortPage, 1));
  std::memset(out, 0xEE, sizeof out);
  EXPECT_TRUE(d->Mode_Sense(0x2A, size, dens, out, 30));
  EXPECT_EQ(out[3], 7);
  EXPECT_EQ(out[4], 0xEE);
}

TEST_F(DriveTest, ModeSenseFallsBackToSixBytes) {
  auto d = MakeDrive();
  // Empty descriptor and the page code nowhere in bytes 8-15.
  fake.script->Add(Good(0x5A, ModeSense10Reply(0, {0x00, 0x00}), 1));
  const std::vector<uint8_t> six = {0x0B, 0x00, 0x00, 0x00, 0x2A, 0x06, 9, 8, 7, 6, 5, 4};
  fake.script->Add(Good(0x1A, six, 1));
  uint8_t out[32] = {};
  uint16_t size;
  uint8_t dens;
  ASSERT_TRUE(d->Mode_Sense(0x2A, size, dens, out, 20));
  EXPECT_EQ(out[0], 0x2A);
  EXPECT_EQ(out[7], 4);
  ASSERT_EQ(fake.script->sent.size(), 2u);
  EXPECT_EQ(fake.script->sent[1].cdb[0], 0x1A);
  EXPECT_EQ(fake.script->sent[1].cdb[4], 32);  // pLen + 12
  EXPECT_TRUE(d->AcceptModeSense10());
}

TEST_F(DriveTest, ModeSenseBlockDescriptorOnly) {
  auto d = MakeDrive(false);
  EXPECT_FALSE(d->AcceptModeSense10());  // the drive refused 5Ah
  const std::vector<uint8_t> six = {0x0B, 0x00, 0x00, 0x08, 0x83, 0, 0, 0, 0, 0, 0x08, 0x00};
  fake.script->Add(Good(0x1A, six, 1));
  uint16_t size;
  uint8_t dens;
  ASSERT_TRUE(d->Sense_sSize(size, dens));
  EXPECT_EQ(size, 2048);
  EXPECT_EQ(dens, 0x83);
  EXPECT_EQ(fake.script->sent.back().cdb[2], 0x01);  // page 01 when no page is wanted
  EXPECT_EQ(fake.script->sent.back().cdb[4], 20);

  d->SetAcceptModeSense10(true);
  fake.script->Add(Good(0x5A, ModeSense10Reply(8, {}, 0x83, 2048), 1));
  ASSERT_TRUE(d->Sense_sSize(size, dens));
  EXPECT_EQ(fake.script->sent.back().cdb[8], 24);
}

TEST_F(DriveTest, ModeSelectParameterLists) {
  auto d = MakeDrive();
  const uint8_t page[] = {0x05, 0x02, 0xAB, 0xCD};
  struct Case {
    bool ten;
    uint16_t blockSize;
    std::vector<uint8_t> list;
  } cases[] = {
      {true, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0x05, 0x02, 0xAB, 0xCD}},
      {true, 2048, {0, 0, 0, 0, 0, 0, 0, 8, 0x83, 0, 0, 0, 0, 0, 0x08, 0x00, 0x05, 0x02, 0xAB, 0xCD}},
      {false, 0, {0, 0, 0, 0, 0x05, 0x02, 0xAB, 0xCD}},
      {false, 2048, {0, 0, 0, 8, 0x83, 0, 0, 0, 0, 0, 0x08, 0x00, 0x05, 0x02, 0xAB, 0xCD}},
  };
  for (const Case& c : cases) {
    d->SetAcceptModeSense10(c.ten);
    ASSERT_TRUE(d->Mode_Select(c.blockSize, 0x83, page));
    const auto& sent = fake.script->sent.back();
    EXPECT_EQ(sent.dataOut, c.list) << c.ten << " " << c.blockSize;
    EXPECT_EQ(sent.cdb[0], c.ten ? 0x55 : 0x15);
    EXPECT_EQ(sent.cdb[1], 0x10);
    EXPECT_EQ(c.ten ? sent.cdb[8] : sent.cdb[4], c.list.size());
  }
}

// --- readiness -------------------------------------------------------------------

TEST_F(DriveTest, ReadyStatusTable) {
  auto d = MakeDrive();
  struct Case {
    uint32_t sense;
    TReadyStatus status;
    TDevBusyStatus busy;
    const char* text;
  } cases[] = {
      {0, READYSTATUS_READY, DEV_NOT_BUSY, "Media ready to use"},
      {0x020401, READYSTATUS_CHANGING, DEV_PARSING_MEDIA,
       "Retrieving media information... Please wait while media become ready"},
      {0x020408, READYSTATUS_CHANGING, DEV_LONG_WRITING, "Media not ready : Long write in progress"},
      {0x062800, READYSTATUS_CHANGING, DEV_MEDIA_CHANGED, "Not ready to ready change, medium may have changed"},
      {0x023002, READYSTATUS_BADMEDIA, DEV_NOT_BUSY, "Cannot read media : Incompatible format"},
      {0x023003, READYSTATUS_NOTREADY, DEV_NOT_BUSY, "Unknown ready status"},
      {0x023A01, READYSTATUS_NOMEDIA, DEV_NOT_BUSY,
       "Drive not ready, no media detected. Verify if your device tray is closed."},
      {0x023A02, READYSTATUS_TRAYOPEN, DEV_NOT_BUSY,
       "Media not ready, device tray opened Please close the tray before retry"},
      {0x040904, READYSTATUS_HWFAIL, DEV_NOT_BUSY, "Hardware problem : Head selection fault"},
      {0x062900, READYSTATUS_HWFAIL, DEV_NOT_BUSY, "Hardware problem : Bus reset occured or read time out"},
  };
  for (const Case& c : cases) {
    fake.script->replies.clear();
    if (c.sense != 0) fake.script->Add(Check(0x00, c.sense));
    TDevBusyStatus busy = DEV_BUSY_UNKNOWN;
    EXPECT_EQ(d->ReadyStatus(busy), c.status) << std::hex << c.sense;
    EXPECT_EQ(busy, c.busy) << std::hex << c.sense;
    EXPECT_EQ(d->DetailedReadyStatusAsString(), c.text);
  }
}

TEST_F(DriveTest, ReadyWaitsOnTheClock) {
  auto d = MakeDrive();
  const int64_t start = clock.NowMs();
  for (int i = 0; i < 3; ++i) fake.script->Add(Check(0x00, 0x023A00, 1));
  EXPECT_TRUE(d->Ready(10));
  EXPECT_EQ(fake.script->With(0x00).size(), 4u);
  EXPECT_EQ(clock.NowMs() - start, 300);

  fake.script->ClearSent();
  fake.script->Add(Check(0x00, 0x023A00));
  EXPECT_FALSE(d->Ready(2));
  EXPECT_EQ(fake.script->With(0x00).size(), 21u);  // every 100 ms for 2 s
}

TEST_F(DriveTest, NewlyInsertedMediaWaitsOnlyWhileTheDiscComes) {
  auto d = MakeDrive();
  fake.script->Add(Check(0x00, 0x023A00, 1));
  const int64_t start = clock.NowMs();
  EXPECT_FALSE(d->WaitForNewlyInsertedMediaReadiness(30));
  EXPECT_EQ(fake.script->With(0x00).size(), 1u);
  EXPECT_EQ(clock.NowMs(), start);

  fake.script->ClearSent();
  for (int i = 0; i < 5; ++i) fake.script->Add(Check(0x00, 0x020401, 1));
  EXPECT_TRUE(d->WaitForNewlyInsertedMediaReadiness(30));
  EXPECT_EQ(fake.script->With(0x00).size(), 6u);
  EXPECT_EQ(clock.NowMs() - start, 500);
}

TEST_F(DriveTest, LongOperationWait) {
  auto d = MakeDrive();
  fake.script->Add(Check(0x00, 0x020407));
  const int64_t start = clock.NowMs();
  EXPECT_FALSE(d->Wait_Until_Long_Op_Finishes(0));
  EXPECT_EQ(fake.script->With(0x00).size(), 1u);  // one TEST UNIT READY after 100 ms
  EXPECT_EQ(clock.NowMs() - start, 100);
  EXPECT_EQ(fake.script->sent.back().timeOutSec, 40u);

  fake.script->replies.clear();
  fake.script->ClearSent();
  for (int i = 0; i < 3; ++i) fake.script->Add(Check(0x00, 0x020404, 1));
  EXPECT_TRUE(d->Wait_Until_Long_Op_Finishes(60000));
  EXPECT_EQ(fake.script->With(0x00).size(), 4u);

  fake.script->ClearSent();
  fake.script->Add(Check(0x00, 0x052400, 1));  // not a long op
  EXPECT_FALSE(d->Wait_Until_Long_Op_Finishes(60000));
  EXPECT_EQ(fake.script->With(0x00).size(), 1u);
}

// --- tray, lock, timed reads -------------------------------------------------------

std::vector<uint8_t> MediaEvent(bool present, bool open) {
  std::vector<uint8_t> r(8, 0);
  r[1] = 6;
  r[2] = 0x04;
  r[5] = uint8_t((present ? 2 : 0) | (open ? 1 : 0));
  return r;
}

TEST_F(DriveTest, RefusedStartStopAndLockAreRetried) {
  auto d = MakeDrive();
  struct Case {
    const char* name;
    bool (TAbstractDevice::*op)();
    uint8_t opcode;
    uint8_t retryByte1;
  } cases[] = {
      {"spinup", &TAbstractDevice::Spinup, 0x1B, 0xE1},
      {"lock", &TAbstractDevice::LockTray, 0x1E, 0xE0},
      {"unlock", &TAbstractDevice::UnlockTray, 0x1E, 0xE0},
  };
  for (const Case& c : cases) {
    fake.script->ClearSent();
    fake.script->Add(Check(c.opcode, 0x052400, 1));
    EXPECT_TRUE((d.get()->*c.op)()) << c.name;
    const auto sent = fake.script->With(c.opcode);
    ASSERT_EQ(sent.size(), 2u) << c.name;
    EXPECT_EQ(sent[1].cdb[1], c.retryByte1) << c.name;
    EXPECT_EQ(sent[1].cdb[4], sent[0].cdb[4]) << c.name;
  }
  fake.script->ClearSent();
  fake.script->Add(Check(0x1B, 0x052400, 1));
  EXPECT_FALSE(d->SpinDown());  // no retry
  EXPECT_EQ(fake.script->With(0x1B).size(), 1u);
}

TEST_F(DriveTest, OpenTrayAlreadyOpenDoesNotWait) {
  auto d = MakeDrive();
  fake.script->Add(Good(0x4A, MediaEvent(false, true)));
  fake.script->Add(Check(0x1B, 0x052400, 1));
  const int64_t start = clock.NowMs();
  EXPECT_TRUE(d->OpenTray(true, 10));
  const auto ejects = fake.script->With(0x1B);
  ASSERT_EQ(ejects.size(), 2u);
  EXPECT_EQ(ejects[0].cdb[4], 0x02);
  EXPECT_EQ(ejects[1].cdb[1], 0xE1);
  EXPECT_EQ(fake.script->With(0x4A).size(), 1u);
  EXPECT_EQ(clock.NowMs(), start);
}

TEST_F(DriveTest, TrayWaits) {
  auto d = MakeDrive();
  // Closed at first, open on the third look.
  fake.script->Add(Good(0x4A, MediaEvent(true, false), 3));
  fake.script->Add(Good(0x4A, MediaEvent(false, true)));
  int beeps = 0;
  SetBeepHandler([&](int, int) { ++beeps; });
  EXPECT_TRUE(d->OpenTray(true, 10));
  EXPECT_EQ(fake.script->With(0x4A).size(), 4u);
  EXPECT_EQ(beeps, 0);

  // Never opens: gives up after the time-out and beeps.
  fake.script->replies.clear();
  fake.script->Add(Good(0x4A, MediaEvent(true, false)));
  const int64_t start = clock.NowMs();
  EXPECT_TRUE(d->OpenTray(true, 2));
  EXPECT_GE(clock.NowMs() - start, 2000);
  EXPECT_EQ(beeps, 1);
  SetBeepHandler(nullptr);

  // Closing waits 900 ms first, then polls until closed.
  fake.script->replies.clear();
  fake.script->Add(Good(0x4A, MediaEvent(false, true), 3));
  fake.script->Add(Good(0x4A, MediaEvent(true, false)));
  fake.script->ClearSent();
  const int64_t closeStart = clock.NowMs();
  EXPECT_TRUE(d->CloseTray(true, 10));
  EXPECT_EQ(fake.script->With(0x1B)[0].cdb[4], 0x03);
  EXPECT_EQ(fake.script->With(0x4A).size(), 4u);
  EXPECT_GE(clock.NowMs() - closeStart, 1000);
}

TEST_F(DriveTest, TimedReadsAndRegionState) {
  auto d = MakeDrive();
  EXPECT_GE(d->GetRead12Time(1000, 16), 0);
  const auto& read = fake.script->sent.back();
  EXPECT_EQ(read.cdb[0], 0xA8);
  EXPECT_EQ(read.cdb[1], 0x08);
  EXPECT_EQ(std::vector<uint8_t>(read.cdb.begin() + 2, read.cdb.begin() + 10),
            (std::vector<uint8_t>{0, 0, 0x03, 0xE8, 0, 0, 0, 16}));
  EXPECT_EQ(read.dataLength, 32768u);
  EXPECT_TRUE(d->MesureCmdTime());

  fake.script->Add(Check(0x28, 0x031100, 1));
  EXPECT_EQ(d->GetReadTime(0, 1), -1);

  fake.script->Add(Good(0xA4, {0, 6, 0, 0, 0x6A, 0xFE, 0x01, 0}));
  uint8_t type, resets, changes, mask, scheme;
  ASSERT_TRUE(d->GetRPCState(type, resets, changes, mask, scheme));
  EXPECT_EQ(type, 1);
  EXPECT_EQ(resets, 5);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(mask, 0xFE);
  EXPECT_EQ(scheme, 1);
  EXPECT_EQ(fake.script->sent.back().cdb[10], 0x08);
  EXPECT_EQ(fake.script->sent.back().cdb[9], 8);
}

TEST_F(DriveTest, OfflineDriveSendsNothing) {
  auto d = MakeDrive();
  d->SetOnline(false);
  EXPECT_FALSE(d->Ready(0));
  EXPECT_FALSE(d->LockTray());
  EXPECT_FALSE(d->SynchronizeCache());
  bool present, open;
  EXPECT_FALSE(d->GetMediaStatus(present, open));
  EXPECT_TRUE(fake.script->sent.empty());
}

}  // namespace
