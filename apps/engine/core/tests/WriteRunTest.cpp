// Whole runs of the engine's image, write and completion steps on the virtual
// recorder: each project kind written, the disc exported and read back by outside
// readers, and faults of the recorder in each phase ending in a reported failure.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <fstream>

#include "apps/engine/core/tests/WriteRunSupport.h"
#include "apps/manager/project/ProjectKinds.h"
#include "drive/mmc/DiscInformation.h"
#include "drive/mmc/SessionInfo.h"
#include "drive/write/WriteEngine.h"
#include "dvd/titleset/tests/DvdFixture.h"
#include "foundation/settings/FenwixSettings.h"
#include "platform/registry/Registry.h"
#include "platform/system/ShellFolders.h"
#include "platform/vrec/VirtualDrive.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace enginetest;
using fenwix::test::RunTool;
namespace vrec = fenwix::platform::vrec;

// The log line the tests take as proof that the check of the written disc passed. A cancelled
// check must not log it, and a test with two runs counts how often it appears.
const QString kVerified = QStringLiteral("Verification done: the disc reads back as written");

// Files of a fake Blu-ray folder: names and sizes only matter to the image.
fs::path BdmvFolder() {
  fs::path dir = fenwix::test::MakeTempDir("bd");
  // The content starts with the file's own path, so two swapped files would show up in a compare.
  // "BDMV/index.bdmv" gives 15 + 5000 = 5015 bytes, which spans three sectors of 2048 bytes.
  for (const char* f : {"BDMV/index.bdmv", "BDMV/MovieObject.bdmv", "BDMV/PLAYLIST/00000.mpls",
                        "BDMV/CLIPINF/00000.clpi", "BDMV/STREAM/00000.m2ts"})
    fenwix::test::WriteFile(dir / f, std::string(f) + std::string(5000, 'x'));
  return dir;
}

// The image's files as 7-Zip extracts them, against the source folder.
::testing::AssertionResult ReadsBackAs(const fs::path& image, const fs::path& source) {
  // A fresh folder, so that nothing left from an earlier extraction can hide a missing file or
  // look like an extra one.
  const fs::path out = fenwix::test::MakeTempDir("x");
  if (RunTool({"7z", "x", "-y", "-o" + out.string(), image.string()}).code != 0)
    return ::testing::AssertionFailure() << "7z cannot read " << image;
  // The recursive diff also reports names found on one side only, so a file missing from the image
  // or added to it fails here just like changed bytes do.
  if (RunTool({"diff", "-r", source.string(), out.string()}).code != 0)
    return ::testing::AssertionFailure() << "the files read back differ from " << source;
  return ::testing::AssertionSuccess();
}

// Size in bytes of the statistics log, 0 when it does not exist yet. Taken before and after a run,
// it shows how much that run appended.
int64_t StatsFileSize() {
  return QFileInfo(fenwix::platform::AllUsersAppDataFolder() + QStringLiteral("/Qel/media_stats.log")).size();
}

// A disc type by the name the virtual recorder takes, with the MMC profile number the engine must
// end up with for it: "dvd+r" goes with 0x1B.
struct MediumCase {
  const char* medium;
  uint16_t profile;
};

// Holds no state: log, recorder, window and run are built inside the test body, so one medium
// cannot influence the next.
class DataProjectWrite : public ::testing::TestWithParam<MediumCase> {};

TEST_P(DataProjectWrite, WritesClosesAndReadsBack) {
  // Declared first and therefore destroyed last: the log outlives the recorder, the window and the
  // run.
  StartedLog log;
  Recorder rec(GetParam().medium);
  FormatWhenNeeded(rec);
  const fs::path sample = SampleFolder("sample", 3);
  Window w;
  SchedulerPoster poster;
  // Read before the run, since the check further down is on growth. The record file may already
  // hold entries from other tests.
  const int64_t statsBefore = std::max<int64_t>(StatsFileSize(), 0);
  {
    // The inner scope destroys the run before the completion status, the statistics file and the
    // exported disc are examined, so those checks look at what the run leaves behind.
    WriteRun run(w, poster, &rec, PROJECT_KIND_DATA, sample, Fs::IsoJoliet, false);
    RunToEnd(rec, run, w);
    // Stops the test if the run never reported an end, because the statistics compared next would
    // then describe an unfinished write.
    ASSERT_TRUE(w.Outcome()) << log.All();
    EXPECT_FALSE(w.FailedLook());
    EXPECT_EQ(run.WriteEngine()->LastProfile, GetParam().profile);
    EXPECT_EQ(run.MediaStats().Msr.Success, 1) << log.All();
    EXPECT_EQ(run.MediaStats().Msr.ErrorCode, "");
    EXPECT_EQ(run.MediaStats().Msr.MediaProfile, GetParam().profile);
    EXPECT_GT(run.MediaStats().Msr.WrittenSize, 0);
    EXPECT_TRUE(log.Contains(QStringLiteral("Write completed"))) << log.All();
    EXPECT_TRUE(log.Contains(kVerified)) << log.All();
  }
  EXPECT_EQ(CompletionStatus(), 0);
  // Exactly one record must have been appended: no growth would mean a lost record, twice the size
  // a record written two times.
  EXPECT_EQ(StatsFileSize(), statsBefore + int64_t(media_stat_layout::kSize));
  EXPECT_TRUE(ReadsBackAs(Export(rec, "disc.iso"), sample));
}

INSTANTIATE_TEST_SUITE_P(EveryMedium, DataProjectWrite,
                         ::testing::Values(MediumCase{"cd-r", 0x09}, MediumCase{"cd-rw", 0x0A},
                                           MediumCase{"dvd-r", 0x11}, MediumCase{"dvd-rw", 0x14},
                                           MediumCase{"dvd+r", 0x1B}, MediumCase{"dvd+r-dl", 0x2B},
                                           MediumCase{"dvd-r-dl", 0x15}, MediumCase{"dvd+rw", 0x1A},
                                           MediumCase{"dvd-ram", 0x12}, MediumCase{"bd-r", 0x41},
                                           MediumCase{"bd-re", 0x43}),
                         [](const auto& info) {
                           // GoogleTest wants unique names of letters, digits and underscores.
                           // Plus and minus need different replacements, or "dvd-r" and "dvd+r"
                           // would collide: they become "dvd_r" and "dvdPr", and "dvd+r-dl"
                           // becomes "dvdPr_dl".
                           std::string n = info.param.medium;
                           for (char& c : n)
                             if (c == '-' || c == '+') c = c == '+' ? 'P' : '_';
                           return n;
                         });

