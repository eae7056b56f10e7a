// A folder written to a disc of each kind in the virtual recorder, then read back
// through the device stream: verified against its sources, extracted, and verified
// again with one sector of the disc delivering other data or none.
#include <gtest/gtest.h>

#include <fstream>

#include "drive/lists/DeviceWrapper.h"
#include "drive/read/ScsiDeviceStream.h"
#include "drive/write/WriteEngine.h"
#include "drive/write/tests/WriteTestSupport.h"
#include "foundation/streams/StreamInterfaces.h"
#include "image/tree/tests/TreeFixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

using fenwix::test::Recorder;
using namespace treetest;
namespace vrec = fenwix::platform::vrec;

// One parameter set: medium names the disc the recorder starts with, formatFirst makes WriteFolder
// format it before writing, and udf adds a UDF file system to the ISO and Joliet ones that each
// image gets.
struct DiscCase {
  const char* medium;
  bool formatFirst;
  bool udf;
};

// WriteFolder leaves a callback in tree that holds a reference to this object, so it must stay in
// place for as long as the tree is used.
struct Written {
  fs::path src;
  TImageTree tree;
  std::vector<std::pair<QString, std::int64_t>> codes;  // file and code of every failure reported
};

// Sources, built into an image, written from the disc's first writable sector.
void WriteFolder(Recorder& rec, const DiscCase& c, Written& w) {
  // The sizes cover a file of no bytes, files that end inside a sector and one in a subfolder.
  // b.bin takes 20 sectors (40000 / 2048 = 19.5), so its second sector, which the fault test
  // spoils, is full of file data.
  w.src = fenwix::test::MakeTempDir("src");
  WriteBytes(w.src / "a.bin", 100000, 1);
  WriteBytes(w.src / "b.bin", 40000, 2);
  WriteBytes(w.src / "empty", 0, 3);
  WriteBytes(w.src / "docs" / "c.txt", 5000, 4);
  w.tree.IncludeIso = w.tree.IncludeJoliet = true;
  w.tree.IncludeUdf = c.udf;
  ScanInto(w.tree.rootdir(), w.src);
  const fs::path image = fenwix::test::MakeTempDir("img") / "x.iso";
  // A failed ASSERT leaves just this helper, which is why the callers wrap it in
  // ASSERT_NO_FATAL_FAILURE.
  ASSERT_GT(BuildImage(w.tree, image), 0);
  const std::string bytes = fenwix::test::ReadFile(image);
  const std::vector<uint8_t> data(bytes.begin(), bytes.end());

  TWriteEngine e(&rec.Drive());
  if (c.formatFirst) {
    e.FreeSpace(false);
    ASSERT_TRUE(e.Format());
  }
  e.Profile();
  e.FreeSpace(false);
  // The division drops a remainder, so the count fits the data only when the image is whole
  // 2048-byte sectors.
  e.BlockCount = int32_t(data.size() / 2048);
  ASSERT_TRUE(e.InitDataWrite());
  // The image is written at sector 0 below, so the sector numbers the tree holds match the disc
  // only if the engine starts there too.
  ASSERT_EQ(e.FirstSectorIndex, 0);
  ASSERT_TRUE(rec.Write(0, data)) << rec.Drive().GetSenseDetails();
  // Set after the image is built, so codes gathers what later checks report. A negative pos is a
  // failure code; other values are passed over.
  w.tree.OnFileOp = [&w](QObject*, const TFileEntry* f, std::int64_t pos, std::int64_t, std::int64_t, std::int64_t,
                         bool&) {
    if (pos < 0) w.codes.emplace_back(f->JolietName(), pos);
  };
}

// Uses EXPECT because ASSERT cannot stand in a function that returns a value. The wrapper's own
// reference is given up before the return, so the caller holds nothing but the stream.
std::shared_ptr<IStream> DiscStream(Recorder& rec) {
  IDevice* device = TDeviceWrapper::Create(&rec.Drive());
  std::shared_ptr<IStream> stream;
  EXPECT_EQ(device->CreateStream(&stream), S_OK);
  device->Release();
  return stream;
}

class WrittenDisc : public ::testing::TestWithParam<DiscCase> {};

