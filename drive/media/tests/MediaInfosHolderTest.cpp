// The writer list over virtual recorders: the background scan and the lines it gives to
// show, drives that come and go, selection, and the transport a machine-wide setting
// forces. No widgets: the lines are what a writer box would show.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include "drive/media/MediaInfosHolder.h"
#include "drive/media/MediaInfosTransport.h"
#include "drive/media/MediaProject.h"
#include "foundation/log/Log.h"
#include "platform/drives/DriveLetterTable.h"
#include "platform/registry/Registry.h"
#include "tests/support/PumpEvents.h"
#include "tests/support/RegisteredRecorder.h"
#include "tests/support/TestEnvironment.h"

namespace {

using fenwix::platform::Registry;
using fenwix::test::kVirtualDrivesKey;
using fenwix::test::PumpUntil;
using Recorder = fenwix::test::RegisteredRecorder;

// SetUp deletes this key under HKEY_LOCAL_MACHINE before a test, and ForcedTransport fills it. A
// mode value left here would steer the transport of the next holder made.
const QString kMachineKey = "\\Software\\Qel\\Fenwix\\5.0";

// Polls quickly for device changes and counts attempts at the ASPI layer.
class TestTransport : public TMediaInfosTransport {
 public:
  // The handler goes while this class's overrides are still in place. Once the base destructor
  // runs, virtual calls no longer reach DeviceChangePollMs or LoadAspiLibrary here.
  ~TestTransport() override { RemoveDeviceChangeHandler(); }
  int aspiTries = 0;

 protected:
  int DeviceChangePollMs() const override { return 20; }
  // ASPI is reported as unavailable, so forcing it is bound to fail. The count is what tells a
  // failed attempt from no attempt in ForcedTransport.
  bool LoadAspiLibrary() override {
    ++aspiTries;
    return false;
  }
};

// The holder gets a pointer to this at construction and asks it again later, so a test can change
// kind or writer between two calls and see the effect without a new holder. A writer of 0 names no
// drive.
struct Project : IMediaProject {
  int kind = 0;
  char writer = 0;
  int ProjectMode() const override { return kind; }
  char DefaultWriter() const override { return writer; }
};

QStringList Items(const TWriterList& list) {
  QStringList items;
  for (const TWriterListLine& line : list.Lines) items << line.Text;
  return items;
}

// The callbacks set by MakeHolder write into the fixture's members. The holder is a local of the
// test body, so it is gone before those members are.
class WriterList : public ::testing::Test {
 protected:
  // The holder's queued calls need an event loop, and nothing more.
  static void SetUpTestSuite() { app = std::make_unique<QCoreApplication>(argc, argv); }
  static void TearDownTestSuite() { app.reset(); }

  // Runs before a test body creates its recorders, so the list starts with no virtual drive and no
  // forced transport from an earlier test.
  void SetUp() override {
    Registry(fenwix::platform::HKEY_CURRENT_USER).DeleteKey(kVirtualDrivesKey);
    Registry(fenwix::platform::HKEY_LOCAL_MACHINE).DeleteKey(kMachineKey);
  }

  // The raw pointer is taken before the transport is moved into the holder, so aspi can be used
  // only while that holder lives. The callbacks are set after construction: whatever the
  // constructor does is not seen by them.
  std::unique_ptr<TMediaInfosHolder> MakeHolder() {
    auto transport = std::make_unique<TestTransport>();
    aspi = transport.get();
    auto holder = std::make_unique<TMediaInfosHolder>(&project, nullptr, std::move(transport));
    holder->OnWriterList = [this](const TWriterList& list) { shown = list; };
    holder->OnDeviceParsingDone = [this](TMediaInfosHolder*) {
      ++done;
      // Sticky: one call from another thread leaves the flag false for the rest of the test.
      onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
    };
    return holder;
  }
  // Scans and waits for the end.
  void Scan(TMediaInfosHolder& holder, char defaultDrive = 0, bool addIso = false) {
    // The count is read before the scan starts, so the wait is for this scan's end and not an
    // earlier one. A failed ASSERT here leaves Scan but not the test that called it.
    const int before = done;
    holder.FillWriterList(true, defaultDrive, addIso);
    ASSERT_TRUE(PumpUntil([&] { return done > before; }));
    EXPECT_EQ(done, before + 1);
    EXPECT_FALSE(holder.DeviceParsing());
  }

