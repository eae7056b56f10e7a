// The MP3 conversion view as the burn runs it: shown modally while the queue converts,
// closed by itself with OK once every file is converted, and with a refusal naming
// the file that failed; Cancel half-way returns false and leaves nothing converted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <memory>
#include <utility>

#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/queues/ManagerWorkQueues.h"
#include "apps/manager/window/FrmMP3ConversionQueue.h"
#include "mediaio/components/MediaComponents.h"
#include "foundation/settings/FenwixSettings.h"
#include "tests/support/RunTool.h"

namespace {

class FrmMP3ConversionQueueTest : public ::testing::Test {
 protected:
  FrmMP3ConversionQueueTest() {
    static const bool ready = ApplyMediaComponents(true);
    EXPECT_TRUE(ready);
    settings.SetWe_MP3TempFolder(dir.path() + "/mp3temp");
    project.SetProjectMode(PROJECT_KIND_AUDIOMP3);
  }
  TManagerFileEntry& AddTone(const QString& name, double seconds) {
    const QString path = dir.path() + "/" + name;
    const auto r = fenwix::test::RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                    QString("sine=frequency=523:duration=%1").arg(seconds), path});
    EXPECT_EQ(r.code, 0) << r.err;
    return *static_cast<TManagerFileEntry*>(project.RootDir().AddEntry(path, {}));
  }

  // Clicks Cancel from within the conversion's report of op for entry, once: the queue's
  // own handler has taken the project's progress event by then, and still runs first.
  void CancelOnProgress(TGenericProgressOp op, TManagerFileEntry& entry) {
    QTimer::singleShot(0, [this, op, &entry] {
      auto state = std::make_shared<std::pair<TGenericProgressEvent, bool>>(project.OnBuildProgress, false);
      project.OnBuildProgress = [this, op, &entry, state](TManagerBaseEntry* e, TGenericProgressOp o, double v,
                                                          bool& abort) {
        // The queue's end and the cancel give the event back to its owner, which ends
        // this handler's life: only local copies are used from here on.
        const auto keep = state;
        const TGenericProgressOp wanted = op;
        const TManagerFileEntry* target = &entry;
        QPushButton* cancel = view.findChild<QPushButton*>("Bt_CancelEncoding");
        keep->first(e, o, v, abort);
        if (o != wanted || e != target || keep->second) return;
        keep->second = true;
        cancel->click();
      };
    });
  }

  QTemporaryDir dir;
  TFenwixSettings settings{QStringLiteral("\\Software\\Qel\\Fenwix\\5.0")};
  TFenwixProject project{settings};
  TManagerWorkQueues queues{project};
  TFrmMP3ConversionQueue view{project, queues};
};

TEST_F(FrmMP3ConversionQueueTest, ClosesByItselfOnceEveryFileIsConverted) {
  for (int i = 0; i < 3; ++i) AddTone(QString("tone %1.wav").arg(i), 1 + i);
  bool shownModal = false;
  int rows = 0;
  QTimer::singleShot(0, [&] {
    shownModal = QApplication::activeModalWidget() == &view;
    rows = view.findChild<QTreeWidget*>("vst_MP3Files")->topLevelItemCount();
  });
  EXPECT_TRUE(view.Execute());
  EXPECT_TRUE(shownModal);
  EXPECT_EQ(rows, 3);
  EXPECT_TRUE(view.FailureText().isEmpty());
  EXPECT_TRUE(QFile::exists(settings.We_MP3TempFolder() + "tone 2.mp3"));
}

TEST_F(FrmMP3ConversionQueueTest, AFailedFileRefusesTheBurnAndCancelConvertsNothing) {
  AddTone("fine.wav", 1);
  const QString broken = dir.path() + "/broken.ogg";
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(4000, '\x11'));
  f.close();
  project.RootDir().AddEntry(broken, {});
  EXPECT_FALSE(view.Execute());
  EXPECT_TRUE(view.FailureText().contains(broken));

  project.RootDir().RemoveEntry(project.RootDir().FindFile("broken.ogg", false, false));
  TManagerFileEntry& longer = AddTone("longer.wav", 30);
  // Cancel at the conversion's first report of progress: far from its end, whatever the
  // machine's speed.
  CancelOnProgress(Sc_MP3EntryConversionProgress, longer);
  EXPECT_FALSE(view.Execute());
  EXPECT_TRUE(view.FailureText().isEmpty()) << "a cancel names no file";
  EXPECT_EQ(longer.MP3ConversionStatus(), Cs_Canceled);
  EXPECT_FALSE(QFile::exists(settings.We_MP3TempFolder() + "longer.mp3"));
}

TEST_F(FrmMP3ConversionQueueTest, ACancelAfterTheLastFileIsDoneReportsNoFailure) {
  TManagerFileEntry& tone = AddTone("last.wav", 1);
  CancelOnProgress(Sc_MP3EntryConversionDone, tone);
  EXPECT_FALSE(view.Execute());
  EXPECT_TRUE(view.FailureText().isEmpty()) << view.FailureText().toStdString();
  EXPECT_EQ(tone.MP3ConversionStatus(), Cs_Converted);
}

}  // namespace