// Two runs joined by one file: the first turns a folder into an ISO file without touching a disc,
// the second writes that file to a disc. The result is compared both with the folder and with the
// file.
TEST(ImageKinds, IsoFileMadeThenWrittenToDvdPlusR) {
  StartedLog log;
  const fs::path sample = SampleFolder("iso", 7);
  const fs::path iso = fenwix::test::MakeTempDir("iso") / "made.iso";
  {
    SchedulerPoster poster;
    Window w;
    Recorder unused("dvd+r");  // the clock and scheduler; kind 5 writes no disc
    // The run gets a null recorder here, so the poster is handed its scheduler directly.
    poster.scheduler = &unused.Scheduler();
    WriteRun run(w, poster, nullptr, PROJECT_KIND_CREATEISO, sample, Fs::IsoJoliet, false);
    run.SetIsoFile(iso);
    run.Show();
    // Nothing waits after this call: the checks that follow require the image to be finished and
    // the window closed by the time it returns.
    run.FirstActivation();
    EXPECT_TRUE(w.Closed());
    EXPECT_TRUE(log.Contains(QStringLiteral("Media not written, due to settings"))) << log.All();
    EXPECT_EQ(run.CompletionStatus(), 0);
  }
  // An assertion rather than an expectation, because the second half has nothing to write without
  // this file.
  ASSERT_TRUE(fs::is_regular_file(iso));
  EXPECT_TRUE(ReadsBackAs(iso, sample));

  Recorder rec("dvd+r");
  Window w;
  SchedulerPoster poster;
  {
    // The source folder is left empty: for this kind the data comes from the file set with
    // SetIsoFile.
    WriteRun run(w, poster, &rec, PROJECT_KIND_BURNISO, {}, Fs::IsoJoliet, false);
    run.SetIsoFile(iso);
    RunToEnd(rec, run, w);
    EXPECT_FALSE(w.FailedLook()) << log.All();
    EXPECT_EQ(run.MediaStats().Msr.Success, 1);
    EXPECT_TRUE(log.Contains(kVerified)) << log.All();
  }
  EXPECT_TRUE(fs::is_regular_file(iso)) << "the project's own ISO file is kept";
  const fs::path disc = Export(rec, "disc.iso");
  EXPECT_TRUE(ReadsBackAs(disc, sample));
  // The compare is limited to the length of the ISO file, so sectors the exported disc may have
  // behind the image do not count as a difference.
  EXPECT_EQ(RunTool({"cmp", "-n", std::to_string(fs::file_size(iso)), iso.string(), disc.string()}).code, 0)
      << "the disc starts with the image, byte for byte";
}

// A file the image has to leave out must not fail the run, and the tree's message about it has to
// arrive in the same log as the run's own lines.
TEST(ImageKinds, TheImageTreesLinesReachTheRunsLog) {
  StartedLog log;
  const fs::path sample = SampleFolder("link", 4);
  // The link points at a name that does not exist in the sample. The "notes" folder must already
  // be there, as creating a link does not create its parent folder.
  fs::create_symlink(sample / "gone.txt", sample / "notes" / "dangling.txt");
  Recorder rec("dvd+r");
  Window w;
  SchedulerPoster poster;
  WriteRun run(w, poster, &rec, PROJECT_KIND_DATA, sample, Fs::IsoJoliet, false);
  RunToEnd(rec, run, w);
  EXPECT_EQ(run.MediaStats().Msr.Success, 1) << log.All();
  EXPECT_TRUE(log.Contains(QStringLiteral("dangling.txt\" is left out: its link target is missing"))) << log.All();
}

TEST(ImageKinds, IsoTargetThatCannotBeCreatedFails) {
  StartedLog log;
  Recorder unused("dvd+r");
  SchedulerPoster poster;
  poster.scheduler = &unused.Scheduler();
  Window w;
  WriteRun run(w, poster, nullptr, PROJECT_KIND_CREATEISO, SampleFolder("full", 1), Fs::IsoJoliet, false);
  // "/dev/full" is a device and not a folder, so no file can be created beneath it, whatever
  // rights the test runs with.
  run.SetIsoFile("/dev/full/nowhere.iso");
  run.Show();
  run.FirstActivation();
  // The window closes after this failure as it does after a success. The two are told apart by the
  // completion status, 2 here against 0, and by the absence of the line that ends a good image
  // run.
  EXPECT_TRUE(w.Closed());
  EXPECT_FALSE(log.Contains(QStringLiteral("Media not written, due to settings"))) << log.All();
  EXPECT_EQ(run.CompletionStatus(), 2);
}

// A private copy of the authored DVD folder, so that a test can change its files without spoiling
// them for the others.
fs::path DvdFolderCopy() {
  fs::path dir = fenwix::test::MakeTempDir("dvd");
  dvdtest::CopyFolder(dvdtest::DvdAuthorFolder(), dir);
  return dir;
}

// The disc type and whether it has two layers, which decides both the name of the case and whether
// the layer break is compared.
struct DvdCase {
  const char* medium;
  bool dualLayer;
};

class DvdVideoWrite : public ::testing::TestWithParam<DvdCase> {};

TEST_P(DvdVideoWrite, LsdvdReadsTheExportedDisc) {
  StartedLog log;
  const fs::path folder = DvdFolderCopy();
  // A BUP that differs from its IFO is written with the IFO's bytes.
  {
    // Opened for reading and writing together, which keeps the existing content. Opening for
    // output alone would empty the file.
    std::fstream bup(folder / "VIDEO_TS" / "VTS_01_0.BUP", std::ios::in | std::ios::out | std::ios::binary);
    // One byte in place is changed and the length stays the same. The "doesn't match" line
    // expected from the run shows that the byte really differed before.
    bup.seekp(200);
    bup.put('\x5A');
  }
  Recorder rec(GetParam().medium);
  Window w;
  SchedulerPoster poster;
  {
    WriteRun run(w, poster, &rec, PROJECT_KIND_VIDEODVD, folder, Fs::DvdVideo, false);
    RunToEnd(rec, run, w);
    EXPECT_FALSE(w.FailedLook()) << log.All();
    EXPECT_TRUE(log.Contains(QStringLiteral("doesn't match"))) << log.All();
    EXPECT_TRUE(log.Contains(kVerified)) << log.All();
    // The layer break the image proposes (none for a title this short) goes to the drive.
    if (GetParam().dualLayer) {
      EXPECT_EQ(run.WriteEngine()->RecommendedLayerBreak, run.Tree().ProposedLayerBreakSector());
    }
  }
  const fs::path disc = Export(rec, "dvd.iso");
  // An outside DVD reader has to find both titles on the exported disc, which needs more than
  // readable files: the video structures must lead to them.
  const std::string lsdvd = dvdtest::LsdvdOutput(disc);
  EXPECT_NE(lsdvd.find("Title: 01"), std::string::npos) << lsdvd;
  EXPECT_NE(lsdvd.find("Title: 02"), std::string::npos) << lsdvd;
  const fs::path out = fenwix::test::MakeTempDir("dvdx");
  ASSERT_EQ(RunTool({"7z", "x", "-y", "-o" + out.string(), disc.string()}).code, 0);
  // Source IFO against extracted BUP: they are equal only if the altered backup was replaced on
  // its way to the disc. Comparing BUP with BUP would have to differ at offset 200.
  EXPECT_EQ(
      RunTool({"cmp", (folder / "VIDEO_TS" / "VTS_01_0.IFO").string(), (out / "VIDEO_TS" / "VTS_01_0.BUP").string()})
          .code,
      0);
}