  // QCoreApplication keeps a reference to argc and uses argv for its whole life, so both are
  // static and outlive app, which TearDownTestSuite resets.
  static inline int argc = 1;
  static inline char name[] = "holder-test";
  static inline char* argv[] = {name, nullptr};
  static inline std::unique_ptr<QCoreApplication> app;

  Project project;
  TestTransport* aspi = nullptr;
  TWriterList shown;  // the last lines published
  int done = 0;
  bool onMainThread = true;
};

TEST_F(WriterList, NoDrive) {
  auto holder = MakeHolder();
  EXPECT_TRUE(holder->Initialized());
  holder->FillWriterList(true, 0, false);
  // No event has been processed yet: the scan counts as running and its waiting line is published
  // before FillWriterList returns. The end arrives only through the pump below.
  EXPECT_TRUE(holder->DeviceParsing());
  EXPECT_EQ(Items(shown), QStringList{"Checking writers, please wait..."});
  EXPECT_FALSE(shown.Enabled);
  ASSERT_TRUE(PumpUntil([&] { return done == 1; }));
  EXPECT_FALSE(holder->DeviceParsing());
  EXPECT_EQ(Items(shown), QStringList{"No writer found on your computer"});
  // Letter 0 means no drive stands behind the line. The ISO line has letter 0 too, so IsISO is
  // what separates the two.
  EXPECT_EQ(shown.Lines[0].Letter, 0);
  EXPECT_FALSE(shown.Lines[0].IsISO);
  EXPECT_EQ(shown.Current, 0);
  EXPECT_TRUE(shown.Enabled);
  // The message is a line without an entry: one line shown, zero entries. Here a line's index must
  // not be used as an entry's index.
  EXPECT_EQ(holder->Count(), 0);
  EXPECT_EQ(holder->GetDeviceIndex(), -1);
  EXPECT_FALSE(holder->WriteCanStart());
  EXPECT_TRUE(onMainThread);
  // One more turn of the event loop would deliver a second end notification if one were still
  // queued.
  QCoreApplication::processEvents();
  EXPECT_EQ(done, 1) << "raised once";
}

TEST_F(WriterList, ScanNamesAndEvaluatesEveryDrive) {
  Recorder d1("one", "bd", "dvd+r"), d2("two", "bd", "cd-r");
  auto holder = MakeHolder();
  // With the ISO line asked for, the order is ISO, d1, d2, so d2 as default drive is expected at
  // index 2.
  Scan(*holder, d2.letter, true);
  ASSERT_EQ(holder->Count(), 3);
  const QStringList items = Items(shown);
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0], "ISO Image creation");
  EXPECT_TRUE(shown.Lines[0].IsISO);
  EXPECT_EQ(shown.Lines[0].Letter, 0);
  EXPECT_TRUE(holder->GetMediaInfos(0)->IsISO());
  EXPECT_EQ(holder->GetMediaInfos(0)->MediaInsertedDetails().ReadyStatusID(), RSI_ISO_OUTPUT);
  // Starts at 1, behind the ISO line. Line i and entry i describe the same drive, which is what
  // lets a selected line be turned into its entry.
  for (int i = 1; i < 3; ++i) {
    TMediaInfos* entry = holder->GetMediaInfos(i);
    ASSERT_NE(entry->Device(), nullptr);
    EXPECT_TRUE(items[i].startsWith(QStringLiteral("[%1:] ").arg(entry->Letter()))) << items[i].toStdString();
    EXPECT_EQ(shown.Lines[size_t(i)].Letter, entry->Letter());
    EXPECT_FALSE(shown.Lines[size_t(i)].IsISO);
    EXPECT_TRUE(entry->MediaInsertedDetails().Suitable());
  }
  EXPECT_EQ(holder->GetMediaInfos(1)->MediaInsertedDetails().ReadyStatusID(), RSI_DVD_READY);
  EXPECT_EQ(holder->GetMediaInfos(2)->MediaInsertedDetails().ReadyStatusID(), RSI_CD_READY);
  EXPECT_EQ(shown.Current, 2) << "the default drive";
  EXPECT_TRUE(shown.Enabled);

  // Lower case on purpose, as letters are compared without regard to case. Without the ISO line d1
  // moves from index 1 to index 0.
  Scan(*holder, char(std::tolower(d1.letter)));
  EXPECT_EQ(holder->Count(), 2) << "the pseudo-writer goes when not asked for";
  EXPECT_EQ(shown.Lines.size(), 2u);
  EXPECT_EQ(shown.Current, 0) << "the default drive, whatever its case";
  EXPECT_EQ(holder->GetMediaInfos(0)->Letter(), d1.letter);
  Scan(*holder, 'Z');
  EXPECT_EQ(shown.Current, 0) << "the first line when the default drive is not there";
  EXPECT_TRUE(onMainThread);
}

