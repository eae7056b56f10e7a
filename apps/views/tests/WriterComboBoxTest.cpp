// The writer box: what it shows of a writer list, and a holder's scans shown in it over
// virtual recorders.
#include <gtest/gtest.h>

#include <QComboBox>

#include "apps/views/WriterComboBox.h"
#include "drive/media/MediaInfosTransport.h"
#include "drive/media/MediaProject.h"
#include "platform/registry/Registry.h"
#include "tests/support/PumpEvents.h"
#include "tests/support/RegisteredRecorder.h"

namespace {

using fenwix::test::PumpUntil;
using Recorder = fenwix::test::RegisteredRecorder;

struct Project : IMediaProject {
  int ProjectMode() const override { return 0; }
  char DefaultWriter() const override { return 0; }
};

QStringList Items(const QComboBox& combo) {
  QStringList items;
  for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
  return items;
}

TEST(WriterComboBox, ShowsTheLinesWithTheirLetters) {
  QComboBox combo;
  ShowWriterList(combo, {{{"ISO Image creation", 0, true}, {"[E:] one", 'E'}, {"[F:] two", 'F'}}, 2, true});
  EXPECT_EQ(Items(combo), (QStringList{"ISO Image creation", "[E:] one", "[F:] two"}));
  EXPECT_FALSE(combo.itemData(0).isValid()) << "the image file has no drive";
  EXPECT_EQ(combo.itemData(1).toChar(), u'E');
  EXPECT_EQ(combo.currentIndex(), 2);
  EXPECT_EQ(combo.currentData().toChar(), u'F');
  EXPECT_TRUE(combo.isEnabled());

  ShowWriterList(combo, {{{"Checking writers, please wait..."}}, 0, false});
  EXPECT_EQ(Items(combo), QStringList{"Checking writers, please wait..."});
  EXPECT_FALSE(combo.currentData().isValid());
  EXPECT_EQ(combo.currentIndex(), 0);
  EXPECT_FALSE(combo.isEnabled());
}

class WriterBoxScan : public ::testing::Test {
 protected:
  void SetUp() override {
    fenwix::platform::Registry(fenwix::platform::HKEY_CURRENT_USER).DeleteKey(fenwix::test::kVirtualDrivesKey);
  }
  // Once the recorders are there: the holder lists the drives when it connects.
  void MakeHolder() {
    holder = std::make_unique<TMediaInfosHolder>(&project);
    holder->OnDeviceParsingDone = [this](TMediaInfosHolder*) { ++done; };
  }
  void Scan(char defaultDrive, bool addIso) {
    const int before = done;
    FillComboBox(*holder, &combo, true, defaultDrive, addIso);
    ASSERT_TRUE(PumpUntil([&] { return done > before; }));
  }

  Project project;
  QComboBox combo;
  std::unique_ptr<TMediaInfosHolder> holder;
  int done = 0;
};

TEST_F(WriterBoxScan, TheChosenDriveStaysChosen) {
  Recorder d1("one", "bd", "dvd+r"), d2("two", "bd", "cd-r");
  MakeHolder();
  FillComboBox(*holder, &combo, true, 0, true);
  EXPECT_EQ(Items(combo), QStringList{"Checking writers, please wait..."});
  EXPECT_FALSE(combo.isEnabled());
  ASSERT_TRUE(PumpUntil([&] { return done == 1; }));
  ASSERT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.currentIndex(), 0);
  EXPECT_TRUE(combo.isEnabled());
  EXPECT_TRUE(combo.itemText(2).startsWith(QStringLiteral("[%1:] ").arg(d2.letter)));

  // Without a given drive, the one chosen in the box stays chosen, though its line moves.
  combo.setCurrentIndex(2);
  Scan(0, false);
  ASSERT_EQ(combo.count(), 2);
  EXPECT_EQ(combo.currentIndex(), 1);
  EXPECT_EQ(combo.currentData().toChar(), QChar::fromLatin1(d2.letter));
  // A given drive wins over the box's.
  Scan(d1.letter, false);
  EXPECT_EQ(combo.currentIndex(), 0);
}

TEST_F(WriterBoxScan, BoxGoneBeforeTheScanEnds) {
  Recorder d1("one", "bd", "dvd+r");
  MakeHolder();
  auto box = std::make_unique<QComboBox>();
  FillComboBox(*holder, box.get(), true, 0, false);
  box.reset();
  ASSERT_TRUE(PumpUntil([&] { return done == 1; }));
  EXPECT_EQ(holder->Count(), 1);
  // A null box leaves the holder publishing to no one.
  FillComboBox(*holder, nullptr, false, 0, false);
  EXPECT_FALSE(holder->OnWriterList);
}

}  // namespace
