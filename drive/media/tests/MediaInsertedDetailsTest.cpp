// The evaluation of the inserted disc against a virtual recorder: kinds, states and
// project kinds, the early statuses, written discs and the previous-session import.
#include <gtest/gtest.h>

#include <QProcess>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "drive/media/MediaInsertedDetails.h"
#include "drive/mmc/DiscInformation.h"
#include "drive/scsi/AbstractDevice.h"
#include "drive/write/WriteEngine.h"
#include "drive/write/tests/WriteTestSupport.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/streams/QelFileStream.h"
#include "foundation/streams/QelIStream.h"
#include "image/tree/ImageTree.h"
#include "platform/ipc/NamedMutex.h"
#include "platform/vrec/Media.h"
#include "platform/vrec/VirtualDrive.h"
#include "tests/support/TestEnvironment.h"

namespace {

using fenwix::test::Recorder;

const QString kBreak = QStringLiteral("\n");
// Builds the two-line form of a refusal: "Not ready:", a break, then the reason indented by five
// spaces. The spacing is part of the text compared.
QString NotReady(const char* reason) { return "Not ready:" + kBreak + "     " + reason; }

// An evaluation whose previous session is read from an image file instead of the drive.
class ImageBackedDetails : public TMediaInsertedDetails {
 public:
  using TMediaInsertedDetails::TMediaInsertedDetails;
  // Has to be set before Populate when the disc holds a session that would be imported, since the
  // stream is opened during that call.
  QString image;
  // Counts the requests for a stream, also those where the file could not be opened, so 0 means
  // that no import was tried.
  int streams = 0;

