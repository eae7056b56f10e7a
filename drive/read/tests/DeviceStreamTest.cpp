// The byte stream over a disc in the virtual recorder: what it asks of the drive for
// small, unaligned and large reads, seeks, the end, failed fills, and the stream that
// the device wrapper hands out.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "drive/lists/DeviceWrapper.h"
#include "drive/mmc/ProfileTables.h"
#include "drive/read/ScsiDeviceStream.h"
#include "drive/scsi/AspiBase.h"
#include "drive/write/WriteEngine.h"
#include "drive/write/tests/WriteTestSupport.h"
#include "foundation/streams/StreamInterfaces.h"
#include "image/tree/ImageTree.h"

namespace {

using fenwix::test::Recorder;
using fenwix::test::Sectors;
namespace vrec = fenwix::platform::vrec;

constexpr int kSectors = 64;

struct RamDisc {
  Recorder rec{"dvd-ram"};
  std::vector<uint8_t> data = Sectors(kSectors, 5);
  RamDisc() {
    EXPECT_TRUE(rec.Write(0, data)) << rec.Drive().GetSenseDetails();
    rec.ClearLog();
  }
  // The READ(10) commands sent since the last look, as their sector counts.
  std::vector<int> Reads() {
    std::vector<int> counts;
    for (const auto& c : rec.Sent(0x28)) counts.push_back(c.cdb[7] << 8 | c.cdb[8]);
    rec.ClearLog();
    return counts;
  }
};

vrec::FaultRule ReadFault(int64_t lba, const std::string& sense, int from = 1, int to = 1) {
  vrec::FaultRule r = fenwix::test::SenseFault(0x28, sense, from, to);
  r.lba = lba;
  return r;
}

TEST(DeviceStream, SmallReadsComeFromOneFill) {
  RamDisc d;
  TSCSIDevice_Stream s(&d.rec.Drive(), 0, static_cast<int64_t>(kSectors) * 2048);
  uint8_t buf[100];
  ASSERT_EQ(s.Read(buf, 100), 100);
  EXPECT_EQ(d.Reads(), std::vector<int>{16});
  ASSERT_EQ(s.Read(buf, 100), 100);
  EXPECT_EQ(0, std::memcmp(buf, d.data.data() + 100, 100));
  EXPECT_TRUE(d.Reads().empty());

  // Back inside the buffered 32 KiB: no command; beyond it: a new fill.
  s.Seek(50, TSeekOrigin::soBeginning);
  ASSERT_EQ(s.Read(buf, 10), 10);
  EXPECT_EQ(0, std::memcmp(buf, d.data.data() + 50, 10));
  EXPECT_TRUE(d.Reads().empty());
  s.Seek(40000, TSeekOrigin::soBeginning);
  ASSERT_EQ(s.Read(buf, 10), 10);
  EXPECT_EQ(0, std::memcmp(buf, d.data.data() + 40000, 10));
  EXPECT_EQ(d.Reads(), std::vector<int>{16});
}

TEST(DeviceStream, ReadAcrossASectorBoundary) {
  RamDisc d;
  TSCSIDevice_Stream s(&d.rec.Drive(), 0, static_cast<int64_t>(kSectors) * 2048);
  s.Seek(2047, TSeekOrigin::soBeginning);
  uint8_t buf[10];
  ASSERT_EQ(s.Read(buf, 10), 10);
  EXPECT_EQ(0, std::memcmp(buf, d.data.data() + 2047, 10));
  EXPECT_EQ(s.GetPosition(), 2057);
}

TEST(DeviceStream, LargeAlignedReadsGoStraightToTheDriveInChunks) {
  RamDisc d;
  TSCSIDevice_Stream s(&d.rec.Drive(), 0, static_cast<int64_t>(kSectors) * 2048);
  std::vector<uint8_t> buf(40 * 2048 + 100);
  ASSERT_EQ(s.Read(buf.data(), int64_t(buf.size())), int64_t(buf.size()));
  EXPECT_EQ(0, std::memcmp(buf.data(), d.data.data(), buf.size()));
  // 40 whole sectors in chunks of 16, then one fill for the 100 bytes left.
  EXPECT_EQ(d.Reads(), (std::vector<int>{16, 16, 8, 16}));
}

TEST(DeviceStream, AStretchStartsAtItsSectorAndEndsAtItsSize) {
  RamDisc d;
  TSCSIDevice_Stream s(&d.rec.Drive(), 10, 3000);
  EXPECT_EQ(s.GetSize(), 3000);
  std::vector<uint8_t> buf(5000);
  ASSERT_EQ(s.Read(buf.data(), 5000), 3000);
  EXPECT_EQ(0, std::memcmp(buf.data(), d.data.data() + std::ptrdiff_t{10} * 2048, 3000));
  EXPECT_EQ(s.Seek(10, TSeekOrigin::soEnd), 3000);
  EXPECT_EQ(s.Seek(-5000, TSeekOrigin::soCurrent), 0);
  s.Seek(99999, TSeekOrigin::soBeginning);
  EXPECT_EQ(s.Read(buf.data(), 10), 0);
  EXPECT_EQ(s.Write(buf.data(), 10), 0);
}

TEST(DeviceStream, AFileEntryCoversItsWholeSectors) {
  RamDisc d;
  TImageTree tree;
  TFileEntry* f = tree.rootdir().AddFile("x", 0, {}, "x", {{5, 3, 5000}}, 5000);
  ASSERT_NE(f, nullptr);
  TSCSIDevice_Stream s(&d.rec.Drive(), f->Fragments());
  EXPECT_EQ(s.GetSize(), 6144);
  std::vector<uint8_t> buf(6144);
  ASSERT_EQ(s.Read(buf.data(), 6144), 6144);
  EXPECT_EQ(0, std::memcmp(buf.data(), d.data.data() + std::ptrdiff_t{5} * 2048, 6144));
}

// Extents in any order span from the lowest sector to the highest; one without sectors
// moves neither end, and a list of such extents gives an empty stream.
TEST(DeviceStream, ExtentsSpanFromTheirFirstSectorToTheirLast) {
  RamDisc d;
  const struct {
    Tfile_fragment_Array extents;
    uint32_t firstSector;
    int64_t sectors;
  } cases[] = {
      {{{20, 2, 4096}, {7, 3, 6144}}, 7, 15},
      {{{2, 0, 0}, {30, 4, 7000}, {41, 1, 10}}, 30, 12},
      {{{9, 0, 0}}, 0, 0},
      {{}, 0, 0},
  };
  for (const auto& c : cases) {
    TSCSIDevice_Stream s(&d.rec.Drive(), c.extents);
    ASSERT_EQ(s.GetSize(), c.sectors * 2048) << c.firstSector;
    std::vector<uint8_t> buf(size_t(c.sectors * 2048) + 10);
    ASSERT_EQ(s.Read(buf.data(), int64_t(buf.size())), c.sectors * 2048);
    EXPECT_EQ(0, std::memcmp(buf.data(), d.data.data() + static_cast<std::ptrdiff_t>(c.firstSector) * 2048,
                             size_t(c.sectors * 2048)))
        << c.firstSector;
  }
}

TEST(DeviceStream, AFailedFillIsNeverServedLater) {
  RamDisc d;
  TSCSIDevice_Stream s(&d.rec.Drive(), 0, static_cast<int64_t>(kSectors) * 2048);
  d.rec.Faults({ReadFault(0, "03/11/00", 1, 2)});
  uint8_t buf[100];
  EXPECT_EQ(s.Read(buf, 100), 0);
  // The medium error ends each read at once: no retry, only the fall-back to the one
  // sector that holds the position.
  EXPECT_EQ(d.Reads(), (std::vector<int>{16, 1}));
  s.Seek(0, TSeekOrigin::soBeginning);
  ASSERT_EQ(s.Read(buf, 100), 100);
  EXPECT_EQ(0, std::memcmp(buf, d.data.data(), 100));
}

TEST(DeviceStream, GoodSectorsBeforeABadOneAreDelivered) {
  RamDisc d;
  TSCSIDevice_Stream s(&d.rec.Drive(), 0, static_cast<int64_t>(kSectors) * 2048);
  d.rec.Faults({ReadFault(3, "03/11/00", 1, 0)});
  std::vector<uint8_t> buf(std::size_t{8} * 2048);
  EXPECT_EQ(s.Read(buf.data(), int64_t(buf.size())), 3 * 2048);
  EXPECT_EQ(0, std::memcmp(buf.data(), d.data.data(), std::size_t{3} * 2048));
  EXPECT_EQ(s.GetPosition(), 3 * 2048);
}

TEST(DeviceStream, ReadsPastTheRecordedAreaFail) {
  Recorder rec("dvd+r");
  TWriteEngine e(&rec.Drive());
  ASSERT_TRUE(fenwix::test::WriteFirstSession(rec, e, kSectors, 5, false));
  TSCSIDevice_Stream s(&rec.Drive(), kSectors - 1, int64_t{4} * 2048);
  std::vector<uint8_t> buf(std::size_t{4} * 2048);
  EXPECT_LT(s.Read(buf.data(), int64_t(buf.size())), int64_t(buf.size()));
}

// Answers GET CONFIGURATION with one current profile and READ TRACK INFORMATION with a
// track size for each (address type, number) it knows; refuses the rest.
class ProfileDrive final : public TAbstractDevice {
 public:
  uint16_t profile = 0;  // 0: GET CONFIGURATION refused
  std::map<std::pair<int, uint32_t>, uint32_t> tracks;