TEST_P(WrittenDisc, VerifiesAndExtractsEqualToItsSources) {
  Recorder rec(GetParam().medium);
  Written w;
  ASSERT_NO_FATAL_FAILURE(WriteFolder(rec, GetParam(), w));
  std::shared_ptr<IStream> disc = DiscStream(rec);
  bool finish = false;
  EXPECT_TRUE(w.tree.rootdir().CheckOnMedia(*disc->GetBaseStream(), finish, false));
  EXPECT_TRUE(w.codes.empty());

  // A second tree, filled from the disc alone, so the extraction cannot lean on what the first one
  // knows of the sources.
  TImageTree read;
  ASSERT_TRUE(read.ReadFileSystem(*disc->GetBaseStream(), 0));
  const fs::path dest = fenwix::test::MakeTempDir("dest");
  ASSERT_TRUE(read.RipToFolder(*disc->GetBaseStream(), QString::fromStdString(dest.string())));
  ExpectSameFiles(w.src, dest);
}

INSTANTIATE_TEST_SUITE_P(Media, WrittenDisc,
                         ::testing::Values(DiscCase{"cd-r", false, false}, DiscCase{"dvd+r", false, true},
                                           DiscCase{"dvd-r", false, false}, DiscCase{"dvd-ram", false, true},
                                           DiscCase{"dvd+rw", true, true}, DiscCase{"bd-r", false, true},
                                           DiscCase{"bd-re", true, true}),
                         [](const auto& info) {
                           std::string name = info.param.medium;
                           // Test names may not contain '+' or '-'. Each gets its own substitute,
                           // since "dvd+r" and "dvd-r" would otherwise end up with one name: they
                           // become "dvdpr" and "dvd_r".
                           for (char& ch : name) ch = ch == '+' ? 'p' : ch == '-' ? '_' : ch;
                           return name;
                         });

TEST(WrittenDiscFault, ASectorWithOtherDataOrNoneFailsTheFileItHolds) {
  Recorder rec("dvd+r");
  Written w;
  ASSERT_NO_FATAL_FAILURE(WriteFolder(rec, DiscCase{"dvd+r", false, false}, w));
  const TFileEntry* b = w.tree.rootdir().FindAnyFileEntry("b.bin", true);
  ASSERT_NE(b, nullptr);
  QStringList log;
  w.tree.OnLog = [&log](QObject*, TLog_Kind, const QString& text, const TFormatArgs& args) {
    log << SafeFormat(text, args);
  };

  vrec::FaultRule other;
  other.action = vrec::FaultAction::OtherData;
  // The second sector of b.bin, hence "offset 2048" in the log line expected below.
  other.lba = b->MediaStartLba() + 1;
  // Zero sets no last occurrence, so repeated reads of the sector meet the fault as well.
  other.to = 0;
  rec.Faults({other});
  bool finish = false;
  EXPECT_FALSE(w.tree.rootdir().CheckOnMedia(*DiscStream(rec)->GetBaseStream(), finish, false));
  // Exact equality also shows that the files around b.bin passed.
  EXPECT_EQ(w.codes, (std::vector<std::pair<QString, std::int64_t>>{{"b.bin", FOC_CONTENT_DIFFERS}}));
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains("b.bin") && log[0].contains("offset 2048")) << log[0].toStdString();

  // An unreadable sector: the wrapper's zone stream hands out zeros in its place, the
  // device stream itself a short read. Either way only the file that holds it fails.
  vrec::FaultRule unreadable = fenwix::test::SenseFault(0x28, "03/11/00", 1, 0);
  unreadable.lba = other.lba;
  rec.Faults({unreadable});
  w.codes.clear();
  EXPECT_FALSE(w.tree.rootdir().CheckOnMedia(*DiscStream(rec)->GetBaseStream(), finish, false));
  EXPECT_EQ(w.codes, (std::vector<std::pair<QString, std::int64_t>>{{"b.bin", FOC_CONTENT_DIFFERS}}));
  // The callback appends, so codes left from the check before would spoil the comparison.
  w.codes.clear();
  TSCSIDevice_Stream device(&rec.Drive());
  EXPECT_FALSE(w.tree.rootdir().CheckOnMedia(device, finish, false));
  EXPECT_EQ(w.codes, (std::vector<std::pair<QString, std::int64_t>>{{"b.bin", FOC_MEDIA_UNREADABLE}}));

  // Extraction of that file fails too.
  rec.Faults({});
  TImageTree read;
  TSCSIDevice_Stream whole(&rec.Drive());
  ASSERT_TRUE(read.ReadFileSystem(whole, 0));
  // The fault is lifted while the file system is read and comes back here, so that the extraction
  // is what meets it.
  rec.Faults({unreadable});
  const fs::path dest = fenwix::test::MakeTempDir("dest");
  EXPECT_FALSE(read.RipToFolder(whole, QString::fromStdString(dest.string())));
  // The overall result is false, yet a file apart from the bad sector still comes out whole.
  EXPECT_EQ(fenwix::test::ReadFile(dest / "a.bin"), fenwix::test::ReadFile(w.src / "a.bin"));
}

}  // namespace
