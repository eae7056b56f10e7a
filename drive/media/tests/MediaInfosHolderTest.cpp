// The writer list over virtual recorders: the background scan and what it shows, drives
// that come and go, selection, and the transport a machine-wide setting forces.
#include <gtest/gtest.h>

#include <QComboBox>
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

const QString kMachineKey = "\\Software\\Qel\\Fenwix\\5.0";

// Polls quickly for device changes and counts attempts at the ASPI layer.
class TestTransport : public TMediaInfosTransport {
 public:
  ~TestTransport() override { RemoveDeviceChangeHandler(); }
  int aspiTries = 0;

 protected:
  int DeviceChangePollMs() const override { return 20; }
  bool LoadAspiLibrary() override {
    ++aspiTries;
    return false;
  }
};

struct Project : IMediaProject {
  int kind = 0;
  char writer = 0;
  int ProjectMode() const override { return kind; }
  char DefaultWriter() const override { return writer; }
};

QStringList Items(const QComboBox& combo) {
  QStringList items;
  for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
  return items;
}

class WriterList : public ::testing::Test {
 protected:
  void SetUp() override {
    Registry(fenwix::platform::HKEY_CURRENT_USER).DeleteKey(kVirtualDrivesKey);
    Registry(fenwix::platform::HKEY_LOCAL_MACHINE).DeleteKey(kMachineKey);
  }

  std::unique_ptr<TMediaInfosHolder> MakeHolder() {
    auto transport = std::make_unique<TestTransport>();
    aspi = transport.get();
    auto holder = std::make_unique<TMediaInfosHolder>(&project, nullptr, std::move(transport));
    holder->OnDeviceParsingDone = [this](TMediaInfosHolder*) {
      ++done;
      onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
    };
    return holder;
  }
  // Scans into the combo box and waits for the end.
  void Scan(TMediaInfosHolder& holder, char defaultDrive = 0, bool addIso = false) {
    const int before = done;
    holder.FillComboBox(&combo, true, defaultDrive, addIso);
    ASSERT_TRUE(PumpUntil([&] { return done > before; }));
    EXPECT_EQ(done, before + 1);
    EXPECT_FALSE(holder.DeviceParsing());
  }

  Project project;
  TestTransport* aspi = nullptr;
  QComboBox combo;
  int done = 0;
  bool onMainThread = true;
};

TEST_F(WriterList, NoDrive) {
  auto holder = MakeHolder();
  EXPECT_TRUE(holder->Initialized());
  holder->FillComboBox(&combo, true, 0, false);
  EXPECT_TRUE(holder->DeviceParsing());
  EXPECT_EQ(Items(combo), QStringList{"Checking writers, please wait..."});
  EXPECT_FALSE(combo.isEnabled());
  ASSERT_TRUE(PumpUntil([&] { return done == 1; }));
  EXPECT_FALSE(holder->DeviceParsing());
  EXPECT_EQ(Items(combo), QStringList{"No writer found on your computer"});
  EXPECT_EQ(combo.currentIndex(), 0);
  EXPECT_TRUE(combo.isEnabled());
  EXPECT_EQ(holder->Count(), 0);
  EXPECT_EQ(holder->GetDeviceIndex(), -1);
  EXPECT_FALSE(holder->WriteCanStart());
  EXPECT_TRUE(onMainThread);
  QCoreApplication::processEvents();
  EXPECT_EQ(done, 1) << "raised once";
}

TEST_F(WriterList, ScanNamesAndEvaluatesEveryDrive) {
  Recorder d1("one", "bd", "dvd+r"), d2("two", "bd", "cd-r");
  auto holder = MakeHolder();
  Scan(*holder, d2.letter, true);
  ASSERT_EQ(holder->Count(), 3);
  const QStringList items = Items(combo);
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0], "ISO Image creation");
  EXPECT_TRUE(holder->GetMediaInfos(0)->IsISO());
  EXPECT_EQ(holder->GetMediaInfos(0)->MediaInsertedDetails().ReadyStatusID(), RSI_ISO_OUTPUT);
  for (int i = 1; i < 3; ++i) {
    TMediaInfos* entry = holder->GetMediaInfos(i);
    ASSERT_NE(entry->Device(), nullptr);
    EXPECT_TRUE(items[i].startsWith(QStringLiteral("[%1:] ").arg(entry->Letter()))) << items[i].toStdString();
    EXPECT_TRUE(entry->MediaInsertedDetails().Suitable());
  }
  EXPECT_EQ(holder->GetMediaInfos(1)->MediaInsertedDetails().ReadyStatusID(), RSI_DVD_READY);
  EXPECT_EQ(holder->GetMediaInfos(2)->MediaInsertedDetails().ReadyStatusID(), RSI_CD_READY);
  EXPECT_EQ(combo.currentIndex(), 2) << "the default drive";
  EXPECT_TRUE(combo.isEnabled());

  // Without a given drive, the one chosen in the box stays chosen.
  combo.setCurrentIndex(1);
  Scan(*holder);
  EXPECT_EQ(holder->Count(), 2) << "the pseudo-writer goes when not asked for";
  EXPECT_EQ(combo.currentIndex(), 0);
  EXPECT_EQ(holder->GetMediaInfos(0)->Letter(), d1.letter);
  EXPECT_TRUE(onMainThread);
}

