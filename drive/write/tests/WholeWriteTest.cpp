// Whole writes to the virtual recorder the way the engine program drives them: speeds,
// profile and free space, the preparation, WRITE(10) over FirstSectorIndex ..
// LastSectorIndex - 1, Finalize and OnFinalizeDone; then the disc as a real one would
// show it, read back.
#include <gtest/gtest.h>

#include <algorithm>

#include "drive/write/MediaFinalizer.h"
#include "drive/write/WriteEngine.h"
#include "drive/write/tests/WriteTestSupport.h"
#include "foundation/system/DateTime.h"
#include "image/cd/CdSector.h"

namespace {

using fenwix::test::Recorder;
using fenwix::test::Sectors;

struct FinalizeResult {
  bool started = false;
  bool done = false;
  bool success = false;
  int doneCount = 0;
};

// Speeds, profile, free space and the caller's settings, as the engine program sets them.
void Prepare(TWriteEngine& e, int32_t blocks, bool multisession) {
  e.UserFloatSpeed = 4;
  e.Profile();
  e.MediaName();
  e.FreeSpace(false);
  e.BlockCount = blocks;
  e.Multisession = multisession;
  e.TimeStamp = Now();
  e.DVDRWriteAffinity = WRITE_AFFINITY_AUTOMATIC;
}

FinalizeResult Finalise(Recorder& rec, TWriteEngine& e) {
  FinalizeResult r;
  e.OnFinalizeDone = [&r](void*, bool success) {
    r.done = true;
    r.success = success;
    ++r.doneCount;
  };
  r.started = e.Finalize();
  if (r.started) rec.Scheduler().WaitUntil([&r] { return r.done; });
  return r;
}

struct DataCase {
  const char* medium;
  bool multisession;
  uint16_t profile;
  TWriteMethod method;
  int discStatus;    // after finalisation: 1 appendable, 2 finalised; 0 overwrite media
  bool formatFirst;  // overwrite media that arrive unformatted
};

class WholeDataWrite : public ::testing::TestWithParam<DataCase> {};

TEST_P(WholeDataWrite, WritesClosesAndReadsBack) {
  const DataCase c = GetParam();
  Recorder rec(c.medium);
  TWriteEngine e(&rec.Drive());
  QStringList* log = fenwix::test::CaptureLog(e);
  if (c.formatFirst) {
    e.FreeSpace(false);
    ASSERT_TRUE(e.Format()) << log->join("\n").toStdString();
  }
  constexpr int32_t kBlocks = 300;
  Prepare(e, kBlocks, c.multisession);
  ASSERT_EQ(e.LastProfile, c.profile);
  ASSERT_TRUE(e.InitDataWrite()) << log->join("\n").toStdString();
  EXPECT_EQ(e.WriteMethod, c.method);
  ASSERT_EQ(e.WriteSectorSize, 2048);
  ASSERT_EQ(e.LastSectorIndex - e.FirstSectorIndex, kBlocks);
  const std::vector<uint8_t> data = Sectors(kBlocks, 7);
  ASSERT_TRUE(rec.Write(e.FirstSectorIndex, data)) << rec.Drive().GetSenseDetails();

  const FinalizeResult f = Finalise(rec, e);
  ASSERT_TRUE(f.started);
  EXPECT_TRUE(f.done);
  EXPECT_EQ(f.doneCount, 1);
  const QStringList report = e.Finalise().Report();
  EXPECT_TRUE(f.success) << report.join("\n").toStdString();
  EXPECT_TRUE(report.filter("with warning").isEmpty()) << report.join("\n").toStdString();
  const auto state = rec.State();
  if (c.discStatus) {
    EXPECT_EQ(state.discStatus, c.discStatus);
    // One closed session; an appendable disc has the next one open and empty.
    EXPECT_EQ(state.sessionsClosed, 1);
    for (const auto& t : state.tracks) EXPECT_EQ(t.closed, t.session == 1);
  }
  EXPECT_EQ(rec.Read(e.FirstSectorIndex, kBlocks), data);
}

INSTANTIATE_TEST_SUITE_P(
    Media, WholeDataWrite,
    ::testing::Values(
        DataCase{"dvd+r", false, 27, WRM_DVDPLUSR, 2, false}, DataCase{"dvd-r", false, 17, WRM_DVDRDAO, 2, false},
        DataCase{"cd-r", false, 9, WRM_TAO, 2, false}, DataCase{"bd-r", false, 65, WRM_BDR, 2, false},
        DataCase{"dvd-rw", false, 20, WRM_DVDRWSEQ, 2, false},
        DataCase{"dvd+r-dl", false, 43, WRM_DLDVDPLUSR, 2, false}, DataCase{"dvd+r", true, 27, WRM_DVDPLUSR, 1, false},
        DataCase{"dvd-r", true, 17, WRM_DVDRPACKET, 1, false}, DataCase{"cd-r", true, 9, WRM_TAO, 1, false},
        DataCase{"dvd+rw", false, 26, WRM_DVDPLUSRW, 0, true}, DataCase{"bd-re", false, 67, WRM_BDRE, 0, true},
        DataCase{"bd-r", true, 65, WRM_BDR, 1, false}, DataCase{"dvd-rw", true, 20, WRM_DVDRWSEQ, 1, false},
        DataCase{"dvd-ram", false, 18, WRM_DVDRAM, 0, false}, DataCase{"dvd+r-dl", true, 43, WRM_DLDVDPLUSR, 1, false}),
    [](const auto& info) {
      std::string name = std::string(info.param.medium) + (info.param.multisession ? "_ms" : "");
      for (char& ch : name) {
        if (ch == '+') ch = 'p';
        if (ch == '-') ch = '_';
      }
      return name;
    });

// After a first session left appendable, the free space is what the next session can
// take; one that fits is written behind the first, and both read back.
class SecondSession : public ::testing::TestWithParam<const char*> {};

TEST_P(SecondSession, FitsWhereTheDiscLeftRoom) {
  Recorder rec(GetParam());
  TWriteEngine e(&rec.Drive());
  QStringList* log = fenwix::test::CaptureLog(e);
  constexpr int32_t kFirst = 3200, kSecond = 300;
  const std::vector<uint8_t> first = Sectors(kFirst, 3), second = Sectors(kSecond, 4);
  Prepare(e, kFirst, true);
  ASSERT_TRUE(e.InitDataWrite()) << log->join("\n").toStdString();
  ASSERT_EQ(e.FirstSectorIndex, 0);
  ASSERT_TRUE(rec.Write(0, first)) << rec.Drive().GetSenseDetails();
  ASSERT_TRUE(Finalise(rec, e).success) << e.Finalise().Report().join("\n").toStdString();

  const auto state = rec.State();
  ASSERT_EQ(state.discStatus, 1);
  const int64_t next = state.tracks.back().start;
  ASSERT_GE(next, kFirst);  // BD-R sessions follow each other directly
  const int64_t free = e.FreeSpace(false);
  EXPECT_EQ(free, state.capacity - next) << "the room behind the first session";

  Prepare(e, kSecond, true);
  ASSERT_TRUE(e.InitDataWrite()) << log->join("\n").toStdString();
  EXPECT_EQ(e.FirstSectorIndex, next);
  ASSERT_EQ(e.LastSectorIndex - e.FirstSectorIndex, kSecond);
  ASSERT_TRUE(rec.Write(e.FirstSectorIndex, second)) << rec.Drive().GetSenseDetails();
  ASSERT_TRUE(Finalise(rec, e).success) << e.Finalise().Report().join("\n").toStdString();
  EXPECT_EQ(rec.Read(0, kFirst), first);
  EXPECT_EQ(rec.Read(next, kSecond), second);
  EXPECT_EQ(rec.State().sessionsClosed, 2);
}

INSTANTIATE_TEST_SUITE_P(Media, SecondSession, ::testing::Values("dvd+r", "dvd-r", "dvd-rw", "bd-r", "dvd+r-dl"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& ch : name)
                             if (ch == '+' || ch == '-') ch = ch == '+' ? 'p' : '_';
                           return name;
                         });

