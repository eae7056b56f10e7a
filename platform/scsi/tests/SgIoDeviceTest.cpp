#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/scsi/PassThrough.h"
#include "platform/scsi/SgIoDevice.h"
#include "tests/support/TestEnvironment.h"

namespace fenwix::platform {
namespace {

SCSI_PASS_THROUGH_DIRECT_WITH_BUFFER Record(uint8_t direction, void* buffer, uint32_t length) {
  SCSI_PASS_THROUGH_DIRECT_WITH_BUFFER record{};
  const uint8_t inquiry[6] = {0x12, 0, 0, 0, 96, 0};
  std::memcpy(record.spt.Cdb, inquiry, sizeof inquiry);
  record.spt.CdbLength = 6;
  record.spt.DataIn = direction;
  record.spt.DataBuffer = buffer;
  record.spt.DataTransferLength = length;
  record.spt.SenseInfoLength = 32;
  record.spt.TimeOutValue = 20;
  return record;
}

TEST(SgIoDevice, BuildsTheRequestFromTheRecord) {
  uint8_t data[96];
  struct Case {
    uint8_t direction;
    int expected;
  } cases[] = {{SCSI_IOCTL_DATA_IN, SG_DXFER_FROM_DEV},
               {SCSI_IOCTL_DATA_OUT, SG_DXFER_TO_DEV},
               {SCSI_IOCTL_DATA_UNSPECIFIED, SG_DXFER_NONE}};
  for (const Case& c : cases) {
    auto record = Record(c.direction, data, sizeof data);
    sg_io_hdr_t h = BuildSgIoRequest(record);
    EXPECT_EQ(h.interface_id, 'S');
    EXPECT_EQ(h.dxfer_direction, c.expected);
    EXPECT_EQ(h.cmd_len, 6);
    EXPECT_EQ(h.cmdp, record.spt.Cdb);
    EXPECT_EQ(h.mx_sb_len, 32);
    EXPECT_EQ(h.sbp, record.ucSenseBuf);
    EXPECT_EQ(h.timeout, 20000u);
    EXPECT_EQ(h.dxfer_len, c.expected == SG_DXFER_NONE ? 0u : sizeof data);
  }
}

TEST(SgIoDeviceTest, ReadsTheCompletion) {
  uint8_t data[96] = {};
  int calls = 0;
  SgIoDevice device(-1, "/dev/sr9", 511, "usb", [&](int, unsigned long request, sg_io_hdr_t* h) {
    ++calls;
    EXPECT_EQ(request, unsigned(SG_IO));
    h->status = 2;
    h->driver_status = 0x08;  // sense valid
    h->sb_len_wr = 18;
    h->resid = 60;
    h->sbp[2] = 0x05;
    h->sbp[12] = 0x24;
    return 0;
  });
  auto record = Record(SCSI_IOCTL_DATA_IN, data, sizeof data);
  ASSERT_TRUE(device.ScsiPassThroughDirect(record));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(record.spt.ScsiStatus, 2);
  EXPECT_EQ(record.spt.SenseInfoLength, 18);
  EXPECT_EQ(record.spt.DataTransferLength, 36u);
  EXPECT_EQ(record.ucSenseBuf[12], 0x24);
  EXPECT_EQ(device.AlignmentMask(), 511u);
  EXPECT_EQ(device.BusType(), "usb");
}

TEST(SgIoDeviceTest, TransportFailuresLeaveTheSenseAlone) {
  struct Case {
    const char* what;
    int rc, error;
    unsigned host, driver;
    bool timedOut;
  } cases[] = {
      {"ioctl fails", -1, ENODEV, 0, 0, false},
      {"host time-out", 0, 0, 0x03, 0, true},
      {"driver time-out", 0, 0, 0, 0x06, true},
      {"bus reset", 0, 0, 0x08, 0, false},
  };
  for (const Case& c : cases) {
    SgIoDevice device(-1, "/dev/sr9", 0, "ata", [&](int, unsigned long, sg_io_hdr_t* h) {
      h->host_status = uint16_t(c.host);
      h->driver_status = uint16_t(c.driver);
      errno = c.error;
      return c.rc;
    });
    uint8_t data[8];
    auto record = Record(SCSI_IOCTL_DATA_IN, data, sizeof data);
    record.ucSenseBuf[0] = 0x5A;
    EXPECT_FALSE(device.ScsiPassThroughDirect(record)) << c.what;
    EXPECT_EQ(device.LastTransport().error, c.error) << c.what;
    EXPECT_EQ(device.LastTransport().timedOut, c.timedOut) << c.what;
    EXPECT_EQ(device.LastTransport().hostStatus, c.host) << c.what;
    EXPECT_EQ(record.ucSenseBuf[0], 0x5A) << c.what;
  }
}

TEST(SgIoDeviceTest, ReadsAlignmentAndBusFromSysfs) {
  auto root = fenwix::test::MakeTempDir("sys");
  auto block = root / "block" / "sr0";
  auto usbDevice = root / "devices" / "pci0000:00" / "usb1" / "1-1" / "host6" / "target6:0:0" / "6:0:0:0";
  std::filesystem::create_directories(usbDevice);
  fenwix::test::WriteFile(block / "queue" / "dma_alignment", "511\n");
  std::filesystem::create_directory_symlink(usbDevice, block / "device");
  EXPECT_EQ(SysfsAlignmentMask(block.string()), 511u);
  EXPECT_EQ(SysfsBusType(block.string()), "usb");
  EXPECT_EQ(SysfsBusType((root / "block" / "sr1").string()), "scsi");
}

TEST(OpenScsiDevice, TellsFoldersDevicesAndFailuresApart) {
  std::string error;
  auto plain = fenwix::test::MakeTempDir("plain");
  EXPECT_FALSE(OpenScsiDevice(plain.string(), DeviceOpenMode::Shared, &error));
  EXPECT_NE(error.find("model.json"), std::string::npos);
  EXPECT_FALSE(OpenScsiDevice((plain / "sr7").string(), DeviceOpenMode::Shared, &error));
  EXPECT_NE(error.find("sr7"), std::string::npos);
  fenwix::test::WriteFile(plain / "model.json", "{ broken");
  EXPECT_FALSE(OpenScsiDevice(plain.string(), DeviceOpenMode::Shared, &error));
  EXPECT_NE(error.find("not a drive model"), std::string::npos) << error;
}

}  // namespace
}  // namespace fenwix::platform