INSTANTIATE_TEST_SUITE_P(SingleAndDualLayer, DvdVideoWrite,
                         ::testing::Values(DvdCase{"dvd+r", false}, DvdCase{"dvd+r-dl", true}),
                         [](const auto& info) { return std::string(info.param.dualLayer ? "dual" : "single"); });

// An image file of a data tree that holds a DVD-Video at its root plays like the disc.
TEST(ImageKinds, DvdVideoTreeInAnIsoFileGetsUdf102) {
  StartedLog log;
  const fs::path iso = fenwix::test::MakeTempDir("iso") / "video.iso";
  {
    SchedulerPoster poster;
    Window w;
    Recorder unused("dvd+r");
    poster.scheduler = &unused.Scheduler();
    // Asks for ISO with Joliet only. The UDF part checked below must therefore come from the run
    // noticing the DVD-Video tree itself.
    WriteRun run(w, poster, nullptr, PROJECT_KIND_CREATEISO, DvdFolderCopy(), Fs::IsoJoliet, false);
    run.SetIsoFile(iso);
    run.Show();
    run.FirstActivation();
    EXPECT_EQ(run.CompletionStatus(), 0) << log.All();
  }
  EXPECT_TRUE(log.Contains(QStringLiteral("UDF 1.02 is added"))) << log.All();
  // An outside tool reads the revision from the image, so the log line above is not the sole
  // evidence that the UDF structures exist.
  EXPECT_NE(RunTool({"udfinfo", iso.string()}).out.find("udfrev=1.02"), std::string::npos);
  EXPECT_EQ(dvdtest::DiscInconsistency(iso), "");
}

TEST(ImageKinds, BdmvFolderToBdrAsUdf250) {
  StartedLog log;
  const fs::path folder = BdmvFolder();
  Recorder rec("bd-r");
  Window w;
  SchedulerPoster poster;
  {
    WriteRun run(w, poster, &rec, PROJECT_KIND_VIDEOBLURAY, folder, Fs::Udf250, false);
    RunToEnd(rec, run, w);
    EXPECT_FALSE(w.FailedLook()) << log.All();
    EXPECT_TRUE(log.Contains(kVerified)) << log.All();
  }
  const fs::path disc = Export(rec, "bd.iso");
  // The revision is checked separately from the files, since a correct extraction alone would not
  // tell which UDF revision the disc carries.
  EXPECT_NE(RunTool({"udfinfo", disc.string()}).out.find("udfrev=2.50"), std::string::npos);
  EXPECT_TRUE(ReadsBackAs(disc, folder));
}

// A fault for READ(10), opcode 0x28, at one sector: the read succeeds but brings other data. No
// sense code comes with it, so comparing contents is the way to notice it, unlike with the sense
// faults used for unreadable sectors.
vrec::FaultRule OtherDataAt(int64_t lba) {
  vrec::FaultRule r;
  r.opcode = 0x28;
  r.action = vrec::FaultAction::OtherData;
  r.lba = lba;
  r.to = 0;
  return r;
}

// The disc type of a multisession case, shared by the tests that add to a closed first session and
// those that start from an open one.
struct SessionCase {
  const char* medium;
};

class SecondSession : public ::testing::TestWithParam<SessionCase> {};

TEST_P(SecondSession, AddsFilesAndKeepsTheFirstSession) {
  StartedLog log;
  Recorder rec(GetParam().medium);
  const fs::path first = SampleFolder("s1", 1);
  // Both runs stay until the end: the second is not built where the first one was.
  Window w1, w2;
  SchedulerPoster poster1, poster2;
  // The last argument is true for this run, whose disc receives another session afterwards. The
  // run that adds the second session passes false.
  auto run1 = std::make_unique<WriteRun>(w1, poster1, &rec, PROJECT_KIND_DATA, first, Fs::IsoJoliet, true);
  RunToEnd(rec, *run1, w1);
  ASSERT_EQ(run1->MediaStats().Msr.Success, 1) << log.All();
  // The disc came out after the first session (Gen_Eject); it goes back in.
  rec.Drive().CloseTray(true, 5);
  rec.Drive().Ready(0);
  // Only this session's files are read back: a sector of the first one gone bad is not seen.
  const TFileEntry* old = run1->Tree().rootdir().FindAnyFileEntry("big1.bin", true);
  ASSERT_NE(old, nullptr);
  // Set before the second run is built and kept through its verification. If that check strayed
  // back into the first session's data, it would meet this sector and fail.
  rec.Faults({OtherDataAt(old->MediaStartLba())});
  const fs::path second = SampleFolder("s2", 2);
  auto run2 = std::make_unique<WriteRun>(w2, poster2, &rec, PROJECT_KIND_MULTISESSION, second, Fs::IsoJoliet, false);
  RunToEnd(rec, *run2, w2);
  ASSERT_EQ(run2->MediaStats().Msr.Success, 1) << log.All();
  EXPECT_TRUE(log.Contains(QStringLiteral("Generating session"))) << log.All();
  EXPECT_TRUE(log.Contains(kVerified)) << log.All();
  // The fault has served its purpose once the run has verified; the steps that follow work with
  // the disc without it.
  rec.Faults({});
  // The first sector of the new session, needed to point an outside reader at it. It cannot be 0,
  // where the first session begins.
  const int64_t start = run2->WriteEngine()->FirstSectorIndex;
  EXPECT_GT(start, 0);
  // The last session holds both sessions' files; the second's readme replaced the first's.
  const fs::path expected = fenwix::test::MakeTempDir("both");
  // The order of the two copies matters: where both folders have a file of the same name, the
  // later copy must win, as the newer session does on the disc.
  dvdtest::CopyFolder(first, expected);
  dvdtest::CopyFolder(second, expected);
  const fs::path disc = Export(rec, "ms.iso");
  const fs::path out = fenwix::test::MakeTempDir("msx");
  // xorriso is told to load the session at this sector, and "-abort_on FAILURE" makes it end with
  // an error code. Through the directories of the second session alone it must reach the files of
  // both.
  ASSERT_EQ(RunTool({"xorriso", "-abort_on", "FAILURE", "-indev", disc.string(), "-load", "sbsector",
                     std::to_string(start), "-osirrox", "on", "-extract", "/", out.string()})
                .code,
            0);
  EXPECT_EQ(RunTool({"diff", "-r", expected.string(), out.string()}).code, 0) << log.All();
}

INSTANTIATE_TEST_SUITE_P(AppendableMedia, SecondSession,
                         ::testing::Values(SessionCase{"dvd+r"}, SessionCase{"cd-r"}, SessionCase{"bd-r"}),
                         [](const auto& info) {
                           // The same replacement as for the other media lists: "dvd+r" becomes
                           // "dvdPr" and "cd-r" becomes "cd_r", valid and distinct test names.
                           std::string n = info.param.medium;
                           for (char& c : n)
                             if (c == '-' || c == '+') c = c == '+' ? 'P' : '_';
                           return n;
                         });