// A session left open by another writer: sectors written (or a track reserved and partly
// written) with raw commands and nothing closed. The engine closes it first, so the new
// session lies behind a closed one where readers look; nothing written is touched.
struct OpenSessionCase {
  const char* medium;
  bool reserveFirst;  // a reserved track of 96 sectors, 40 of them written
};

class OpenSession : public ::testing::TestWithParam<OpenSessionCase> {};

bool ReserveTrack(Recorder& rec, uint32_t sectors) {
  uint8_t cdb[10] = {
      0x53, 0, 0, 0, 0, uint8_t(sectors >> 24), uint8_t(sectors >> 16), uint8_t(sectors >> 8), uint8_t(sectors)};
  return rec.Drive().FastSendCommand(cdb, 60000, false, nullptr, 0, nullptr);
}

// Brings the recorder's disc to a last session open with kOld sectors of data.
constexpr int32_t kOld = 40;
void LeaveSessionOpen(Recorder& rec, bool reserveFirst) {
  if (reserveFirst) {
    ASSERT_TRUE(ReserveTrack(rec, 96)) << rec.Drive().GetSenseDetails();
  }
  ASSERT_TRUE(rec.Write(0, Sectors(kOld, 7))) << rec.Drive().GetSenseDetails();
  ASSERT_EQ(rec.State().sessionsClosed, 0);
}