// Adding or removing a drive is reported within one poll, on the main thread, and the
// rescan it asks for keeps the entries of the drives that stayed.
TEST_F(WriterList, DrivesThatComeAndGo) {
  Recorder d1("one", "bd", "dvd+r"), d2("two", "bd", "cd-r");
  auto holder = MakeHolder();
  int changes = 0;
  bool changeOnMain = true;
  // The handler starts the rescan itself, so one change brings one more end of scan. After the
  // first Scan done is 1, hence changes 1 goes with done 2, and changes 2 with done 3.
  holder->SetOnDeviceArrivalOrRemoval([&](TMediaInfosHolder* sender) {
    EXPECT_EQ(sender, holder.get());
    changeOnMain = changeOnMain && QThread::currentThread() == qApp->thread();
    ++changes;
    sender->FillWriterList(true, 0, false);
  });
  Scan(*holder);
  ASSERT_EQ(holder->Count(), 2);
  // Kept to compare addresses after the rescan: code that holds an entry may go on using it as
  // long as its drive stays.
  TMediaInfos* first = holder->GetMediaInfos(0);
  ASSERT_EQ(first->Letter(), d1.letter);

  d2.Remove();
  ASSERT_TRUE(PumpUntil([&] { return changes == 1 && done == 2; }));
  ASSERT_EQ(holder->Count(), 1);
  EXPECT_EQ(holder->GetMediaInfos(0), first) << "found again by its letter";
  EXPECT_EQ(shown.Lines.size(), 1u);

  Recorder d3("three", "bd", "bd-r");
  ASSERT_TRUE(PumpUntil([&] { return changes == 2 && done == 3; }));
  ASSERT_EQ(holder->Count(), 2);
  EXPECT_EQ(holder->GetMediaInfos(1)->Letter(), d3.letter);
  EXPECT_EQ(holder->GetMediaInfos(1)->MediaInsertedDetails().ReadyStatusID(), RSI_OTHER_READY);
  EXPECT_TRUE(changeOnMain);
  EXPECT_TRUE(onMainThread);
}

