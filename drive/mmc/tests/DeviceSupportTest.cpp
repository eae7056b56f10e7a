// Drive capabilities from the feature list and page 2Ah.
#include <gtest/gtest.h>

#include "FakeMmcDrive.h"
#include "drive/mmc/DeviceSupportIdentifier.h"
#include "platform/clock/Clock.h"

namespace {

using fenwix::test::ConfigurationReply;
using fenwix::test::FakeMmcDrive;
using fenwix::test::FeatureEntry;

class Capabilities : public ::testing::Test {
 protected:
  // A drive whose feature list holds the features and whose page 2Ah has these bytes 2-3.
  TDeviceSupportIdentifier With(const std::vector<FeatureEntry>& features, uint8_t read2A = 0, uint8_t write2A = 0) {
    drive = std::make_unique<FakeMmcDrive>();
    drive->Answer(0x46, ConfigurationReply(0, features));
    std::vector<uint8_t> page(32, 0);
    page[0] = 0x2A;
    page[1] = 30;
    page[2] = read2A;
    page[3] = write2A;
    drive->ModePage(page);
    return TDeviceSupportIdentifier(drive.get());
  }

  std::unique_ptr<FakeMmcDrive> drive;
  fenwix::platform::VirtualClock clock;
  fenwix::platform::ScopedClock use{clock};
};

TEST_F(Capabilities, FeatureTable) {
  auto dvdMinus = With({{0x002F, 1, {0x0A, 0, 0, 0}}});
  EXPECT_TRUE(dvdMinus.WriteDVDR());
  EXPECT_TRUE(dvdMinus.WriteDVDRWSEQ());
  EXPECT_TRUE(dvdMinus.WriteDVDRWRO());
  EXPECT_TRUE(dvdMinus.WriteDLDVDMINUSR());
  EXPECT_TRUE(dvdMinus.ReadDVDRW());
  EXPECT_TRUE(dvdMinus.ReadDLDVDR());
  EXPECT_TRUE(dvdMinus.ReadDVDR());
  EXPECT_EQ(dvdMinus.SupportedMediaNames(), "DVD-R, DVD-RW Seq., DVD-RW RO, DL DVD-R");
  EXPECT_TRUE(dvdMinus.BurnDVD());

  auto bdRead = With({{0x0041, 1, std::vector<uint8_t>(16, 1)}});
  EXPECT_TRUE(bdRead.ReadBD());
  EXPECT_FALSE(bdRead.WriteBDRE());
  EXPECT_FALSE(bdRead.WriteBDR());

  std::vector<uint8_t> classes(20, 0);
  classes[13] = 2;
  auto bdR = With({{0x0041, 1, classes}});
  EXPECT_TRUE(bdR.WriteBDRS());
  EXPECT_TRUE(bdR.WriteBDRR());
  EXPECT_FALSE(bdR.WriteBDRE());
  classes[13] = 0;
  classes[7] = 1;
  EXPECT_TRUE(With({{0x0041, 1, classes}}).WriteBDRE());
  // Pseudo-overwrite is a BD-R way of writing: alone it makes no BD-RE writer.
  auto pow = With({{0x0038, 1, {0, 0, 0, 0}}});
  EXPECT_TRUE(pow.ReadBD());
  EXPECT_FALSE(pow.WriteBDRE());

  auto dvdRead = With({{0x001F, 1, {0x01, 0, 0x03, 0}}});
  EXPECT_TRUE(dvdRead.ReadDLDVDR());
  EXPECT_TRUE(dvdRead.ReadDLDVDRW());
  // A short 001Fh clears the dual-layer reads an earlier feature gave.
  auto shortDvd = With({{0x0033, 1, {}}, {0x001F, 1, {0x01}}});
  EXPECT_TRUE(shortDvd.ReadDVDROM());
  EXPECT_FALSE(shortDvd.ReadDLDVDR());
  EXPECT_TRUE(shortDvd.WriteDLDVDMINUSR());

  auto misc = With({{0x0035, 1, {}}, {0x001E, 1, {0x01}}, {0x002B, 1, {0x01}}, {0x0051, 1, {1, 0, 1, 0}}});
  EXPECT_TRUE(misc.StopLongOp());
  EXPECT_TRUE(misc.ReadCdText());
  EXPECT_TRUE(misc.WriteDVDPLUSR());
  EXPECT_TRUE(misc.WriteHDDVDR());
  EXPECT_TRUE(misc.WriteHDDVDRAM());
  EXPECT_EQ(misc.FailCount(), 0);
  EXPECT_EQ(misc.ErrorText(), "");
}

TEST_F(Capabilities, CdWriterNames) {
  auto cd = With({{0x002D, 1, {0x42, 0, 0, 0}}, {0x0027, 1, {}}});
  EXPECT_TRUE(cd.IsWriter());
  EXPECT_TRUE(cd.BurnCDOnly());
  EXPECT_EQ(cd.SupportedMediaNames(), "CD-R, CD-RW");
  EXPECT_EQ(cd.SupportedReadMediaNames(), "CD-ROM, CD-R, CD-RW");
}

TEST_F(Capabilities, Page2AAddsWritingBits) {
  auto reader = With({{0x0010, 1, {}}, {0x001F, 1, {}}}, 0x20, 0x01);
  EXPECT_TRUE(reader.IsWriter());
  EXPECT_TRUE(reader.WriteCDR());
  EXPECT_TRUE(reader.ReadDVDRAM());
  EXPECT_FALSE(reader.BurnDVD());
}

TEST_F(Capabilities, BothReadsFail) {
  FakeMmcDrive dead;
  dead.Fail(0x46, 0x052000);
  dead.Fail(0x1A, 0x052000);
  TDeviceSupportIdentifier id(&dead);
  EXPECT_EQ(id.FailCount(), 2);
  EXPECT_FALSE(id.IsWriter());
  EXPECT_TRUE(id.BurnCDOnly());
  EXPECT_TRUE(id.ErrorText().starts_with("Profile list not found: Code 05 20 00")) << id.ErrorText();
  EXPECT_NE(id.ErrorText().find(" Page 2A not found: Code 05 20 00"), std::string::npos);
  EXPECT_EQ(dead.With(0x46).size(), 4u);  // RetryMax 3
  EXPECT_EQ(id.SupportedMediaNames(), "");
}

}  // namespace