// Brings the recorder's disc to a first session left open: an image of the folder
// written with raw commands and nothing closed.
void LeaveImageOpen(Recorder& rec, const fs::path& folder) {
  const fs::path iso = fenwix::test::MakeTempDir("o1iso") / "first.iso";
  // The image comes from another program rather than from the engine, so the engine meets a
  // session it did not lay out itself.
  ASSERT_EQ(RunTool({"genisoimage", "-quiet", "-J", "-R", "-o", iso.string(), folder.string()}).code, 0);
  std::string image = fenwix::test::ReadFile(iso);
  // Rounds up to whole sectors, as a write takes nothing smaller. 5000 bytes give 7047 / 2048 = 3
  // sectors, so 6144 bytes, while 4096 bytes stay at 4096. The added bytes are zero.
  image.resize((image.size() + 2047) / 2048 * 2048, '\0');
  ASSERT_TRUE(rec.Write(0, std::vector<uint8_t>(image.begin(), image.end()))) << rec.Drive().GetSenseDetails();
  // The precondition of the tests that use this helper: data is on the disc and no session is
  // closed yet.
  ASSERT_EQ(rec.State().sessionsClosed, 0);
}

// A session another writer left open. The engine's multisession run closes it, then adds
// a session behind it as on any appendable disc: the drive's TOC names the new session
// as the last, its volume descriptors are there, and readers that start from there
// list both sessions' files.
class OpenSessionAppend : public ::testing::TestWithParam<SessionCase> {};

TEST_P(OpenSessionAppend, ClosesItAndAddsAnOrdinarySecondSession) {
  StartedLog log;
  Recorder rec(GetParam().medium);
  const fs::path first = SampleFolder("o1", 1);
  LeaveImageOpen(rec, first);
  // A failed assertion in a helper only leaves that helper. Without this line the test would carry
  // on with a disc that was never prepared.
  ASSERT_FALSE(HasFatalFailure());
  // The first sector behind the data of the open track: its start plus the number of sectors
  // written to it.
  const int64_t openEnd = rec.State().tracks.back().start + rec.State().tracks.back().written;

  const fs::path second = SampleFolder("o2", 2);
  Window w;
  SchedulerPoster poster;
  WriteRun run(w, poster, &rec, PROJECT_KIND_MULTISESSION, second, Fs::IsoJoliet, false);
  RunToEnd(rec, run, w);
  ASSERT_EQ(run.MediaStats().Msr.Success, 1) << log.All();
  EXPECT_TRUE(log.Contains(QStringLiteral("Closing the open session"))) << log.All();
  EXPECT_TRUE(log.Contains(QStringLiteral("Generating session 2"))) << log.All();
  EXPECT_TRUE(log.Contains(kVerified)) << log.All();
  const int64_t start = run.WriteEngine()->FirstSectorIndex;
  // Strictly greater: closing the open session takes up room behind its data, so the new session
  // cannot begin right where the old data stopped.
  EXPECT_GT(start, openEnd);

  // Where the drive says the last session starts: the new one, closed like the first.
  rec.Drive().CloseTray(true, 5);
  rec.Drive().Ready(0);
  // The drive is asked anew here, independently of what the engine remembers. The start it reports
  // has to match the engine's, since a reader on another machine has just the disc to go by.
  TSessionInfo toc(&rec.Drive());
  ASSERT_TRUE(toc.ReadPage()) << rec.Drive().GetSenseDetails();
  const int64_t tocStart = toc.LbaOfFirstTrackInLastSession();
  EXPECT_EQ(tocStart, start);
  TDiscInformation disc(&rec.Drive());
  ASSERT_TRUE(disc.ReadPage());
  EXPECT_NE(disc.StateOfLastSession(), 1);  // nothing left open
  // Two closes: the session found open, and the one added behind it.
  EXPECT_EQ(rec.State().sessionsClosed, 2);
  // ISO 9660 volume descriptors begin 16 sectors after the start of a session, so this reads the
  // first of them straight from the disc.
  const std::vector<uint8_t> vd = rec.Read(tocStart + 16, 1);
  ASSERT_EQ(vd.size(), 2048u);
  // Type 1, the primary descriptor, followed by the standard identifier. The literal is split
  // because a hex escape takes in all the hex digits that follow, and "CD001" consists entirely of
  // them.
  EXPECT_EQ(std::string(vd.begin(), vd.begin() + 6), std::string("\x01"
                                                                 "CD001"));

  const fs::path expected = fenwix::test::MakeTempDir("oboth");
  dvdtest::CopyFolder(first, expected);
  dvdtest::CopyFolder(second, expected);
  const fs::path image = Export(rec, "open.iso");
  const fs::path out = fenwix::test::MakeTempDir("ox");
  // The first of three readers that begin at the last session. It uses the start reported by the
  // drive, so a wrong table of contents would show here as well.
  ASSERT_EQ(RunTool({"xorriso", "-abort_on", "FAILURE", "-indev", image.string(), "-load", "sbsector",
                     std::to_string(tocStart), "-osirrox", "on", "-extract", "/", out.string()})
                .code,
            0);
  EXPECT_EQ(RunTool({"diff", "-r", expected.string(), out.string()}).code, 0) << log.All();
  // The second reader lists the Joliet names, starting from the same sector. The names at the top
  // of both source folders are looked up in the listing.
  const std::string listing =
      RunTool({"isoinfo", "-J", "-f", "-T", std::to_string(tocStart), "-i", image.string()}).out;
  for (const fs::path& folder : {first, second})
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_NE(listing.find("/" + entry.path().filename().string()), std::string::npos) << listing;
  // The third reader is given no start sector. It gets the image that LastSessionFirst makes from
  // the exported disc instead.
  const fs::path out7 = fenwix::test::MakeTempDir("o7");
  ASSERT_EQ(RunTool({"7z", "x", "-y", "-o" + out7.string(), LastSessionFirst(image, tocStart).string()}).code, 0);
  EXPECT_EQ(RunTool({"diff", "-r", expected.string(), out7.string()}).code, 0);
}