TEST_P(OpenSession, IsClosedBeforeTheNextSession) {
  Recorder rec(GetParam().medium);
  constexpr int32_t kNew = 300;
  LeaveSessionOpen(rec, GetParam().reserveFirst);
  ASSERT_FALSE(HasFatalFailure());
  const int64_t nwa = rec.State().tracks.back().start + rec.State().tracks.back().written;

  TWriteEngine e(&rec.Drive());
  QStringList* log = fenwix::test::CaptureLog(e);
  Prepare(e, kNew, true);
  ASSERT_TRUE(e.InitDataWrite()) << log->join("\n").toStdString();
  EXPECT_FALSE(log->filter("Closing the open session").isEmpty()) << log->join("\n").toStdString();
  const auto closed = rec.State();
  EXPECT_EQ(closed.sessionsClosed, 1);
  EXPECT_EQ(closed.discStatus, 1);
  // The first track of the new session (a DVD-R reserves it: another open one follows).
  const auto track =
      std::find_if(closed.tracks.begin(), closed.tracks.end(), [](const auto& t) { return t.session == 2; });
  ASSERT_NE(track, closed.tracks.end());
  const int64_t next = track->start;
  EXPECT_GT(next, nwa);
  EXPECT_EQ(e.SessionCount, 2);
  EXPECT_EQ(e.FirstSectorIndex, next);
  EXPECT_EQ(e.LastSectorIndex, next + kNew);
  ASSERT_TRUE(rec.Write(e.FirstSectorIndex, Sectors(kNew, 8))) << rec.Drive().GetSenseDetails();
  ASSERT_TRUE(Finalise(rec, e).success) << e.Finalise().Report().join("\n").toStdString();
  EXPECT_EQ(rec.State().discStatus, 1);
  EXPECT_EQ(rec.State().sessionsClosed, 2);
  EXPECT_EQ(rec.Read(0, kOld), Sectors(kOld, 7));
  EXPECT_EQ(rec.Read(next, kNew), Sectors(kNew, 8));
  // The free space is what the drive reports behind the closed sessions.
  EXPECT_EQ(e.FreeSpace(false), rec.State().capacity - rec.State().tracks.back().start);
  EXPECT_EQ(e.FirstSectorIndex, rec.State().tracks.back().start);
}