  ProfileDrive() { SetOnline(true); }
  bool FastSendCommand(uint8_t* cdb, int, bool, void* data, uint32_t dataLen, uint8_t*) override {
    FLastTransferLength = 0;
    std::vector<uint8_t> reply;
    if (cdb[0] == 0x00) return Good(reply, data, dataLen);
    if (cdb[0] == 0x46 && profile != 0) {
      reply = {0, 0, 0, 4, 0, 0, uint8_t(profile >> 8), uint8_t(profile)};
      return Good(reply, data, dataLen);
    }
    if (cdb[0] == 0x52) {
      auto it = tracks.find({cdb[1] & 3, ReadBigEndianLongWord(cdb + 2)});
      if (it != tracks.end()) {
        reply.assign(36, 0);
        reply[1] = 34;
        PutLong(reply, 24, it->second);
        return Good(reply, data, dataLen);
      }
    }
    SetSenseKey(0x05), SetAsc(0x24), SetAscQ(0);
    return false;
  }

 private:
  static void PutLong(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (24 - 8 * i));
  }
  bool Good(const std::vector<uint8_t>& reply, void* data, uint32_t dataLen) {
    SetSenseKey(0), SetAsc(0), SetAscQ(0);
    FLastTransferLength = std::min<uint32_t>(dataLen, uint32_t(reply.size()));
    if (FLastTransferLength) std::memcpy(data, reply.data(), FLastTransferLength);
    return true;
  }
};

