// Discs continued by a multisession run as users bring them: an open session of several
// trees, one too small for the project, one left by a failed or interrupted write. Every
// file of the new session reads back as its source through outside readers, or the run
// is refused with the disc as it was.
#include <gtest/gtest.h>

#include "apps/engine/core/tests/WriteRunSupport.h"
#include "apps/manager/project/ProjectKinds.h"
#include "drive/mmc/DiscInformation.h"
#include "drive/mmc/TrackInformation.h"
#include "drive/write/CloseTrack.h"
#include "drive/write/WriteEngine.h"
#include "tests/support/RunTool.h"
#include "platform/vrec/VirtualDrive.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace enginetest;
using fenwix::test::RunTool;

std::string Name(std::string n) {
  for (char& c : n)
    if (c == '-' || c == '+') c = c == '+' ? 'P' : '_';
  return n;
}

// The first writable sector of the last track.
int64_t NextWritable(Recorder& rec) {
  TDiscInformation disc(&rec.Drive());
  EXPECT_TRUE(disc.ReadPage());
  TTrackInformation track(&rec.Drive());
  track.AddressOrNumberType = 1;
  track.LBAOrTrackNumber = disc.LastTrackNumberInLastSession();
  EXPECT_TRUE(track.ReadPage());
  return track.NWA_Valid() ? int64_t(track.NewWritableAddress()) : -1;
}

// One track of the open session: a tree of the folder that genisoimage chains onto the
// tree starting at previous (-C/-M), as a writer that adds a track at a time does.
void AddChainedTrack(Recorder& rec, const fs::path& folder, int64_t previous) {
  const int64_t at = NextWritable(rec);
  ASSERT_GE(at, 0);
  const fs::path iso = fenwix::test::MakeTempDir("track") / "track.iso";
  std::vector<std::string> args{"genisoimage", "-quiet", "-J", "-R", "-o", iso.string()};
  if (previous >= 0) {
    const fs::path disc = Export(rec, "sofar.iso");
    args.insert(args.end(), {"-C", std::to_string(previous) + "," + std::to_string(at), "-M", disc.string()});
  }
  args.push_back(folder.string());
  const auto made = RunTool(args);
  ASSERT_EQ(made.code, 0) << made.err;
  std::string image = fenwix::test::ReadFile(iso);
  image.resize((image.size() + 2047) / 2048 * 2048, '\0');
  ASSERT_TRUE(rec.Write(at, std::vector<uint8_t>(image.begin(), image.end()))) << rec.Drive().GetSenseDetails();
  TDiscInformation disc(&rec.Drive());
  ASSERT_TRUE(disc.ReadPage());
  TCloseTrack close(&rec.Drive());
  close.Synchronous = true;
  const uint16_t profile = TWriteEngine(&rec.Drive()).Profile();
  ASSERT_TRUE(close.StartCloseTrack(profile, uint16_t(disc.LastTrackNumberInLastSession())));
}

class ChainedOpenSession : public ::testing::TestWithParam<const char*> {};

// Three trees in the open session, each listing the files of the one before: the new
// session takes the newest, so every file of every tree is in it.
TEST_P(ChainedOpenSession, TheNewSessionHoldsEveryTreesFiles) {
  StartedLog log;
  Recorder rec(GetParam());
  std::vector<fs::path> folders;
  int64_t previous = -1;
  for (uint8_t seed = 1; seed <= 3; ++seed) {
    folders.push_back(SampleFolder("t" + std::to_string(seed), seed));
    const int64_t at = NextWritable(rec);
    AddChainedTrack(rec, folders.back(), previous);
    ASSERT_FALSE(HasFatalFailure());
    previous = at;
  }
  ASSERT_EQ(rec.State().sessionsClosed, 0);
  folders.push_back(SampleFolder("t4", 4));

  Window w;
  SchedulerPoster poster;
  WriteRun run(w, poster, &rec, PROJECT_KIND_MULTISESSION, folders.back(), Fs::IsoJoliet, false);
  RunToEnd(rec, run, w);
  ASSERT_EQ(run.MediaStats().Msr.Success, 1) << log.All();

  const int64_t start = LastSessionStart(rec);
  EXPECT_EQ(start, run.WriteEngine()->FirstSectorIndex);
  const fs::path image = Export(rec, "chained.iso");
  const fs::path expected = Union(folders);
  EXPECT_TRUE(XorrisoReadsAs(image, start, expected)) << log.All();
  EXPECT_TRUE(SevenZipReadsAs(image, start, expected));
  const std::string listing = IsoinfoListing(image, start);
  for (uint8_t seed = 1; seed <= 4; ++seed)
    EXPECT_NE(listing.find("big" + std::to_string(seed) + ".bin"), std::string::npos) << listing;
}