// A drive that refuses the close: the preparation fails with its sense, nothing is
// written and the session stays as it was.
TEST_P(OpenSession, RefusedCloseWritesNothing) {
  Recorder rec(GetParam().medium);
  LeaveSessionOpen(rec, GetParam().reserveFirst);
  ASSERT_FALSE(HasFatalFailure());
  const auto before = rec.State();
  TWriteEngine e(&rec.Drive());
  QStringList* log = fenwix::test::CaptureLog(e);
  Prepare(e, 300, true);
  rec.Faults({fenwix::test::SenseFault(0x5B, "05/2C/00", 1, 0)});
  rec.ClearLog();
  EXPECT_FALSE(e.InitDataWrite());
  EXPECT_TRUE(rec.Sent(0x2A).empty());
  EXPECT_TRUE(rec.Sent(0x53).empty());
  const QString all = log->join("\n");
  EXPECT_TRUE(all.contains("failed")) << all.toStdString();
  EXPECT_TRUE(all.contains("05 2c 00")) << all.toStdString();
  EXPECT_EQ(rec.State().sessionsClosed, 0);
  EXPECT_EQ(rec.State().tracks.size(), before.tracks.size());
  EXPECT_EQ(rec.Read(0, kOld), Sectors(kOld, 7));
}

INSTANTIATE_TEST_SUITE_P(Media, OpenSession,
                         ::testing::Values(OpenSessionCase{"bd-r", false}, OpenSessionCase{"dvd+r", false},
                                           OpenSessionCase{"dvd-r", false}, OpenSessionCase{"dvd+r", true},
                                           OpenSessionCase{"dvd-r", true}),
                         [](const auto& info) {
                           std::string name =
                               std::string(info.param.medium) + (info.param.reserveFirst ? "_reserved" : "");
                           for (char& ch : name)
                             if (ch == '+' || ch == '-') ch = ch == '+' ? 'p' : '_';
                           return name;
                         });

// A finalised disc takes no further session, whatever its kind.
// Five sessions written as the engine program writes them: each one where a real
// DVD+R (2 048 blocks of closure) or DVD-R (the border zone, 28 672 blocks after the
// first session, where real drives start the second some 2 000 blocks before 30 720,
// and 16 384 after later ones) puts it, and the free space the engine sees is the room
// behind the last.
TEST(WholeDvdWrite, FiveSessionsWhereTheRealDiscPutsThem) {
  for (const char* medium : {"dvd+r", "dvd-r"}) {
    SCOPED_TRACE(medium);
    const bool minus = std::string(medium) == "dvd-r";
    Recorder rec(medium);
    TWriteEngine e(&rec.Drive());
    QStringList* log = fenwix::test::CaptureLog(e);
    constexpr int32_t kBlocks = 300;
    int64_t expected = 0, last = 0;
    for (int session = 1; session <= 5; ++session) {
      Prepare(e, kBlocks, true);
      EXPECT_EQ(e.FreeSpace(false), rec.State().capacity - expected) << "session " << session;
      ASSERT_TRUE(e.InitDataWrite()) << log->join("\n").toStdString();
      ASSERT_EQ(e.FirstSectorIndex, expected) << "session " << session;
      ASSERT_TRUE(rec.Write(e.FirstSectorIndex, Sectors(kBlocks, uint8_t(session)))) << rec.Drive().GetSenseDetails();
      ASSERT_TRUE(Finalise(rec, e).success) << e.Finalise().Report().join("\n").toStdString();
      // The session ends with its track, in whole ECC blocks (a DVD-R track as reserved).
      const auto track = rec.State().tracks[size_t(session - 1)];
      ASSERT_EQ(track.start, expected);
      last = expected;
      expected += (std::max(track.written, track.reservedSize) + 15) / 16 * 16;
      expected += !minus ? 2048 : session == 1 ? 28672 : 16384;
    }
    EXPECT_EQ(rec.State().sessionsClosed, 5);
    EXPECT_EQ(rec.Read(last, kBlocks), Sectors(kBlocks, 5));
  }
}