// A close the drive refuses fails the run before anything is written.
TEST_P(OpenSessionAppend, RefusedCloseFailsTheRunWithNothingWritten) {
  StartedLog log;
  Recorder rec(GetParam().medium);
  const fs::path first = SampleFolder("r1", 1);
  LeaveImageOpen(rec, first);
  ASSERT_FALSE(HasFatalFailure());
  // A copy, as auto drops a reference, so it still holds the state from before the run when the
  // two are compared at the end.
  const auto before = rec.State();
  // Installed after the open session has been prepared, so the first close this fault meets is the
  // engine's. Opcode 0x5B is CLOSE TRACK/SESSION.
  rec.Faults({fenwix::test::SenseFault(0x5B, "05/2C/00", 1, 0)});
  // Drops the commands recorded so far. Otherwise the writes that prepared the disc could count in
  // the check that the run sent no WRITE(10).
  rec.ClearLog();
  Window w;
  SchedulerPoster poster;
  WriteRun run(w, poster, &rec, PROJECT_KIND_MULTISESSION, SampleFolder("r2", 2), Fs::IsoJoliet, false);
  RunToEnd(rec, run, w);
  EXPECT_NE(run.MediaStats().Msr.Success, 1);
  // The log shows sense codes in lower case with spaces, unlike the form with slashes in which the
  // fault is given.
  EXPECT_TRUE(log.Contains(QStringLiteral("05 2c 00"))) << log.All();
  EXPECT_TRUE(rec.Sent(0x2A).empty());
  // No session closed, no track added and no sector written: the disc is as it was before the
  // refused run.
  EXPECT_EQ(rec.State().sessionsClosed, 0);
  EXPECT_EQ(rec.State().tracks.size(), before.tracks.size());
  EXPECT_EQ(rec.State().tracks.back().written, before.tracks.back().written);
}

INSTANTIATE_TEST_SUITE_P(OpenSessions, OpenSessionAppend,
                         ::testing::Values(SessionCase{"bd-r"}, SessionCase{"dvd+r"}, SessionCase{"dvd-r"}),
                         [](const auto& info) {
                           std::string n = info.param.medium;
                           for (char& c : n)
                             if (c == '-' || c == '+') c = c == '+' ? 'P' : '_';
                           return n;
                         });

// The stored number of attempts, 0 if none has been stored yet. A run with statistics switched off
// must leave it unchanged.
int AttemptCount(TEngineRun& run) { return run.PH().GetInteger(QStringLiteral("AttemptCount"), 0); }

TEST(WriteCompletion, AnotherCopyWritesTheSameImageOnTheNextDisc) {
  StartedLog log;
  Recorder rec("dvd+r");
  const fs::path sample = SampleFolder("copy", 9);
  Window w;
  SchedulerPoster poster;
  WriteRun run(w, poster, &rec, PROJECT_KIND_DATA, sample, Fs::IsoJoliet, false);
  run.Settings().SetWe_AnotherCopy(true);
  // With statistics off but PH active, any rise of the counter would come from the run ignoring
  // this setting. The count is read before the start for that reason.
  run.Settings().SetStat_Allow(false);
  run.PH().SetActive(true);
  const int attempts = AttemptCount(run);
  run.Show();
  run.FirstActivation();
  // Waits by hand because the window has to stay open for the retry button. The outcome alone is
  // not enough: the buffer must have stopped too before the disc is exported and exchanged.
  ASSERT_TRUE(rec.Scheduler().WaitUntil([&] { return w.Outcome() && !run.Buffer().Buffering(); }));
  ASSERT_FALSE(w.Closed());
  EXPECT_EQ(w.Retry(), "Another copy");
  EXPECT_EQ(run.MediaStats().Msr.Ctr, 0) << "uploads off: no attempt counted";
  EXPECT_EQ(AttemptCount(run), attempts);
  // Exported now, since the next step puts a new disc into the recorder's folder.
  const fs::path firstDisc = Export(rec, "first.iso");

  vrec::InsertMedium(rec.Folder(), "dvd+r");
  rec.Drive().Ready(0);
  run.RetryClick();
  // The click must take the window out of its finished state before it returns. Otherwise the wait
  // below would be met at once by the outcome of the first copy.
  EXPECT_FALSE(Finished(w.State()));
  ASSERT_TRUE(rec.Scheduler().WaitUntil([&] { return Finished(w.State()) && !run.Buffer().Buffering(); }));
  EXPECT_FALSE(w.FailedLook()) << log.All();
  EXPECT_EQ(run.MediaStats().Msr.Success, 1);
  w.CloseWindow();
  EXPECT_TRUE(ReadsBackAs(Export(rec, "second.iso"), sample));
  // The first disc is checked again at the end, against the same folder as the second: both copies
  // must come from one unchanged source.
  EXPECT_TRUE(ReadsBackAs(firstDisc, sample));
}

// Calls the steps of a run directly instead of writing a disc, to get a cancel at a point where
// the remaining range is very small.
TEST(WriteCompletion, ACancelIsACancelEvenNearTheEnd) {
  StartedLog log;
  Recorder rec("dvd+r");
  Window w;
  SchedulerPoster poster;
  WriteRun run(w, poster, &rec, PROJECT_KIND_DATA, {}, Fs::IsoJoliet, false);
  ASSERT_TRUE(run.InitWriteEngine(&rec.Drive()));
  run.Buffer().SetSectorIndexMin(0);
  run.Buffer().SetSectorIndexMax(100);  // fewer than 256 sectors left
  // The click comes before the buffer reports its stop, so the stop handler already knows of the
  // cancel and must prefer it to the special case for failures near the end.
  run.CancelClick();
  run.BufferStopped(true);
  // The record keeps a cancel apart from the other outcomes: 255 here, against 1 for a success and
  // 0 for a failure. The completion status does not make that distinction and is 2 as after a
  // failure.
  EXPECT_EQ(run.MediaStats().Msr.Success, 255);
  EXPECT_TRUE(log.Contains(QStringLiteral("Burn process manually cancelled by user."))) << log.All();
  EXPECT_FALSE(log.Contains(QStringLiteral("Write failure reported at the very end")));
  EXPECT_TRUE(w.FailedLook());
  w.CloseWindow();
  EXPECT_EQ(CompletionStatus(), 2);
}

TEST(SectorSupply, PregapSectorsCarryTheirAddresses) {
  Recorder rec("cd-r");
  Window w;
  SchedulerPoster poster;
  WriteRun run(w, poster, &rec, PROJECT_KIND_DATA, {}, Fs::IsoJoliet, false);
  ASSERT_TRUE(run.InitWriteEngine(&rec.Drive()));
  // Raw CD sectors of 2352 bytes: 12 sync bytes, 4 header bytes, then the data. The engine has to
  // fill in the header itself for these.
  run.WriteEngine()->WriteSectorSize = 2352;
  run.WriteEngine()->RawData = false;
  // Filled with 0xEE, a value the checked bytes must not have, so a sector that was left untouched
  // is noticed.
  std::vector<uint8_t> data(std::size_t{150} * 2352, 0xEE);
  int32_t count = 150;
  bool final = false;
  run.QuerySector(data.data(), count, -150, final);
  EXPECT_FALSE(final);
  // The four header bytes of sector i in the buffer: minute, second and frame, then the mode. They
  // follow the 12 sync bytes, hence offsets 12 to 15.
  auto header = [&data](int i) {
    const uint8_t* s = data.data() + size_t(i) * 2352;
    return std::array<int, 4>{s[12], s[13], s[14], s[15]};
  };
  // The address is the sector number plus 150, at 75 frames a second and in BCD. Sector -150 is
  // 00:00:00. Sector -1 gives 149, one second and 74 frames, so the frame byte is 0x74 and not
  // 0x4A.
  EXPECT_EQ(header(0), (std::array<int, 4>{0x00, 0x00, 0x00, 1}));
  EXPECT_EQ(header(149), (std::array<int, 4>{0x00, 0x01, 0x74, 1}));
  // The first data byte behind the header is zero, so the filler was overwritten: the pregap
  // carries addresses but no content.
  EXPECT_EQ(data[16], 0);
}