// A drive that goes while a scan runs is reported once the scan has ended; when that
// end starts another scan at once, once that one has ended too.
TEST_F(WriterList, ChangeDuringAScanWaitsForItsEnd) {
  Recorder d1("one", "bd", "dvd+r"), d2("two", "bd", "cd-r");
  auto holder = MakeHolder();
  int changes = 0;
  // Expected order: the first scan ends (done 1), d2 goes and a second scan starts; that one ends
  // (done 2); the change is then reported and asks for a third (done 3). changes stays at 1.
  holder->SetOnDeviceArrivalOrRemoval([&](TMediaInfosHolder* sender) {
    EXPECT_FALSE(sender->DeviceParsing());
    ++changes;
    sender->FillWriterList(true, 0, false);
  });
  bool chained = false;
  // A copy, because the assignment below replaces the fixture's callback. Calling the copy keeps
  // done counting.
  auto counted = holder->OnDeviceParsingDone;
  holder->OnDeviceParsingDone = [&, counted](TMediaInfosHolder* sender) {
    counted(sender);
    // Without this stop every end would start another scan, and the change would have no idle
    // moment to be reported in.
    if (chained) return;
    chained = true;
    d2.Remove();
    sender->FillWriterList(true, 0, false);
  };
  holder->FillWriterList(true, 0, false);
  ASSERT_TRUE(PumpUntil([&] { return changes == 1 && done == 3; }));
  EXPECT_EQ(holder->Count(), 1);
  EXPECT_EQ(shown.Lines.size(), 1u);
}

TEST_F(WriterList, SelectionAndWriteCanStart) {
  Recorder d1("one", "bd", "dvd+r"), d2("two", "bd", "cd-r");
  project.kind = 2;  // DVD-Video: the CD-R does not suit
  auto holder = MakeHolder();
  Scan(*holder);
  ASSERT_EQ(holder->Count(), 2);
  TMediaInfos* dvd = holder->GetMediaInfos(0);
  TMediaInfos* cd = holder->GetMediaInfos(1);
  EXPECT_FALSE(cd->MediaInsertedDetails().Suitable());

  EXPECT_FALSE(holder->WriteCanStart());
  // Selected() gives the entry SetSelected was last called on, even when the call cleared it.
  // WriteCanStart looks at the selected entries instead: the unsuitable CD-R blocks it while
  // selected, and clearing it leaves the suitable DVD+R alone.
  dvd->SetSelected(true);
  cd->SetSelected(true);
  EXPECT_EQ(holder->Selected(), cd);
  EXPECT_EQ(holder->SelectedCount(), 2);
  EXPECT_FALSE(holder->WriteCanStart());
  cd->SetSelected(false);
  EXPECT_EQ(holder->Selected(), cd) << "whatever the value";
  EXPECT_TRUE(holder->WriteCanStart());

  // GetDeviceIndex also changes the selection. A writer that is found becomes the one selected, an
  // unknown letter gives -1 and changes nothing, and 0 picks the first entry without clearing the
  // others.
  project.writer = char(std::tolower(d2.letter));
  cd->SetSelected(false);
  EXPECT_EQ(holder->GetDeviceIndex(), 1);
  EXPECT_FALSE(dvd->Selected());
  EXPECT_TRUE(cd->Selected());

  project.writer = 'Z';
  EXPECT_EQ(holder->GetDeviceIndex(), -1);
  EXPECT_TRUE(cd->Selected()) << "nothing changed";
  EXPECT_FALSE(dvd->Selected());

  project.writer = 0;
  EXPECT_EQ(holder->GetDeviceIndex(), 0);
  EXPECT_TRUE(dvd->Selected());
  EXPECT_TRUE(cd->Selected()) << "the others keep their state";
  holder->UnselectAllDevices();
  EXPECT_EQ(holder->SelectedCount(), 0);
}

TEST_F(WriterList, ProjectKindsThatFixTheChoice) {
  Recorder d1("one", "bd", "dvd+r");
  // Kind 5 leaves the ISO line alone, although a drive is present, is named as default and addIso
  // is false. The list is disabled since there is nothing to choose; kind 7 below disables it too,
  // but with the drive's line.
  project.kind = 5;
  auto holder = MakeHolder();
  Scan(*holder, d1.letter, false);
  EXPECT_EQ(Items(shown), QStringList{"ISO Image creation"});
  EXPECT_FALSE(shown.Enabled);
  ASSERT_EQ(holder->Count(), 1);
  EXPECT_TRUE(holder->GetMediaInfos(0)->IsISO());

  project.kind = 7;
  Scan(*holder);
  EXPECT_EQ(shown.Lines.size(), 1u);
  EXPECT_FALSE(holder->GetMediaInfos(0)->IsISO());
  EXPECT_FALSE(shown.Enabled);
  // Without refresh the lines are given from the list at once.
  project.kind = 0;
  // Cleared so that the lines checked below can only come from this call, which needs no event
  // loop.
  shown = {};
  holder->FillWriterList(false, 0, false);
  EXPECT_FALSE(holder->DeviceParsing());
  EXPECT_TRUE(shown.Enabled);
  EXPECT_EQ(shown.Lines.size(), 1u);
}