 protected:
  std::shared_ptr<IStream> CreateMediaStream() override {
    ++streams;
    auto file = TQelFileStream::Create_to_read(image);
    if (!file->Opened()) return nullptr;
    return TQelIStream::Create(std::move(file));
  }
};

// The order of the members matters: details takes the drive, the tree and the settings by pointer
// or reference, so it is built last and destroyed first.
struct Evaluated {
  explicit Evaluated(const std::string& medium) : rec(medium) {}
  Recorder rec;
  TImageTree tree;
  TFenwixSettings settings{QStringLiteral("\\Software\\Qel\\Fenwix\\5.0")};
  ImageBackedDetails details{&rec.Drive(), tree, &settings};
};

// Writes the sectors as one session from the disc's next writable address and closes it.
void WriteSession(Recorder& rec, const std::vector<uint8_t>& data, bool multisession) {
  TWriteEngine e(&rec.Drive());
  e.UserFloatSpeed = 4;
  e.Profile();
  e.FreeSpace(false);
  // Whole sectors of 2048 bytes: 614400 bytes give 300. A partial last sector would be dropped
  // from the count, so callers pass full sectors.
  e.BlockCount = int32_t(data.size() / 2048);
  // True leaves the disc open for another session, false closes it for good. The tests of closed
  // discs and those of appendable discs differ in this flag.
  e.Multisession = multisession;
  ASSERT_TRUE(e.InitDataWrite());
  ASSERT_TRUE(rec.Write(e.FirstSectorIndex, data)) << rec.Drive().GetSenseDetails();
  // Finalize returning true does not mean the disc is closed; the outcome comes through
  // OnFinalizeDone. The callback writes to these locals, so the function has to wait for it before
  // it returns.
  bool done = false, success = false;
  e.OnFinalizeDone = [&](void*, bool ok) {
    done = true;
    success = ok;
  };
  ASSERT_TRUE(e.Finalize());
  rec.Scheduler().WaitUntil([&] { return done; });
  ASSERT_TRUE(success);
}

// A small ISO 9660/Joliet image of one file, padded to 300 sectors.
std::string MakeIso() {
  const auto dir = fenwix::test::MakeTempDir("iso");
  fenwix::test::WriteFile(dir / "src" / "hello.txt", "previous session\n");
  std::string iso = (dir / "one.iso").string();
  QProcess p;
  p.start("genisoimage", {"-quiet", "-J", "-R", "-V", "PREV", "-o", QString::fromStdString(iso),
                          QString::fromStdString((dir / "src").string())});
  EXPECT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  std::string bytes = fenwix::test::ReadFile(iso);
  // Gives a fixed 614400 bytes whatever the program produced. OpenSessionWithDataIsImported relies
  // on these 300 sectors for the addresses it expects, and a larger image would be cut.
  bytes.resize(std::size_t{300} * 2048, '\0');
  fenwix::test::WriteFile(iso, bytes);
  return iso;
}

// A refusal is written on one line in text, as "Not ready: reason"; the test turns it into the
// two-line form. discKind is the name of the row the disc is matched to, which does not depend on
// the project.
struct BlankCase {
  const char* medium;
  int kind;
  int32_t status;
  bool suitable;
  const char* text;
  const char* discKind;
};

class BlankDisc : public ::testing::TestWithParam<BlankCase> {};

TEST_P(BlankDisc, IsJudgedForTheProject) {
  const BlankCase c = GetParam();
  Evaluated ev(c.medium);
  EXPECT_EQ(ev.details.MediaID(), "---");
  // Populate also returns true for a disc that does not suit: judging it worked. The verdict is in
  // ReadyStatusID and Suitable.
  ASSERT_TRUE(ev.details.Populate(c.kind));
  EXPECT_EQ(ev.details.ReadyStatusID(), c.status);
  EXPECT_EQ(ev.details.Suitable(), c.suitable);
  const QString text = QString::fromUtf8(c.text);
  // 11 is the length of "Not ready: " with its space. "Not ready: disc is incompatible with
  // project" leaves "disc is incompatible with project", which NotReady puts back on its own line.
  EXPECT_EQ(ev.details.ReadyStatusAsString(), text.startsWith("Not ready:") ? NotReady(c.text + 11) : text);
  EXPECT_STREQ(ev.details.DiscInformation().Name, c.discKind);
  EXPECT_EQ(ev.details.MultisessionStatus(), Ms_None);
  EXPECT_EQ(ev.details.SessionCount(), 0);
  if (c.suitable) {
    EXPECT_GT(ev.details.FreeSize(), 0);
    EXPECT_FALSE(ev.details.Speeds().isEmpty());
    EXPECT_GE(TMediaInsertedDetails::FindSpeedIndex(ev.details.Speeds(), 4), 0);
  }
}

// The status keeps the disc's family while the project decides the rest: a DVD+R is RSI_DVD_READY
// for kind 0 and RSI_DVD_NOT_READY for kind 1. Cases are named by index because gtest allows no
// "+" or "-" in test names; a row inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Media, BlankDisc,
    ::testing::Values(
        BlankCase{"dvd+r", 0, RSI_DVD_READY, true, "Ready to burn", "DVD+R SL (DVD-5)"},
        BlankCase{"dvd+r", 1, RSI_DVD_NOT_READY, false, "Not ready: disc is incompatible with project",
                  "DVD+R SL (DVD-5)"},
        BlankCase{"dvd-r", 2, RSI_DVD_READY, true, "Ready to burn", "DVD-R SL (DVD-5)"},
        BlankCase{"cd-r", 1, RSI_CD_READY, true, "Ready to burn", "CD-R 80"},
        BlankCase{"cd-rw", 0, RSI_CD_READY, true, "Ready (but need erasing)", "CD-RW"},
        BlankCase{"bd-r", 3, RSI_OTHER_READY, true, "Ready to burn", "BD-25"},
        BlankCase{"bd-r", 2, RSI_OTHER_NOT_READY, false, "Not ready: disc is incompatible with project", "BD-25"},
        BlankCase{"dvd+rw", 7, RSI_DVD_NOT_READY, false, "Not ready: disc is incompatible with project", "DVD+RW"},
        // No kind above 103 exists.
        BlankCase{"dvd+r", 104, RSI_DVD_NOT_READY, false, "Not ready: disc is incompatible with project",
                  "DVD+R SL (DVD-5)"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The sense is written as key, additional code and qualifier in hexadecimal, so "02/3A/02" is key
// 02, code 3A, qualifier 02.
struct EarlyCase {
  const char* sense;  // TEST UNIT READY's answer
  int32_t status;
  QString text;
};

class EarlyStatus : public ::testing::TestWithParam<EarlyCase> {};

TEST_P(EarlyStatus, EndsTheEvaluationBeforeTheDisc) {
  Evaluated ev("dvd+r");
  ev.rec.Faults({fenwix::test::SenseFault(0x00, GetParam().sense, 1, 0)});
  // Setting up the recorder may already have sent commands. With the log cleared here, the check
  // on 0x51 (READ DISC INFORMATION) covers Populate alone.
  ev.rec.ClearLog();
  ASSERT_TRUE(ev.details.Populate(0));
  EXPECT_EQ(ev.details.ReadyStatusID(), GetParam().status);
  EXPECT_EQ(ev.details.ReadyStatusAsString(), GetParam().text);
  EXPECT_FALSE(ev.details.Suitable());
  EXPECT_TRUE(ev.rec.Sent(0x51).empty()) << "the disc information was not asked for";
}

// The qualifier decides within code 3A: 02 is an open tray, 00 no disc, 01 no writable disc. A
// unit attention (06/28/00) is treated like a drive that is becoming ready, so the user is asked
// to wait and sees no error.
INSTANTIATE_TEST_SUITE_P(
    Senses, EarlyStatus,
    ::testing::Values(EarlyCase{"02/3A/02", RSI_TRAY_OPEN, NotReady("tray opened.")},
                      EarlyCase{"02/3A/00", RSI_NO_DISC, NotReady("no disc found in selected device.")},
                      EarlyCase{"02/3A/01", RSI_NO_WRITABLE_DISC, NotReady("no writable disc in selected device.")},
                      EarlyCase{"02/30/00", RSI_NO_WRITABLE_DISC, NotReady("no writable disc in selected device.")},
                      EarlyCase{"02/04/01", RSI_PARSING, "Please, wait while the disc is being parsed..."},
                      EarlyCase{"06/28/00", RSI_PARSING, "Please, wait while the disc is being parsed..."}));

TEST(MediaInsertedDetails, TrayOpenedByTheUser) {
  Evaluated ev("cd-r");
  // The tray is opened through the recorder's folder and not by a command of this drive object, so
  // Populate has to find it out from the drive.
  fenwix::platform::vrec::EjectTray(ev.rec.Folder());
  ASSERT_TRUE(ev.details.Populate(0));
  EXPECT_EQ(ev.details.ReadyStatusID(), RSI_TRAY_OPEN);
  EXPECT_EQ(ev.details.ReadyStatus(), READYSTATUS_TRAYOPEN);
}

TEST(MediaInsertedDetails, DriveHeldByAnotherProgram) {
  Evaluated ev("dvd+r");
  // Another thread stands for the other program: this one's own claims do not count.
  std::mutex lock;
  std::condition_variable changed;
  bool held = false, done = false;
  // The mutex is taken and released on the same thread, and held is set once it has been claimed.
  // The main thread waits for held, so the evaluation cannot run before the claim.
  std::thread holder([&] {
    auto mutex = fenwix::platform::NamedMutex::Create(QString::fromStdString(ev.rec.Drive().MutexName()));
    mutex->Wait(0);
    std::unique_lock guard(lock);
    held = true;
    changed.notify_all();
    changed.wait(guard, [&] { return done; });
    mutex->Release();
  });
  {
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return held; });
  }
  // The result is checked only after the join. An ASSERT that returned before it would destroy a
  // joinable std::thread, which ends the whole program.
  ev.details.Populate(0);
  {
    // The guard is confined to this block: the other thread needs the lock to wake from its wait,
    // so holding it up to join would block both.
    std::lock_guard guard(lock);
    done = true;
  }
  changed.notify_all();
  holder.join();
  EXPECT_EQ(ev.details.ReadyStatusID(), RSI_USED_ELSEWHERE);
  EXPECT_EQ(ev.details.ReadyStatusAsString(), "Selected drive is currently used by another application.");
}

TEST(MediaInsertedDetails, UnreadableDiscInformation) {
  Evaluated ev("dvd+r");
  // Here the drive reports ready and the disc information itself fails. Unlike the early statuses,
  // Populate returns false, yet it still leaves a status that can be shown.
  ev.rec.Faults({fenwix::test::SenseFault(0x51, "03/11/00", 1, 0)});
  EXPECT_FALSE(ev.details.Populate(0));
  EXPECT_EQ(ev.details.ReadyStatusID(), RSI_NO_WRITABLE_DISC);
  EXPECT_EQ(ev.details.ReadyStatusAsString(), NotReady("no writable disc in selected device."));
  EXPECT_FALSE(ev.details.Suitable());
}

TEST(MediaInsertedDetails, ClosedRewritableNeedsErasing) {
  Evaluated ev("cd-rw");
  WriteSession(ev.rec, fenwix::test::Sectors(300, 1), false);
  ASSERT_TRUE(ev.details.Populate(0));
  EXPECT_EQ(ev.details.ReadyStatusID(), RSI_CD_READY);
  EXPECT_EQ(ev.details.ReadyStatusAsString(), "Ready (but need erasing)");
  EXPECT_TRUE(ev.details.Suitable());
  EXPECT_GT(ev.details.FreeSize(), 0);
  // Erasing gives back the whole disc, so the 300 sectors written do not reduce the free size.
  // Nothing on the disc would be kept, and so no stream is asked for.
  EXPECT_EQ(ev.details.FreeSize(), ev.details.BlankSize());
  EXPECT_EQ(ev.details.MultisessionStatus(), Ms_SkipPreviousSession);
  EXPECT_EQ(ev.details.streams, 0);
}

TEST(MediaInsertedDetails, ClosedWriteOnceIsNotWritable) {
  Evaluated ev("dvd+r");
  // The same session as on the CD-RW above, but this disc cannot be erased: closing it leaves no
  // free space and makes it unusable for writing.
  WriteSession(ev.rec, fenwix::test::Sectors(300, 1), false);
  ASSERT_TRUE(ev.details.Populate(0));
  EXPECT_EQ(ev.details.ReadyStatusID(), RSI_DVD_NOT_READY);
  EXPECT_EQ(ev.details.ReadyStatusAsString(), NotReady("disc is not writable or finalized"));
  EXPECT_EQ(ev.details.FreeSize(), 0);
  // Not ready: the multisession choice starts over.
  EXPECT_EQ(ev.details.MultisessionStatus(), Ms_None);
}

// Two sessions written that hold no file system: the import fails, so the disc is
// written as if it had no earlier session.
TEST(MediaInsertedDetails, AppendableDiscCountsItsSessions) {
  Recorder rec("cd-r");
  WriteSession(rec, fenwix::test::Sectors(300, 1), true);
  WriteSession(rec, fenwix::test::Sectors(300, 2), true);
  TImageTree tree;
  TMediaInsertedDetails details(&rec.Drive(), tree, nullptr);
  // MultisessionStatus is kept from one Populate to the next and steers it. The first call tries
  // the import, fails and leaves Ms_SkipPreviousSession; the second starts from that value and
  // gives another verdict on the same unchanged disc.
  ASSERT_TRUE(details.Populate(0));
  EXPECT_EQ(details.ReadyStatusAsString(), "Incomplete disc : 2 sessions");
  EXPECT_EQ(details.SessionCount(), 2);
  EXPECT_EQ(details.ReadyStatusID(), RSI_CD_READY);
  EXPECT_TRUE(details.Suitable());
  EXPECT_GT(details.FreeSize(), 0);
  // Below the blank size because the two sessions use up space, and above zero because the disc
  // was left open.
  EXPECT_LT(details.FreeSize(), details.BlankSize());
  EXPECT_EQ(details.MultisessionStatus(), Ms_SkipPreviousSession);

  // Told to skip, the next evaluation refuses the disc and forgets the choice.
  ASSERT_TRUE(details.Populate(0));
  EXPECT_EQ(details.ReadyStatusAsString(), "Multisession disc status ignored, disc unusable in current project mode");
  EXPECT_FALSE(details.Suitable());
  EXPECT_EQ(details.FreeSize(), 0);
  EXPECT_EQ(details.ReadyStatusID(), RSI_CD_NOT_READY);
  EXPECT_EQ(details.MultisessionStatus(), Ms_None);
}

// streams is the number of times a stream on the previous session is expected to be asked for: 1
// when an import is tried, 0 when the project rules it out.
struct ImportCase {
  const char* medium;
  int kind;
  TMultisessionDiscStatus status;
  int streams;
};

class PreviousSession : public ::testing::TestWithParam<ImportCase> {};

// The image is used twice: written to the disc, it gives the session that is counted; opened
// through ImageBackedDetails, it gives the files. What reaches the tree therefore does not depend
// on reading the disc back.
TEST_P(PreviousSession, IsImportedIntoTheTree) {
  const ImportCase c = GetParam();
  Evaluated ev(c.medium);
  ev.details.image = QString::fromStdString(MakeIso());
  WriteSession(
      ev.rec,
      [&] {
        const std::string bytes = fenwix::test::ReadFile(ev.details.image.toStdString());
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
      }(),
      true);
  ASSERT_TRUE(ev.details.Populate(c.kind));
  EXPECT_EQ(ev.details.ReadyStatusAsString(), "Incomplete disc : 1 sessions");
  EXPECT_EQ(ev.details.MultisessionStatus(), c.status);
  EXPECT_EQ(ev.details.streams, c.streams);
  // Holds for Ms_AskForImport as well: on a CD-RW the files are already in the tree when the
  // status says that the user is to be asked.
  if (c.streams > 0) {
    EXPECT_TRUE(ev.tree.HasPrecedentSession());
    EXPECT_NE(ev.tree.FindMediaFile("hello.txt"), nullptr);
  }
}

// Kind 4 still reports "Incomplete disc : 1 sessions" but opens no stream and stays at Ms_None:
// counting the sessions does not depend on the project, importing them does.
INSTANTIATE_TEST_SUITE_P(Media, PreviousSession,
                         ::testing::Values(ImportCase{"cd-r", 0, Ms_ImportPreviousSessions, 1},
                                           ImportCase{"cd-r", 7, Ms_ImportPreviousSessions, 1},
                                           ImportCase{"cd-rw", 0, Ms_AskForImport, 1},
                                           // A ready DVD or BD keeps the outcome as a CD does.
                                           ImportCase{"dvd+r", 0, Ms_ImportPreviousSessions, 1},
                                           ImportCase{"bd-r", 0, Ms_ImportPreviousSessions, 1},
                                           // Only data and multisession projects import.
                                           ImportCase{"cd-r", 4, Ms_None, 0}));

// Every medium the recorder offers, blank, in a data project: the row it is named by,
// the free space it offers (sectors) and whether it suits. The rows and sizes are the
// discs' own (the kinds' capacities in the recorder); an unformatted DVD+RW or BD-RE
// is offered at its formatted size for erasing.
TEST(MediaInsertedDetails, EveryRecorderMediumHasItsRow) {
  // Sizes are in sectors and FreeSize is in bytes, hence the factor in the check: 359849 sectors
  // are 736970752 bytes.
  const struct {
    const char* medium;
    const char* row;
    int64_t free;
    bool suitable;
  } table[] = {
      {"cd-r", "CD-R 80", 359849, true},
      {"cd-r-74", "CD-R 74", 336075, true},
      {"cd-rw", "CD-RW", 359849, true},
      {"cd-rw-74", "CD-RW 74", 333750, true},
      {"cd-rw-us", "CD-RW", 359849, true},
      {"cd-rw-us-74", "CD-RW 74", 333750, true},
      {"cd-rw-us+", "CD-RW", 359849, true},
      {"dvd-r", "DVD-R SL (DVD-5)", 2297888, true},
      {"dvd-r-8cm", "Mini DVD SL", 713952, true},
      {"dvd-rw", "DVD-RW", 2297888, true},
      {"dvd+r", "DVD+R SL (DVD-5)", 2295104, true},
      {"dvd+r-8cm", "Mini DVD SL", 712880, true},
      {"dvd+r-dl", "DVD+R DL (DVD-9)", 4173824, true},
      {"dvd-r-dl", "DVD-R DL (DVD-9)", 4171712, true},
      {"dvd+rw", "DVD+RW", 2295104, true},
      {"dvd-ram", "DVD-RAM", 2236704, true},
      {"bd-r", "BD-25", 12219392, true},
      {"bd-r-xl", "BD-100", 48878592, true},
      {"bd-r-ql", "BD-128", 62500864, true},
      {"bd-re", "BD-25", 11826176, true},
  };
  std::vector<std::string> covered;
  for (const auto& c : table) {
    SCOPED_TRACE(c.medium);
    covered.push_back(c.medium);
    Recorder rec(c.medium);
    TImageTree tree;
    TMediaInsertedDetails details(&rec.Drive(), tree, nullptr);
    ASSERT_TRUE(details.Populate(0));
    EXPECT_STREQ(details.DiscInformation().Name, c.row);
    EXPECT_EQ(details.FreeSize(), c.free * 2048) << details.ReadyStatusAsString().toStdString();
    EXPECT_EQ(details.Suitable(), c.suitable) << details.ReadyStatusAsString().toStdString();
  }
  // Compares the order too. A medium added to the recorder fails here until it has a row at the
  // same place in the table.
  EXPECT_EQ(covered, fenwix::platform::vrec::MediumNames());
}

// A session another writer left open, its ISO image written with raw commands and
// nothing closed: it is counted, its files are imported from its first track, and the
// free space is what its close will leave behind them (300 sectors, then the DVD+R
// session closure or the first DVD-R border zone, on an ECC block; BD-R sessions
// follow each other).
TEST(MediaInsertedDetails, OpenSessionWithDataIsImported) {
  // The 300 sectors fill 19 blocks of 16, so 304 on a DVD. DVD+R continues 2048 sectors later, at
  // 2352, and DVD-R 28672 later, at 28976. BD-R uses blocks of 32 sectors, and 300 rounds up to
  // 320 with nothing added.
  for (const auto& [medium, nextStart] :
       {std::pair{"dvd+r", 2352}, std::pair{"dvd-r", 28976}, std::pair{"bd-r", 320}}) {
    SCOPED_TRACE(medium);
    Recorder rec(medium);
    const std::string bytes = fenwix::test::ReadFile(MakeIso());
    // Written directly to the recorder from sector 0, without the write engine and without
    // Finalize, so the session stays open. It still counts as one session below.
    ASSERT_TRUE(rec.Write(0, std::vector<uint8_t>(bytes.begin(), bytes.end()))) << rec.Drive().GetSenseDetails();
    TImageTree tree;
    TMediaInsertedDetails details(&rec.Drive(), tree, nullptr);
    ASSERT_TRUE(details.Populate(0));
    EXPECT_TRUE(details.Suitable());
    EXPECT_EQ(details.ReadyStatusAsString(), "Incomplete disc : 1 sessions");
    EXPECT_EQ(details.MultisessionStatus(), Ms_ImportPreviousSessions);
    EXPECT_NE(tree.FindMediaFile("hello.txt"), nullptr);
    EXPECT_EQ(details.FreeSize(), (rec.State().capacity - nextStart) * 2048);
  }
}

// The previous session read back from the disc itself, through the drive's stream.
TEST(MediaInsertedDetails, PreviousSessionReadFromTheDisc) {
  Recorder rec("cd-r");
  const std::string bytes = fenwix::test::ReadFile(MakeIso());
  WriteSession(rec, std::vector<uint8_t>(bytes.begin(), bytes.end()), true);
  TImageTree tree;
  // The plain class and not ImageBackedDetails, so CreateMediaStream is the real one and the files
  // found have been read through the drive.
  TMediaInsertedDetails details(&rec.Drive(), tree, nullptr);
  ASSERT_TRUE(details.Populate(0));
  EXPECT_EQ(details.MultisessionStatus(), Ms_ImportPreviousSessions);
  EXPECT_TRUE(tree.HasPrecedentSession());
  EXPECT_NE(tree.FindMediaFile("hello.txt"), nullptr);
}

TEST(MediaInsertedDetails, UnreadablePreviousSessionIsSkipped) {
  Evaluated ev("cd-r");
  WriteSession(ev.rec, fenwix::test::Sectors(300, 5), true);  // no file system on the disc
  // The file opens, so a stream is created and counted, but its 300 sectors of one repeated byte
  // hold no file system. The failure thus comes from the import and not from opening the file.
  std::string junk(std::size_t{300} * 2048, '\x5A');
  const std::string path = (fenwix::test::MakeTempDir("junk") / "junk.iso").string();
  fenwix::test::WriteFile(path, junk);
  ev.details.image = QString::fromStdString(path);
  ASSERT_TRUE(ev.details.Populate(0));
  EXPECT_EQ(ev.details.streams, 1);
  EXPECT_EQ(ev.details.MultisessionStatus(), Ms_SkipPreviousSession);
  // A failed import does not cost the user the disc: it stays writable, and the earlier session is
  // left out of the tree.
  EXPECT_TRUE(ev.details.Suitable());
  EXPECT_FALSE(ev.tree.HasPrecedentSession());
}

TEST(MediaInsertedDetails, DefaultSpeedAndTheSettings) {
  Evaluated ev("dvd+r");
  // Both families get a different speed so that the check shows which was read: a DVD+R has to
  // give 8, not 24.
  ev.settings.SetWd_TargetDvdFloatingSpeed(8);
  ev.settings.SetWd_TargetCdFloatingSpeed(24);
  ASSERT_TRUE(ev.details.Populate(0));
  EXPECT_EQ(ev.details.DefaultSpeed(), 8);  // taken from the family's setting
  ev.settings.SetWd_TargetDvdFloatingSpeed(2);
  ASSERT_TRUE(ev.details.Populate(0));
  EXPECT_EQ(ev.details.DefaultSpeed(), 8) << "a chosen speed stays";
  EXPECT_EQ(ev.settings.Wd_TargetDvdFloatingSpeed(), 2) << "the fill does not write back";

  // Setting the speed by hand does write back, and to the disc's own family alone: the DVD setting
  // goes from 2 to 4 while the CD setting stays at 24.
  ev.details.SetDefaultSpeed(4);
  EXPECT_EQ(ev.settings.Wd_TargetDvdFloatingSpeed(), 4);
  EXPECT_EQ(ev.settings.Wd_TargetCdFloatingSpeed(), 24);
}

TEST(MediaInsertedDetails, HintsForTheDialogs) {
  Evaluated ev("dvd+r");
  ASSERT_TRUE(ev.details.Populate(0));
  // Filled beforehand to show that StatusHint replaces both texts and does not append to them.
  QString header = "old", description = "old";
  ASSERT_TRUE(ev.details.StatusHint(header, description, false));
  EXPECT_EQ(header, kBreak + kBreak + kBreak + "Writable DVD: ready to burn");
  EXPECT_TRUE(description.startsWith("* Media ID : ")) << description.toStdString();
  EXPECT_FALSE(description.endsWith(" ")) << "the identifier or ---";

  // Kind 1 refuses the DVD+R, so the same disc now gives the reason, the remedy and a list of
  // discs that would do.
  ASSERT_TRUE(ev.details.Populate(1));
  header.clear();
  ASSERT_TRUE(ev.details.StatusHint(header, description, true));
  EXPECT_EQ(header, kBreak + NotReady("disc is incompatible with project") + kBreak + kBreak +
                        "How to solve:" + kBreak + "     insert a suitable disc");
  // The multisession line leads the list of discs that would do.
  EXPECT_EQ(description, kBreak + "Multisession feature can't be used with inserted disc" + kBreak + kBreak +
                             "*Compatible discs for this project: " + kBreak +
                             "CD-RW, CD-R 74, CD-R 80, CD-R 90, CD-R 99, CD-RW 74");

  TImageTree tree;
  // Creating an image needs no drive, so the device is null. Kind 5 has to end the evaluation
  // before anything is asked of it, and StatusChanged has to cope with the null as well.
  TMediaInsertedDetails iso(nullptr, tree, nullptr);
  ASSERT_TRUE(iso.Populate(5));
  EXPECT_EQ(iso.ReadyStatusID(), RSI_ISO_OUTPUT);
  EXPECT_TRUE(iso.Suitable());
  EXPECT_STREQ(iso.DiscInformation().Name, "ISO");
  ASSERT_TRUE(iso.StatusHint(header, description, false));
  EXPECT_EQ(header, kBreak + kBreak + kBreak + "ISO image creation mode." + kBreak);
  // description still held the disc list from the call above, so an empty string shows that it was
  // cleared.
  EXPECT_TRUE(description.isEmpty());
  EXPECT_FALSE(iso.StatusChanged());
}

TEST(MediaInsertedDetails, StatusChangedFollowsTheDrive) {
  Evaluated ev("dvd+r");
  ASSERT_TRUE(ev.details.Populate(0));
  EXPECT_FALSE(ev.details.StatusChanged());
  // No Populate follows: StatusChanged compares the drive's present state with the one last
  // evaluated, which is how a caller learns that a new evaluation is due.
  fenwix::platform::vrec::EjectTray(ev.rec.Folder());
  EXPECT_TRUE(ev.details.StatusChanged());
}

// An evaluation waits for Publish before readers see it.
TEST(MediaInsertedDetails, ResultIsSeenOnlyWhenPublished) {
  Evaluated ev("dvd+r");
  // Evaluate does the work but readers still get the initial values: RSI_NO_DISC, "---" and a null
  // DiscInformations. Publish makes the new ones visible. The other tests call Populate, after
  // which the result can be read at once.
  ASSERT_TRUE(ev.details.Evaluate(0));
  EXPECT_EQ(ev.details.ReadyStatusID(), RSI_NO_DISC);
  EXPECT_EQ(ev.details.MediaID(), "---");
  EXPECT_EQ(ev.details.DiscInformations(), nullptr);
  ev.details.Publish();
  EXPECT_EQ(ev.details.ReadyStatusID(), RSI_DVD_READY);
  // An ASSERT, because the next line follows the pointer, which is null until a result has been
  // published.
  ASSERT_NE(ev.details.DiscInformations(), nullptr);
  EXPECT_TRUE(ev.details.DiscInformations()->DiscEmpty());
}

}  // namespace