TEST(WriteStart, LayerBreakOverrideRange) {
  StartedLog log;
  Recorder rec("dvd+r-dl");
  Window w;
  SchedulerPoster poster;
  WriteRun run(w, poster, &rec, PROJECT_KIND_DATA, {}, Fs::IsoJoliet, false);
  ASSERT_TRUE(run.InitWriteEngine(&rec.Drive()));
  run.WriteEngine()->Profile();
  run.WriteEngine()->FreeSpace(false);
  // The factor is widened first, since 4000000 * 2048 = 8192000000 does not fit into 32 bits.
  run.SetRequiredSize(int64_t(4000000) * 2048);
  run.WriteEngine()->BlockCount = 4000000;
  // The lowest value of the accepted range: half of 4000000 is 2000000, and this is one block of
  // 16 sectors more, 125001 * 16.
  run.SetLayerBreakOverride(2000016);
  run.Prepare();
  EXPECT_EQ(run.WriteEngine()->RecommendedLayerBreak, 2000016);
  // Above the upper bound of 3999968. After the refusal the value must be 0: neither the refused
  // number nor the 2000016 of the previous call may remain in the engine.
  run.SetLayerBreakOverride(3999990);
  run.Prepare();
  EXPECT_EQ(run.WriteEngine()->RecommendedLayerBreak, 0);
  // The bounds printed are themselves accepted.
  EXPECT_TRUE(
      log.Contains(QStringLiteral("Can't set layer break to 3999990 (outside the possible range of "
                                  "[2000016..3999968].")))
      << log.All();
}

// One row of the fault table: what the recorder does wrong during an ordinary data run, and how
// the record, the log and the window must describe the outcome.
struct FaultCase {
  const char* name;
  std::vector<vrec::FaultRule> faults;
  uint8_t success;        // in the record
  const char* errorCode;  // in the record
  const char* logLine;    // a line the run logs
  // When true, the completion status is also required to be 2.
  bool failedLook;
  // Left at -1, the number of sends is not checked. The default lets rows for which it does not
  // matter leave it out.
  int sendsOfBlock = -1;  // WRITE(10) commands sent for the block at sector 32
};

TEST(WriteFaults, EachPhaseEndsAsTheRecordSays) {
  // Built with the common helper and then given another action, so the sense code in it is a mere
  // filler. The record then shows "00 00 00", as no sense data came back with the failure.
  vrec::FaultRule transport = Rule(0x2A, "00/00/00", 1, 0, 40);
  transport.action = vrec::FaultAction::Transport;
  vrec::FaultRule removed = Rule(0x2A, "00/00/00", 1, 1, 40);
  removed.action = vrec::FaultAction::RemoveMedium;
  // The write faults sit at sector 40, inside the block that starts at sector 32, which is why
  // sends are counted there. The rows that give up expect 17 of them: the first attempt and 16
  // repeats. A recovered write still has to end as a success with an empty error code, even though
  // the log tells of the recovery.
  const FaultCase cases[] = {
      {"medium error at once",
       {Rule(0x2A, "03/0C/00", 1, 0, 40)},
       0,
       "03 0C 00",
       "Write has failed at the very beginning of the burning process.",
       true},
      {"no answer, retried then given up", {transport}, 0, "00 00 00", "Write error at", true, 17},
      {"medium removed", {removed}, 0, "02 3A 01", "Write error at", true},
      {"recovered write", {Rule(0x2A, "03/0C/07", 1, 3, 40)}, 1, "", "Write error recovery success", false},
      {"long write in progress", {Rule(0x2A, "02/04/08", 1, 2, 40)}, 1, "", "Write completed", false},
      // The drive did not record the block (its next writable address says so): it is
      // written again.
      {"invalid address during recovery",
       {Rule(0x2A, "03/0C/07", 1, 1, 40), Rule(0x2A, "05/21/02", 1, 1, 40)},
       1,
       "",
       "Write error recovery success",
       false,
       3},
      {"recovery that never ends",
       {Rule(0x2A, "03/0C/07", 1, 0, 40)},
       0,
       "03 0C 07",
       "Write error recovery failed at",
       true,
       17},
      {"closing refused", {Rule(0x5B, "05/24/00", 1, 0)}, 0, "05 24 00", "Write failed", true},
  };
  // The log, recorder, window and run are new in each round, so the faults and the disc of one row
  // do not reach the next.
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartedLog log;
    Recorder rec("dvd+r");
    rec.Faults(c.faults);
    const fs::path sample = SampleFolder("fault", 5);
    Window w;
    SchedulerPoster poster;
    WriteRun run(w, poster, &rec, PROJECT_KIND_DATA, sample, Fs::IsoJoliet, false);
    RunToEnd(rec, run, w);
    EXPECT_TRUE(log.Contains(QString::fromLatin1(c.logLine))) << log.All();
    EXPECT_EQ(w.FailedLook(), c.failedLook) << log.All();
    EXPECT_EQ(run.MediaStats().Msr.Success, c.success);
    EXPECT_EQ(run.MediaStats().Msr.ErrorCode, c.errorCode);
    // The record read back from the statistics file, checked next to the values in memory: both
    // must tell the same outcome.
    const std::vector<uint8_t> record = LastStatsRecord();
    // Guards the indexing below, which would run past the end of a missing or short record.
    ASSERT_EQ(record.size(), media_stat_layout::kSize);
    EXPECT_EQ(record[media_stat_layout::kSuccess], c.success);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[media_stat_layout::kErrorCode])).substr(0, 8),
              c.errorCode);
    if (c.failedLook) {
      EXPECT_EQ(CompletionStatus(), 2);
    }
    if (c.sendsOfBlock >= 0) {
      int sends = 0;
      // Bytes 2 to 5 of a WRITE(10) hold the start sector, highest byte first. Sector 32 has 32 in
      // byte 5 and 0 in byte 4, while 288, which is 256 + 32, has 1 in byte 4 and is not counted.
      for (const auto& s : rec.Sent(0x2A)) sends += s.cdb[5] == 32 && s.cdb[4] == 0 ? 1 : 0;
      EXPECT_EQ(sends, c.sendsOfBlock);
    }
  }
}

