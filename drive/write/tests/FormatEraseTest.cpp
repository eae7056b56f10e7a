// Formatting and erasing rewritable discs on the recorder: each ends blank as IsBlank
// sees it; faults on the erase thread's writes end in a reported failure.
#include <gtest/gtest.h>

#include "drive/write/BlankMedia.h"
#include "drive/write/BlankPlusRW.h"
#include "drive/write/FormatMedia.h"
#include "drive/write/MediaFinalizer.h"
#include "drive/write/WriteEngine.h"
#include "drive/write/tests/WriteTestSupport.h"

namespace {

using fenwix::test::Recorder;
using fenwix::test::Sectors;

struct FormatEvents {
  int done = 0;
  bool success = false;
};

void Watch(TWriteEngine& e, FormatEvents& ev) {
  e.OnFormatDone = [&ev](void*, bool success) {
    ++ev.done;
    ev.success = success;
  };
}

// A formatted DVD+RW holding 64 written sectors.
void WrittenDvdPlusRw(Recorder& rec, TWriteEngine& e) {
  e.FreeSpace(false);
  ASSERT_TRUE(e.Format());
  ASSERT_TRUE(rec.Write(0, Sectors(64, 1)));
  ASSERT_FALSE(e.IsBlank());
}

TEST(FormatErase, QuickDvdPlusRwEraseLeavesAnEmptyFileSystem) {
  Recorder rec("dvd+rw");
  TWriteEngine e(&rec.Drive());
  WrittenDvdPlusRw(rec, e);
  FormatEvents ev;
  Watch(e, ev);
  rec.ClearLog();
  ASSERT_TRUE(e.Format(true));
  EXPECT_EQ(ev.done, 1);
  EXPECT_TRUE(ev.success);

  int64_t next = 0;
  for (const auto& c : rec.Sent(0x2A)) {
    EXPECT_EQ(int64_t(c.cdb[2]) << 24 | c.cdb[3] << 16 | c.cdb[4] << 8 | c.cdb[5], next);
    EXPECT_EQ(c.cdb[8], 16);
    next += 16;
  }
  EXPECT_EQ(next, 1024);  // 64 chunks
  const std::vector<uint8_t> fs = rec.Read(16, 2);
  ASSERT_EQ(fs.size(), 4096u);
  EXPECT_EQ(fs[0], 1);
  EXPECT_EQ(std::string(fs.begin() + 1, fs.begin() + 6), "CD001");
  EXPECT_EQ(fs[80] | fs[81] | fs[82] | fs[83], 0);  // volume space size 0
  EXPECT_EQ(fs[2048], 255);
  EXPECT_EQ(std::string(fs.begin() + 2049, fs.begin() + 2054), "CD001");
  EXPECT_TRUE(std::all_of(fs.begin() + 2055, fs.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(e.IsBlank());
}

TEST(FormatErase, FaultsOnTheEraseWritesAreReported) {
  const struct {
    int lba;
    const char* sense;
  } cases[] = {{512, "03/0C/00"}, {160, "02/04/01"}};
  for (const auto& c : cases) {
    Recorder rec("dvd+rw");
    TWriteEngine e(&rec.Drive());
    WrittenDvdPlusRw(rec, e);
    auto fault = fenwix::test::SenseFault(0x2A, c.sense, 1, 0);
    fault.lba = c.lba;
    rec.Faults({fault});
    FormatEvents ev;
    Watch(e, ev);
    EXPECT_FALSE(e.Format(true)) << c.lba;
    EXPECT_EQ(ev.done, 1);
    EXPECT_FALSE(ev.success);
    EXPECT_TRUE(e.BlankPlusRWOp().ErrorText().starts_with("Writing sector " + std::to_string(c.lba) + "(16) - Code"))
        << e.BlankPlusRWOp().ErrorText();
    EXPECT_EQ(e.BlankPlusRWOp().CurrentLba(), c.lba);
  }
}

TEST(FormatErase, CancelledEraseFails) {
  Recorder rec("dvd+rw");
  TWriteEngine e(&rec.Drive());
  WrittenDvdPlusRw(rec, e);
  // Asked to stop as soon as it starts: the thread stops before its first chunk.
  e.OnFormatStart = [&e](void*) { e.BlankPlusRWOp().Cancel(); };
  FormatEvents ev;
  Watch(e, ev);
  rec.ClearLog();
  EXPECT_FALSE(e.Format(true));
  EXPECT_EQ(ev.done, 1);
  EXPECT_FALSE(ev.success);
  EXPECT_TRUE(rec.Sent(0x2A).empty());
  EXPECT_FALSE(e.IsBlank());
}

TEST(FormatErase, DvdRwQuickFormatAndBlankEndBlank) {
  for (bool quickErase : {false, true}) {
    Recorder rec("dvd-rw");
    TWriteEngine e(&rec.Drive());
    ASSERT_TRUE(fenwix::test::WriteFirstSession(rec, e, 64, 2, true));
    bool done = false;
    e.OnFinalizeDone = [&done](void*, bool) { done = true; };
    ASSERT_TRUE(e.Finalize());
    rec.Scheduler().WaitUntil([&done] { return done; });
    ASSERT_FALSE(e.IsBlank());

    e.FreeSpace(false);
    FormatEvents ev;
    Watch(e, ev);
    EXPECT_TRUE(quickErase ? e.Format(true) : e.Format());
    EXPECT_EQ(ev.done, 1);
    EXPECT_TRUE(ev.success);
    EXPECT_EQ(rec.Sent(quickErase ? 0xA1 : 0x04).size(), 1u);
    EXPECT_TRUE(e.IsBlank());
    if (!quickErase) {
      // Restricted overwrite now: the formatted, unwritten sectors read back as zeros,
      // and a whole write closes without a warning.
      EXPECT_EQ(rec.State().profile, 19);
      EXPECT_EQ(e.Profile(), 19);
      e.FreeSpace(false);
      e.BlockCount = 64;
      ASSERT_TRUE(e.InitDataWrite());
      const std::vector<uint8_t> data = Sectors(64, 5);
      ASSERT_TRUE(rec.Write(e.FirstSectorIndex, data));
      bool closed = false, success = false;
      e.OnFinalizeDone = [&](void*, bool ok) {
        closed = true;
        success = ok;
      };
      ASSERT_TRUE(e.Finalize());
      rec.Scheduler().WaitUntil([&closed] { return closed; });
      EXPECT_TRUE(success) << e.Finalise().Report().join("\n").toStdString();
      EXPECT_TRUE(e.Finalise().Report().filter("with warning").isEmpty());
      EXPECT_EQ(rec.Read(e.FirstSectorIndex, 64), data);
      EXPECT_FALSE(e.IsBlank());
    }
  }
}

TEST(FormatErase, CdRwBlank) {
  Recorder rec("cd-rw");
  TWriteEngine e(&rec.Drive());
  ASSERT_TRUE(fenwix::test::WriteFirstSession(rec, e, 32, 3, true));
  ASSERT_FALSE(e.IsBlank());
  TBlankMedia blank(&rec.Drive());
  blank.QuickOp = true;
  blank.Synchronous = true;
  EXPECT_TRUE(blank.CanBlank());
  ASSERT_TRUE(blank.StartBlank());
  EXPECT_TRUE(blank.Success()) << blank.ErrorText();
  EXPECT_TRUE(blank.IsBlank());
  EXPECT_TRUE(e.IsBlank());
}

TEST(FormatErase, BdReFormatsOnlyWhenEmpty) {
  Recorder rec("bd-re");
  TWriteEngine e(&rec.Drive());
  FormatEvents ev;
  Watch(e, ev);
  e.FreeSpace(false);
  rec.ClearLog();
  ASSERT_TRUE(e.Format());
  EXPECT_TRUE(ev.success);
  // The descriptor with the most blocks (type 31h), quick (subtype 0), immediate.
  ASSERT_EQ(rec.Sent(0x04).size(), 1u);
  const std::vector<uint8_t> list = rec.Sent(0x04)[0].dataOut;
  EXPECT_EQ(list, (std::vector<uint8_t>{0, 0x82, 0, 8, 0x00, 0xBA, 0x74, 0x00, 0x31 * 4, 0, 0x08, 0}));
  EXPECT_TRUE(e.IsBlank());

  // Written: the engine must see the data and leave it alone.
  ASSERT_TRUE(rec.Write(0, Sectors(32, 4)));
  ASSERT_FALSE(e.IsBlank());
  e.FreeSpace(false);
  rec.ClearLog();
  ASSERT_TRUE(e.Format());
  EXPECT_EQ(ev.done, 2);
  EXPECT_TRUE(ev.success);
  EXPECT_TRUE(rec.Sent(0x04).empty());
  EXPECT_EQ(rec.Read(0, 32), Sectors(32, 4));
}

TEST(FormatErase, FormatParameterListByCase) {
  TFormatDescriptor none;
  none.blocks = 0xFFFFFFFF;
  none.type = 0x31;
  none.parameter = 2048;
  EXPECT_EQ(FormatParameterList(none, false),
            (std::array<uint8_t, 12>{0, 0x82, 0, 8, 0xFF, 0xFF, 0xFF, 0xFF, 0xC4, 0, 0x08, 0}));
  TFormatDescriptor hdBurn;
  hdBurn.blocks = 1234;
  hdBurn.type = 0x15;
  // HD-BURN: no format-options bit and no block count.
  EXPECT_EQ(FormatParameterList(hdBurn, true), (std::array<uint8_t, 12>{0, 0x02, 0, 8, 0, 0, 0, 0, 0x54, 0, 0, 0}));
}

}  // namespace