TEST(DeviceStream, WholeMediumSize) {
  struct Case {
    uint16_t profile;
    std::map<std::pair<int, uint32_t>, uint32_t> tracks;
    int64_t size;
  };
  const Case cases[] = {
      {0x08, {{{0, 1}, 1000}, {{1, 1}, 2000}}, int64_t{1000} * 2048},  // the track holding sector 1 first
      {0x10, {{{1, 1}, 2000}, {{1, 0}, 3000}}, int64_t{2000} * 2048},  // then track 1
      {0x40, {{{1, 0}, 3000}}, int64_t{3000} * 2048},                  // then track 0
      {0x08, {{{0, 1}, 0}}, 838860800LL},                              // an empty answer: the profile's fallback
      {0x10, {}, 9437184000LL},
      {0x41, {}, 53687091200LL},
      {0x50, {}, 42949672960LL},
      {0x80, {}, 1677721600LL},
      {0x1B, {{{0, 1}, 1000}}, GetProfileNominalBytes(0x1B)},  // other profiles: the nominal size
      {0, {}, 0},                                              // no profile list
  };
  for (const Case& c : cases) {
    ProfileDrive drive;
    drive.profile = c.profile;
    drive.tracks = c.tracks;
    EXPECT_EQ(TSCSIDevice_Stream::MediumSize(drive), c.size) << std::hex << c.profile;
  }
}

TEST(DeviceWrapperStream, OverTheWholeMedium) {
  RamDisc d;
  IDevice* device = TDeviceWrapper::Create(&d.rec.Drive());
  std::shared_ptr<IStream> stream;
  ASSERT_EQ(device->CreateStream(&stream), S_OK);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->GetSize(), GetProfileNominalBytes(0x12));
  std::vector<uint8_t> buf(std::size_t{3} * 2048);
  stream->ReadBuffer(buf.data(), int64_t(buf.size()));
  EXPECT_EQ(0, std::memcmp(buf.data(), d.data.data(), buf.size()));
  EXPECT_EQ(device->CreateStream(nullptr), E_INVALIDARG);
  stream.reset();
  EXPECT_EQ(device->Release(), 0u);
}

}  // namespace