// A disc that does not read back as written: the fault arrives once the write is
// finalised, before the check reads the disc, on the sector the case picks.
struct VerifyCase {
  const char* name;
  const char* medium;
  uint8_t kind;
  Fs fs;
  // True makes the read fail with a sense code, false lets it succeed with other data. The log
  // must word the two differently, and in this table a failed read alone leaves an error code.
  bool unreadable;
  // A function rather than a number, because the place of a file or descriptor is known only after
  // the run has laid out its image.
  int64_t (*lba)(WriteRun&);
  const char* logLine;  // names the sector (%1) or the file
  const char* errorCode;
  const char* detail = "";  // a further line: where in the file, or the sector
  QStringList args = {};    // empty: Gen_VerifyMedia asks for the check
};

// The second sector of the file, hence the offset 2048 in the expected log lines. The search
// starts at the root and finds the file in its subfolder.
int64_t FileSector(WriteRun& run) {
  return run.Tree().rootdir().FindAnyFileEntry("big6.bin", true)->MediaStartLba() + 1;
}
// The result of the search is dereferenced without a test, so this works just for runs whose
// source has a "data" folder.
TDirEntry& DataFolder(WriteRun& run) { return *run.Tree().rootdir().FindAnyDirEntry("data", true); }

TEST(Verification, ADiscThatReadsBackWrongFailsTheRun) {
  // Made once and shared by the rows that write an image; the other rows build their disc from a
  // folder.
  const fs::path iso = fenwix::test::MakeTempDir("viso") / "v.iso";
  {
    Recorder unused("dvd+r");
    SchedulerPoster poster;
    poster.scheduler = &unused.Scheduler();
    Window w;
    WriteRun make(w, poster, nullptr, PROJECT_KIND_CREATEISO, SampleFolder("viso", 4), Fs::IsoJoliet, false);
    make.SetIsoFile(iso);
    make.Show();
    make.FirstActivation();
    ASSERT_TRUE(fs::is_regular_file(iso));
  }
  // The rows go from file contents through ISO, Joliet and UDF structures to plain images, as the
  // check has to name the damaged part differently for each. Where a sequence or directory spans
  // several sectors, an added 1 or 2 picks one behind its first sector.
  const VerifyCase cases[] = {
      {"other data in a file", "dvd+r", PROJECT_KIND_DATA, Fs::IsoJoliet, false, FileSector,
       "Verification: \"\\data\\big6.bin\": its contents on the disc differ from the source", "",
       "Verification: sector %1 of the disc (the data of \"\\data\\big6.bin\" at offset 2048) differs from what was "
       "written"},
      {"unreadable sector in a file, asked on the command line",
       "cd-r",
       PROJECT_KIND_DATA,
       Fs::IsoJoliet,
       true,
       FileSector,
       "Verification: \"\\data\\big6.bin\": the disc could not be read",
       "03 11 00",
       "Verification: sector %1 of the disc (the data of \"\\data\\big6.bin\" at offset 2048) could not be read",
       {QStringLiteral("VerifyAfterBurn=1")}},
      {"other data in the primary volume descriptor", "dvd+r", PROJECT_KIND_DATA, Fs::IsoJoliet, false,
       [](WriteRun& r) { return int64_t(r.Tree().Volume().Iso.VDLba); },
       "Verification: sector %1 of the disc (the primary volume descriptor) differs from what was written", ""},
      {"unreadable primary volume descriptor on a CD", "cd-r", PROJECT_KIND_DATA, Fs::IsoJoliet, true,
       [](WriteRun& r) { return int64_t(r.Tree().Volume().Iso.VDLba); },
       "Verification: sector %1 of the disc (the primary volume descriptor) could not be read", "03 11 00"},
      {"other data in a path table", "bd-r", PROJECT_KIND_DATA, Fs::IsoJoliet, false,
       [](WriteRun& r) { return int64_t(r.Tree().Volume().Joliet.MPathTableLba); },
       "Verification: sector %1 of the disc (the Joliet type M path table) differs from what was written", ""},
      {"other data in a directory", "dvd+r", PROJECT_KIND_DATA, Fs::IsoJoliet, false,
       [](WriteRun& r) { return int64_t(DataFolder(r).JolietDirectoryRecordTableLba()); },
       "Verification: sector %1 of the disc (the Joliet directory \"\\data\") differs from what was written", ""},
      {"other data in a UDF descriptor", "dvd+r", PROJECT_KIND_DATA, Fs::DvdVideo, false,
       [](WriteRun& r) { return int64_t{r.Tree().Volume().Udf.MVDSLba} + 2; },
       "Verification: sector %1 of the disc (the UDF main volume descriptor sequence) differs from what was written",
       ""},
      {"other data in a UDF directory", "dvd+r", PROJECT_KIND_DATA, Fs::DvdVideo, false,
       [](WriteRun& r) { return int64_t{DataFolder(r).udf_file_entry_sector()} + 1; },
       "Verification: sector %1 of the disc (the UDF directory \"\\data\") differs from what was written", ""},
      {"other data in a UDF 2.50 file entry", "bd-r", PROJECT_KIND_DATA, Fs::Udf250, false,
       [](WriteRun& r) {
         return int64_t(r.Tree().rootdir().FindAnyFileEntry("big6.bin", true)->udf_file_entry_sector());
       },
       "Verification: sector %1 of the disc (the UDF file entry of \"\\data\\big6.bin\") differs from what was "
       "written",
       ""},
      {"other data in an image", "dvd+r", PROJECT_KIND_BURNISO, Fs::IsoJoliet, false,
       [](WriteRun&) { return int64_t(17); }, "Verification: sector 17 of the disc differs from the image", ""},
      {"unreadable sector of an image on a CD", "cd-r", PROJECT_KIND_BURNISO, Fs::IsoJoliet, true,
       [](WriteRun&) { return int64_t(17); }, "Verification: sector 17 of the disc could not be read", "03 11 00"},
  };
  for (const VerifyCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartedLog log;
    Recorder rec(c.medium);
    const bool image = c.kind == PROJECT_KIND_BURNISO;
    Window w;
    SchedulerPoster poster;
    // An image run gets an empty folder and its file right afterwards; the other rows get the
    // sample folder whose "big6.bin" and "data" the sector functions look up.
    WriteRun run(w, poster, &rec, c.kind, image ? fs::path() : SampleFolder("verify", 6), c.fs, false, c.args);
    if (image) run.SetIsoFile(iso);
    // Stays -1 if the check never begins. The expected lines with a sector number would then name
    // sector -1 and not be found.
    int64_t lba = -1;
    // The caption marks the moment between the finished write and the first read of the check. A
    // fault set earlier could disturb the write instead. The lambda refers to local variables, so
    // they have to outlive RunToEnd.
    w.onCaption = [&](const QString& caption) {
      if (caption != QStringLiteral("Verifying the written disc...")) return;
      lba = c.lba(run);
      rec.Faults({c.unreadable ? Rule(0x28, "03/11/00", 1, 0, lba) : OtherDataAt(lba)});
    };
    RunToEnd(rec, run, w);
    // The sector replaces %1 where the line has it; the rows for an image name sector 17 directly
    // and stay as they are.
    for (const char* line : {c.logLine, c.detail})
      EXPECT_TRUE(log.Contains(QString::fromUtf8(line).replace(QStringLiteral("%1"), QString::number(lba))))
          << line << "\n"
          << log.All();
    EXPECT_TRUE(log.Contains(QStringLiteral("Verification failed"))) << log.All();
    // The write itself succeeded: the end says the check failed, not the write.
    EXPECT_TRUE(log.Has(QStringLiteral("The disc was written, but its verification failed"), LK_CRITICAL)) << log.All();
    EXPECT_FALSE(log.Has(QStringLiteral("Write failed"))) << log.All();
    EXPECT_TRUE(w.FailedLook());
    // The record counts the run as failed although the write went through, and its error code is
    // empty when the data merely differed.
    EXPECT_EQ(run.MediaStats().Msr.Success, 0);
    EXPECT_EQ(run.MediaStats().Msr.ErrorCode, c.errorCode);
    const std::vector<uint8_t> record = LastStatsRecord();
    ASSERT_EQ(record.size(), media_stat_layout::kSize);
    EXPECT_EQ(record[media_stat_layout::kSuccess], 0);
    EXPECT_EQ(CompletionStatus(), 2);
  }
}