INSTANTIATE_TEST_SUITE_P(SequentialMedia, ChainedOpenSession, ::testing::Values("bd-r", "dvd+r", "dvd-r"),
                         [](const auto& info) { return Name(info.param); });

// Files of 400 KB, each its own bytes: a write of them is long enough to fail inside.
fs::path ManyFiles(const std::string& hint, uint8_t seed, int count) {
  fs::path dir = fenwix::test::MakeTempDir(hint);
  for (int i = 0; i < count; ++i) {
    std::string bytes(400000, '\0');
    for (size_t b = 0; b < bytes.size(); ++b) bytes[b] = char((b * 7 + size_t(i) * 13 + seed) & 0xFF);
    fenwix::test::WriteFile(dir / ("s" + std::to_string(seed)) / ("f" + std::to_string(i) + ".bin"), bytes);
  }
  return dir;
}

// Every file a reader finds in the new session equals its source of the same path, and
// every file of the last folder is there.
::testing::AssertionResult SessionHoldsOnlySoundFiles(const fs::path& image, int64_t start,
                                                      const std::vector<fs::path>& sources) {
  const fs::path out = fenwix::test::MakeTempDir("sound");
  const auto r = RunTool({"xorriso", "-abort_on", "FAILURE", "-indev", image.string(), "-load", "sbsector",
                          std::to_string(start), "-osirrox", "on", "-extract", "/", out.string()});
  if (r.code != 0) return ::testing::AssertionFailure() << "xorriso: " << r.err;
  int wrong = 0;
  std::string names;
  for (const auto& e : fs::recursive_directory_iterator(out)) {
    if (!e.is_regular_file()) continue;
    const fs::path rel = fs::relative(e.path(), out);
    bool equal = false;
    for (const fs::path& s : sources)
      if (fs::exists(s / rel)) equal = fenwix::test::ReadFile(s / rel) == fenwix::test::ReadFile(e.path());
    if (!equal) {
      ++wrong;
      names += " " + rel.string();
    }
  }
  for (const auto& e : fs::recursive_directory_iterator(sources.back()))
    if (e.is_regular_file() && !fs::exists(out / fs::relative(e.path(), sources.back()))) {
      ++wrong;
      names += " missing:" + fs::relative(e.path(), sources.back()).string();
    }
  if (wrong > 0) return ::testing::AssertionFailure() << wrong << " files wrong or missing:" << names;
  return ::testing::AssertionSuccess();
}

enum class Ended { FailedAt3000, Interrupted, BeforeItsTree };

struct EndedCase {
  const char* medium;
  Ended ended;
};