// Adding or removing a drive is reported within one poll, on the main thread, and the
// rescan it asks for keeps the entries of the drives that stayed.
TEST_F(WriterList, DrivesThatComeAndGo) {
  Recorder d1("one", "bd", "dvd+r"), d2("two", "bd", "cd-r");
  auto holder = MakeHolder();
  int changes = 0;
  bool changeOnMain = true;
  holder->SetOnDeviceArrivalOrRemoval([&](TMediaInfosHolder* sender) {
    EXPECT_EQ(sender, holder.get());
    changeOnMain = changeOnMain && QThread::currentThread() == qApp->thread();
    ++changes;
    sender->FillComboBox(&combo, true, 0, false);
  });
  Scan(*holder);
  ASSERT_EQ(holder->Count(), 2);
  TMediaInfos* first = holder->GetMediaInfos(0);
  ASSERT_EQ(first->Letter(), d1.letter);

  d2.Remove();
  ASSERT_TRUE(PumpUntil([&] { return changes == 1 && done == 2; }));
  ASSERT_EQ(holder->Count(), 1);
  EXPECT_EQ(holder->GetMediaInfos(0), first) << "found again by its letter";
  EXPECT_EQ(Items(combo).size(), 1);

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
  holder->SetOnDeviceArrivalOrRemoval([&](TMediaInfosHolder* sender) {
    EXPECT_FALSE(sender->DeviceParsing());
    ++changes;
    sender->FillComboBox(&combo, true, 0, false);
  });
  bool chained = false;
  auto counted = holder->OnDeviceParsingDone;
  holder->OnDeviceParsingDone = [&, counted](TMediaInfosHolder* sender) {
    counted(sender);
    if (chained) return;
    chained = true;
    d2.Remove();
    sender->FillComboBox(&combo, true, 0, false);
  };
  holder->FillComboBox(&combo, true, 0, false);
  ASSERT_TRUE(PumpUntil([&] { return changes == 1 && done == 3; }));
  EXPECT_EQ(holder->Count(), 1);
  EXPECT_EQ(Items(combo).size(), 1);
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
  dvd->SetSelected(true);
  cd->SetSelected(true);
  EXPECT_EQ(holder->Selected(), cd);
  EXPECT_EQ(holder->SelectedCount(), 2);
  EXPECT_FALSE(holder->WriteCanStart());
  cd->SetSelected(false);
  EXPECT_EQ(holder->Selected(), cd) << "whatever the value";
  EXPECT_TRUE(holder->WriteCanStart());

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
  project.kind = 5;
  auto holder = MakeHolder();
  Scan(*holder, d1.letter, false);
  EXPECT_EQ(Items(combo), QStringList{"ISO Image creation"});
  EXPECT_FALSE(combo.isEnabled());
  ASSERT_EQ(holder->Count(), 1);
  EXPECT_TRUE(holder->GetMediaInfos(0)->IsISO());

  project.kind = 7;
  Scan(*holder);
  EXPECT_EQ(Items(combo).size(), 1);
  EXPECT_FALSE(holder->GetMediaInfos(0)->IsISO());
  EXPECT_FALSE(combo.isEnabled());
  // Without refresh the box is filled from the list at once.
  project.kind = 0;
  holder->FillComboBox(&combo, false, 0, false);
  EXPECT_FALSE(holder->DeviceParsing());
  EXPECT_TRUE(combo.isEnabled());
  EXPECT_EQ(Items(combo).size(), 1);
}

TEST_F(WriterList, ForcedTransport) {
  struct Case {
    std::vector<std::pair<const char*, bool>> values;
    int aspiTries;
    QStringList lines;  // what the holder logged
  };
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
    Registry(fenwix::platform::HKEY_LOCAL_MACHINE).DeleteKey(kMachineKey);
    if (!c.values.empty()) {
      Registry reg(fenwix::platform::HKEY_LOCAL_MACHINE);
      ASSERT_TRUE(reg.OpenKey(kMachineKey, true));
      for (const auto& [name, on] : c.values) reg.WriteBool(name, on);
    }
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
  holder->FillComboBox(&combo, true, 0, false);
  EXPECT_TRUE(holder->DeviceParsing());
  holder.reset();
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
  holder->FillComboBox(&combo, true, 0, false);
  while (holder->DeviceParsing()) {
    entry->MediaInsertedDetails().StatusChanged();
    (void)entry->MediaInsertedDetails().ReadyStatusAsString();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(done, 2);
  EXPECT_FALSE(entry->MediaInsertedDetails().StatusChanged());
}

}  // namespace