// The check reads the new session from its own start: a sector of the session before
// it is not read, one of this session's structures is.
TEST(Verification, ASecondSessionIsComparedFromItsStart) {
  // The same two sessions are written in both rounds. The old descriptor is spoilt each time, the
  // new one in the second round only, so the rounds differ in nothing but the fault that the check
  // must see.
  for (const bool intact : {true, false}) {
    SCOPED_TRACE(intact ? "intact" : "its primary volume descriptor reads back wrong");
    StartedLog log;
    Recorder rec("cd-r");
    Window w1, w2;
    SchedulerPoster poster1, poster2;
    WriteRun run1(w1, poster1, &rec, PROJECT_KIND_DATA, SampleFolder("vs1", 1), Fs::IsoJoliet, true);
    RunToEnd(rec, run1, w1);
    ASSERT_EQ(run1.MediaStats().Msr.Success, 1) << log.All();
    rec.Drive().CloseTray(true, 5);
    rec.Drive().Ready(0);
    // Noted from the first run, as the second has its own tree and its own descriptor position.
    const int64_t oldPvd = run1.Tree().Volume().Iso.VDLba;
    WriteRun run2(w2, poster2, &rec, PROJECT_KIND_MULTISESSION, SampleFolder("vs2", 2), Fs::IsoJoliet, false);
    int64_t pvd = -1;
    // Sets the faults when the check starts and empties the command log as well, so that the
    // READ(10) commands counted later do not include reads made while writing.
    w2.onCaption = [&](const QString& caption) {
      if (caption != QStringLiteral("Verifying the written disc...")) return;
      pvd = run2.Tree().Volume().Iso.VDLba;
      std::vector<vrec::FaultRule> faults{OtherDataAt(oldPvd)};
      if (!intact) faults.push_back(OtherDataAt(pvd));
      rec.Faults(faults);
      rec.ClearLog();
    };
    RunToEnd(rec, run2, w2);
    const int64_t start = run2.Tree().NewSessionStartLba();
    // The descriptor lies 16 sectors behind the start of the new session, not at sector 16 of the
    // disc.
    EXPECT_EQ(pvd, start + 16);
    EXPECT_GT(pvd, oldPvd);
    if (intact) {
      // The whole session once, from its start, in reads of 16 sectors (the last may be shorter).
      int64_t next = start;
      // Each read must begin where the previous one ended: from start S the first covers S to S +
      // 15 and the next begins at S + 16. A gap, an overlap or a second pass would break this
      // chain.
      const std::vector<fenwix::test::SentCommand> reads = rec.Sent(0x28);
      for (size_t i = 0; i < reads.size(); ++i) {
        const auto range = vrec::BlockRangeOf(reads[i].cdb);
        ASSERT_TRUE(range);
        EXPECT_EQ(range->first, next);
        // A range includes both its ends, so its length is the difference plus one. The last read
        // is exempt, as the session need not be a multiple of 16 sectors long.
        if (i + 1 < reads.size()) {
          EXPECT_EQ(range->second - range->first + 1, 16);
        }
        next = range->second + 1;
      }
      // The chain ends exactly behind the session, which rules out a check that stops early or
      // reads too far.
      EXPECT_EQ(next, start + run2.Tree().ImageSize());
    }
    // The log covers both runs, so the first session contributes one line in either round and the
    // second adds its own only when it is intact.
    EXPECT_EQ(log.Count(kVerified), intact ? 2 : 1) << log.All();
    EXPECT_EQ(run2.MediaStats().Msr.Success, intact ? 1 : 0) << log.All();
    EXPECT_EQ(log.Contains(QStringLiteral("Verification: sector %1 of the disc (the primary volume descriptor) "
                                          "differs from what was written")
                               .arg(pvd)),
              !intact)
        << log.All();
  }
}

// Stopping the check is not a failure of the disc: the write was already complete, so the run
// still counts as successful, although nothing may claim that the disc was verified.
TEST(Verification, CancelOrCloseStopsTheCheckAndKeepsTheWrite) {
  for (const bool byClose : {false, true}) {
    SCOPED_TRACE(byClose ? "window closed" : "Cancel clicked");
    StartedLog log;
    Recorder rec("dvd+r");
    Window w;
    SchedulerPoster poster;
    WriteRun run(w, poster, &rec, PROJECT_KIND_DATA, SampleFolder("vcancel", 8), Fs::IsoJoliet, false);
    bool verifying = false;
    // Follows the caption both ways, so progress reported in other phases, such as the write, does
    // not trigger the cancel.
    w.onCaption = [&](const QString& caption) {
      verifying = caption == QStringLiteral("Verifying the written disc...");
    };
    w.onProgress = [&](int64_t position) {
      // Waits until the check has moved past position 0, so that it is stopped in the middle and
      // not before it began. The test for a cancel keeps later progress reports from repeating the
      // click or the close.
      if (!verifying || position == 0 || run.Cancelled()) return;
      if (byClose) {
        // A close during the check acts as a request to stop. The window must still be open right
        // after it and may close once the check has ended, which is tested after the run.
        w.CloseWindow();
        EXPECT_FALSE(w.Closed()) << "the window waits for the check to stop";
      } else {
        run.CancelClick();
      }
    };
    RunToEnd(rec, run, w);
    EXPECT_TRUE(w.Closed());
    EXPECT_TRUE(log.Contains(QStringLiteral("Verification cancelled"))) << log.All();
    EXPECT_FALSE(log.Contains(kVerified));
    // Unlike after a failed check, the record keeps the success of the write, in memory and in the
    // file, and the completion status is 0.
    EXPECT_EQ(run.MediaStats().Msr.Success, 1);
    EXPECT_EQ(LastStatsRecord().at(media_stat_layout::kSuccess), 1);
    EXPECT_EQ(CompletionStatus(), 0);
  }
}

}  // namespace