// Leaves the disc as a multisession write of the folder that ended as the case says: a
// write error at sector 3000 that the engine reports, or a writer stopped half-way that
// sent nothing more (its tree written, half its files), or stopped before its tree.
void EndFirstWrite(Recorder& rec, const EndedCase& c, const fs::path& folder, const std::string& logged) {
  if (c.ended == Ended::FailedAt3000) {
    rec.Faults({Rule(0x2A, "03/0C/00", 1, 0, 3000)});
    Window w;
    SchedulerPoster poster;
    WriteRun run(w, poster, &rec, PROJECT_KIND_MULTISESSION, folder, Fs::IsoJoliet, true);
    RunToEnd(rec, run, w);
    ASSERT_NE(run.MediaStats().Msr.Success, 1) << logged;
    rec.Faults({});
    // The failed run ejected the disc: the user puts it back.
    rec.Drive().CloseTray(true, 5);
    rec.Drive().Ready(0);
    return;
  }
  const fs::path iso = fenwix::test::MakeTempDir("half") / "half.iso";
  ASSERT_EQ(RunTool({"genisoimage", "-quiet", "-J", "-R", "-o", iso.string(), folder.string()}).code, 0);
  std::string image = fenwix::test::ReadFile(iso);
  // Stopped half-way, or after its first sectors, before the volume descriptors.
  image.resize(c.ended == Ended::Interrupted ? (image.size() / 2 + 2047) / 2048 * 2048 : std::size_t{8} * 2048, '\0');
  TWriteEngine e(&rec.Drive());
  e.Profile();
  e.FreeSpace(false);
  e.BlockCount = int32_t(image.size() / 2048) * 2;
  e.Multisession = true;
  ASSERT_TRUE(e.InitDataWrite());
  ASSERT_TRUE(rec.Write(e.FirstSectorIndex, std::vector<uint8_t>(image.begin(), image.end())));
}

std::string EndedName(Ended e) {
  switch (e) {
    case Ended::FailedAt3000: return "_failed";
    case Ended::Interrupted: return "_interrupted";
    default: return "_before_its_tree";
  }
}

class ContinuedAfterFailure : public ::testing::TestWithParam<EndedCase> {};

// The next multisession run either writes a session whose every file reads back as its
// source, or is refused; no file whose sectors were never recorded is carried over.
TEST_P(ContinuedAfterFailure, KeepsOnlySoundFilesOrRefuses) {
  StartedLog log;
  Recorder rec(GetParam().medium);
  const fs::path first = ManyFiles("m1", 1, 24);
  EndFirstWrite(rec, GetParam(), first, log.All());
  ASSERT_FALSE(HasFatalFailure());

  const fs::path second = SampleFolder("m2", 2);
  const auto before = rec.State();
  rec.ClearLog();
  Window w;
  SchedulerPoster poster;
  WriteRun run(w, poster, &rec, PROJECT_KIND_MULTISESSION, second, Fs::IsoJoliet, false);
  RunToEnd(rec, run, w);
  if (GetParam().ended == Ended::BeforeItsTree) {
    // Nothing of the earlier session can be taken, nor can a session be laid out behind
    // it from sector 0: refused, the disc as it was.
    EXPECT_NE(run.MediaStats().Msr.Success, 1);
    EXPECT_TRUE(log.Contains(QStringLiteral("cannot be read: no session is added"))) << log.All();
    EXPECT_TRUE(rec.Sent(0x2A).empty());
    EXPECT_TRUE(rec.Sent(0x5B).empty());
    EXPECT_EQ(rec.State().sessionsClosed, before.sessionsClosed);
    EXPECT_EQ(rec.State().tracks.size(), before.tracks.size());
    return;
  }
  ASSERT_EQ(run.MediaStats().Msr.Success, 1) << log.All();
  const int64_t start = run.WriteEngine()->FirstSectorIndex;
  EXPECT_EQ(LastSessionStart(rec), start) << log.All();
  EXPECT_TRUE(SessionHoldsOnlySoundFiles(Export(rec, "continued.iso"), start, {first, second})) << log.All();
}

INSTANTIATE_TEST_SUITE_P(
    EarlierWrites, ContinuedAfterFailure,
    ::testing::Values(EndedCase{"cd-r", Ended::FailedAt3000}, EndedCase{"dvd+r", Ended::FailedAt3000},
                      EndedCase{"bd-r", Ended::FailedAt3000}, EndedCase{"dvd-r", Ended::FailedAt3000},
                      EndedCase{"cd-r", Ended::Interrupted}, EndedCase{"dvd+r", Ended::Interrupted},
                      EndedCase{"bd-r", Ended::Interrupted}, EndedCase{"dvd-r", Ended::Interrupted},
                      EndedCase{"cd-r", Ended::BeforeItsTree}, EndedCase{"dvd+r", Ended::BeforeItsTree}),
    [](const auto& info) { return Name(info.param.medium) + EndedName(info.param.ended); });