TEST(WholeDvdWrite, FinalisedDvdRwIsRefused) {
  Recorder rec("dvd-rw");
  TWriteEngine e(&rec.Drive());
  QStringList* log = fenwix::test::CaptureLog(e);
  Prepare(e, 64, false);
  ASSERT_TRUE(e.InitDataWrite());
  ASSERT_TRUE(rec.Write(0, Sectors(64, 1)));
  ASSERT_TRUE(Finalise(rec, e).success);
  ASSERT_EQ(rec.State().discStatus, 2);
  Prepare(e, 64, false);
  EXPECT_EQ(e.FreeSpace(false), 0);
  EXPECT_FALSE(e.InitDataWrite());
  EXPECT_FALSE(log->filter("The Last session is closed").isEmpty()) << log->join("\n").toStdString();
}

}  // namespace

namespace {

// Raw Mode 1 sectors (sync, header, EDC/ECC) for LBAs from first, user data from
// LBA 0 on, the pregap before it zero data; scrambled as the raw cue sheets send them.
std::vector<uint8_t> RawMode1(int64_t first, const std::vector<uint8_t>& user, bool scrambled) {
  const int64_t count = std::max<int64_t>(-first, 0) + int64_t(user.size() / 2048);
  std::vector<uint8_t> out(size_t(count) * kRawSectorSize, 0);
  for (int64_t i = 0; i < count; ++i) {
    const int64_t lba = first + i;
    uint8_t* sector = out.data() + size_t(i) * kRawSectorSize;
    if (lba >= 0) std::copy_n(user.begin() + lba * 2048, 2048, sector + 16);
    BuildRawSector(TRawSector(sector, kRawSectorSize), kCdSectorMode1, int32_t(lba + 150));
    if (scrambled) ScrambleRawSector(TRawSector(sector, kRawSectorSize), false, kRawSectorSize);
  }
  return out;
}

// The first sheet tried is raw (scrambled) with the host's pregap; refused once, the
// raw sheet with the drive's pregap, written from LBA 0. Either way the flush ends the
// session and the disc is finalised without a warning.
TEST(WholeCdWrite, DataDiscAtOnceFromACueImage) {
  for (const bool drivePregap : {false, true}) {
    SCOPED_TRACE(drivePregap ? "drive's pregap" : "host's pregap");
    Recorder rec("cd-r");
    if (drivePregap) rec.Faults({fenwix::test::SenseFault(0x5D, "05/26/00", 1, 1)});
    TWriteEngine e(&rec.Drive());
    QStringList* log = fenwix::test::CaptureLog(e);
    constexpr int32_t kBlocks = 200;
    Prepare(e, kBlocks, false);
    ASSERT_TRUE(e.InitDataWriteWithCue({0, kBlocks})) << log->join("\n").toStdString();
    EXPECT_EQ(e.WriteMethod, WRM_SAORAW);
    EXPECT_TRUE(e.RawData);
    EXPECT_EQ(e.FirstSectorIndex, drivePregap ? 0 : -150);
    EXPECT_EQ(e.LastSectorIndex, kBlocks);
    ASSERT_EQ(e.WriteSectorSize, 2352);
    const std::vector<uint8_t> data = Sectors(kBlocks, 3);
    ASSERT_TRUE(rec.Write(e.FirstSectorIndex, RawMode1(e.FirstSectorIndex, data, e.RawData), 2352))
        << rec.Drive().GetSenseDetails();

    const FinalizeResult f = Finalise(rec, e);
    ASSERT_TRUE(f.started);
    EXPECT_EQ(f.doneCount, 1);
    EXPECT_TRUE(f.success) << e.Finalise().Report().join("\n").toStdString();
    EXPECT_TRUE(e.Finalise().Report().filter("with warning").isEmpty());
    EXPECT_EQ(rec.State().discStatus, 2);
    EXPECT_EQ(rec.State().sessionsClosed, 1);
    EXPECT_EQ(rec.Read(0, kBlocks), data);
  }
}

TEST(WholeCdWrite, AudioDiscAtOnce) {
  Recorder rec("cd-r");
  TWriteEngine e(&rec.Drive());
  QStringList* log = fenwix::test::CaptureLog(e);
  Prepare(e, 400, false);
  ASSERT_TRUE(e.InitAudioWrite({0, 150, 400})) << log->join("\n").toStdString();
  EXPECT_EQ(e.WriteMethod, WRM_SAORAWAUDIO);
  EXPECT_EQ(e.FirstSectorIndex, -150);
  ASSERT_EQ(e.WriteSectorSize, 2352);
  std::vector<uint8_t> pcm(size_t(e.LastSectorIndex - e.FirstSectorIndex) * 2352);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = uint8_t(i * 13 + i / 2352);
  ASSERT_TRUE(rec.Write(e.FirstSectorIndex, pcm, 2352)) << rec.Drive().GetSenseDetails();
  const FinalizeResult f = Finalise(rec, e);
  ASSERT_TRUE(f.started);
  const auto state = rec.State();
  EXPECT_EQ(state.discStatus, 2);
  ASSERT_EQ(state.tracks.size(), 2u);
  EXPECT_TRUE(state.tracks[0].audio);
  EXPECT_EQ(state.tracks[1].start, 150);

  // READ CD of CD-DA gives the frames as written, from LBA 0 (after the host's pregap).
  std::vector<uint8_t> back(std::size_t{10} * 2352);
  uint8_t cdb[16] = {0xBE, 0, 0, 0, 0, 100, 0, 0, 10, 0x10};
  ASSERT_TRUE(rec.Drive().FastSendCommand(cdb, 60000, false, back.data(), uint32_t(back.size()), nullptr))
      << rec.Drive().GetSenseDetails();
  EXPECT_TRUE(std::equal(back.begin(), back.end(), pcm.begin() + std::ptrdiff_t{150 + 100} * 2352));
}

TEST(WholeDvdWrite, DualLayerSendsTheLayerBreak) {
  Recorder rec("dvd+r-dl");
  TWriteEngine e(&rec.Drive());
  QStringList* log = fenwix::test::CaptureLog(e);
  Prepare(e, 3000001, false);
  ASSERT_TRUE(e.InitDataWrite()) << log->join("\n").toStdString();
  EXPECT_EQ(rec.State().layerBreak, 1500016);
  EXPECT_TRUE(log->contains("Init DVD+R Dual Layer: Layer change set to LBA 1500016 (2.86 Gb.)"))
      << log->join("\n").toStdString();

  // A proposed break below the minimum layer 0 size is moved, and the log says so.
  Recorder small("dvd+r-dl");
  TWriteEngine low(&small.Drive());
  QStringList* lowLog = fenwix::test::CaptureLog(low);
  Prepare(low, 900000, false);
  low.RecommendedLayerBreak = 450004;
  ASSERT_TRUE(low.InitDataWrite()) << lowLog->join("\n").toStdString();
  EXPECT_EQ(small.State().layerBreak, 512000);
  EXPECT_TRUE(
      lowLog->contains("Init DVD+R Dual Layer: The layer break proposed at LBA 450004 is below the minimum "
                       "layer 0 size; it was moved to LBA 512000, which is not on a VOBU boundary"))
      << lowLog->join("\n").toStdString();

  // With multisession no layer break is sent; a refused one fails before any write.
  Recorder second("dvd+r-dl");
  TWriteEngine ms(&second.Drive());
  Prepare(ms, 3000001, true);
  ASSERT_TRUE(ms.InitDataWrite());
  EXPECT_EQ(second.State().layerBreak, -1);

  Recorder refused("dvd+r-dl");
  refused.Faults({fenwix::test::SenseFault(0xBF, "05/24/00", 1, 0)});
  TWriteEngine r(&refused.Drive());
  QStringList* rlog = fenwix::test::CaptureLog(r);
  Prepare(r, 600000, false);
  EXPECT_FALSE(r.InitDataWrite());
  ASSERT_GE(rlog->size(), 2);
  EXPECT_TRUE(rlog->last() == "Init DVD+R Dual Layer: Write cancelled, Your media is still usable.");
  EXPECT_TRUE(rlog->at(rlog->size() - 2).startsWith("Init DVD+R Dual Layer: Failed to set layer change to LBA 512000"));
  EXPECT_TRUE(refused.Sent(0x2A).empty());
}

}  // namespace