TEST_F(WriterList, ForcedTransport) {
  struct Case {
    std::vector<std::pair<const char*, bool>> values;
    int aspiTries;
    QStringList lines;  // what the holder logged
  };
  // Every case ends connected through SPTI. A forced interface that fails is logged and then gives
  // way to the automatic choice; in the last case even SPTIMode set to false does not keep SPTI
  // out.
  const Case cases[] = {
      {{}, 0, {}},
      {{{"SPTIMode", true}, {"ASPIMode", false}}, 0, {"Force using SPTI interface to access drives"}},
      // ASPI wins and fails here; the automatic choice still connects.
      {{{"SPTIMode", true}, {"ASPIMode", true}},
       1,
       {"Force using ASPI interface to access drives", "Impossible to connect to ASPI interface. Can't continue"}},
      {{{"PCMode", true}, {"SPTIMode", false}},
       0,
       {"Force using Korvane driver interface to access drives",
        "Impossible to connect to korvane interface. Can't continue"}},
  };
  for (const Case& c : cases) {
    // SetUp runs once for the whole test, so values of the previous case have to be deleted here.
    Registry(fenwix::platform::HKEY_LOCAL_MACHINE).DeleteKey(kMachineKey);
    if (!c.values.empty()) {
      Registry reg(fenwix::platform::HKEY_LOCAL_MACHINE);
      ASSERT_TRUE(reg.OpenKey(kMachineKey, true));
      for (const auto& [name, on] : c.values) reg.WriteBool(name, on);
    }
    // Started before the holder is made, because the lines expected are those logged while it is
    // being constructed.
    TCustomLog log;
    log.Start();
    auto holder = MakeHolder();
    QStringList lines;
    for (const TLogRecord& r : log.LogEvents().LockList())
      if (r.Source == holder.get()) lines << r.localised;
    EXPECT_EQ(lines, c.lines);
    EXPECT_TRUE(holder->Initialized());
    EXPECT_TRUE(aspi->Connected());
    EXPECT_EQ(aspi->cnx_interface(), SIT_Spti);
    EXPECT_EQ(aspi->aspiTries, c.aspiTries);
  }
}

TEST_F(WriterList, DestroyedDuringAScan) {
  Recorder d1("one", "bd", "dvd+r"), d2("two", "bd", "cd-r");
  auto holder = MakeHolder();
  holder->FillWriterList(true, 0, false);
  EXPECT_TRUE(holder->DeviceParsing());
  holder.reset();
  // Would deliver an end notification that outlived the holder; done staying 0 shows none did.
  QCoreApplication::processEvents();
  EXPECT_EQ(done, 0);
}

// The GUI thread asks a drive's status while the scan evaluates the same drive.
TEST_F(WriterList, StatusAskedDuringAScan) {
  Recorder d1("one", "bd", "dvd+r");
  auto holder = MakeHolder();
  Scan(*holder);
  ASSERT_EQ(holder->Count(), 1);
  TMediaInfos* entry = holder->GetMediaInfos(0);
  // The entry stays valid through the rescan because its drive does. Events are pumped inside the
  // loop since the end of the scan is raised on this thread; without that done would stay at 1.
  holder->FillWriterList(true, 0, false);
  while (holder->DeviceParsing()) {
    entry->MediaInsertedDetails().StatusChanged();
    (void)entry->MediaInsertedDetails().ReadyStatusAsString();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(done, 2);
  EXPECT_FALSE(entry->MediaInsertedDetails().StatusChanged());
}

}  // namespace