// A project that fits the room the open session shows but not what its close leaves:
// refused before anything is closed or written. A 5-minute CD-R, half of it in an open
// track: the close would cost the lead-out, lead-in and pregap (11 400 sectors).
TEST(OpenSessionRoom, AProjectThatFitsOnlyBeforeTheCloseIsRefusedWithTheDiscUntouched) {
  StartedLog log;
  Recorder rec("cd-r");
  fenwix::platform::vrec::InsertMedium(rec.Folder(), "cd-r", {}, false, "05:02:00");
  rec.Drive().Ready(0);
  const fs::path first = fenwix::test::MakeTempDir("half");
  const std::size_t halfTheDisc = 20'000'000;
  fenwix::test::WriteFile(first / "first.bin", std::string(halfTheDisc, 'a'));
  EndFirstWrite(rec, EndedCase{"cd-r", Ended::Interrupted}, first, log.All());
  ASSERT_FALSE(HasFatalFailure());
  const auto before = rec.State();
  const std::string disc = fenwix::test::ReadFile(Export(rec, "before.iso"));

  TWriteEngine probe(&rec.Drive());
  probe.Profile();
  const int64_t room = probe.SessionAfterClose().FreeBlocks;
  ASSERT_GT(room, 0);
  ASSERT_LT(room, 7000);
  const fs::path second = fenwix::test::MakeTempDir("second");
  // 7 080 sectors: more than the room left after the close, less than before it.
  const std::size_t pastTheRoom = 14'500'000;
  fenwix::test::WriteFile(second / "second.bin", std::string(pastTheRoom, 'b'));
  rec.ClearLog();
  Window w;
  SchedulerPoster poster;
  WriteRun run(w, poster, &rec, PROJECT_KIND_MULTISESSION, second, Fs::IsoJoliet, true);
  RunToEnd(rec, run, w);
  EXPECT_NE(run.MediaStats().Msr.Success, 1);
  EXPECT_TRUE(log.Contains(QStringLiteral("doesn't have enough free sectors"))) << log.All();
  EXPECT_TRUE(log.Contains(QStringLiteral("%1 Available").arg(room))) << log.All();
  EXPECT_TRUE(rec.Sent(0x2A).empty());
  EXPECT_TRUE(rec.Sent(0x5B).empty());
  EXPECT_EQ(rec.State().sessionsClosed, before.sessionsClosed);
  EXPECT_EQ(rec.State().tracks.size(), before.tracks.size());
  EXPECT_TRUE(fenwix::test::ReadFile(Export(rec, "after.iso")) == disc);
}

}  // namespace

// A write that fails half-way leaves a DVD-R written at once closed by the drive's flush,
// which the log must say, since no session can be added to it; an open DVD+R is not
// said to be closed.
TEST(FailedWriteEnd, TheLogSaysWhenTheDriveClosedTheDisc) {
  const struct {
    const char* medium;
    bool closed;
  } cases[] = {{"dvd-r", true}, {"dvd+r", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.medium);
    StartedLog log;
    Recorder rec(c.medium);
    rec.Faults({Rule(0x2A, "03/0C/00", 1, 0, 3000)});
    Window w;
    SchedulerPoster poster;
    WriteRun run(w, poster, &rec, PROJECT_KIND_DATA, ManyFiles("failed", 3, 24), Fs::IsoJoliet, false);
    RunToEnd(rec, run, w);
    EXPECT_NE(run.MediaStats().Msr.Success, 1) << log.All();
    EXPECT_EQ(DiscStatusOf(rec) == 2, c.closed) << log.All();
    EXPECT_EQ(log.Contains(QStringLiteral("The disc is now closed: the drive closed it when the write stopped")),
              c.closed)
        << log.All();
  }
}
