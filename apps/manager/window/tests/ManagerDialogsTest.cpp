#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <functional>

#include "apps/manager/window/FrmAudiotrackSelection.h"
#include "apps/manager/window/FrmProgress.h"
#include "media/registry/AvRegistry.h"
#include "tests/support/RunTool.h"

namespace {

// Runs act on the next modal dialog once it shows.
void OnNextDialog(std::function<void(QWidget&)> act) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act)] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      act(*modal);
    }
  });
  timer->start(20);
}

// The widget's picture into $FENWIX_SCREENSHOTS, when set.
void Shot(QWidget& widget, const char* name) {
  const QByteArray dir = qgetenv("FENWIX_SCREENSHOTS");
  if (dir.isEmpty()) return;
  QApplication::processEvents();
  widget.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + ".png");
}

}  // namespace

TEST(ProgressForm, CoversTheFormUntilItEndsAndOnlyRaisesACancelFlag) {
  QMainWindow form;
  auto* central = new QLabel(QStringLiteral("work"), &form);
  form.setCentralWidget(central);
  auto* off = new QLabel(&form);
  off->setEnabled(false);
  form.show();
  Tfrm_Progress progress(&form);
  progress.SetProgressMessage(QStringLiteral("Scan in progress, please wait..."));
  progress.StartProgress(&form, true);
  EXPECT_TRUE(progress.isVisible());
  EXPECT_FALSE(progress.isModal());
  EXPECT_FALSE(central->isEnabled());
  auto* cancel = progress.findChild<QPushButton*>(QStringLiteral("Bt_Cancel"));
  ASSERT_TRUE(cancel);
  EXPECT_TRUE(cancel->isEnabled()) << "the form is disabled, not its progress window";
  EXPECT_EQ(progress.findChild<QLabel*>(QStringLiteral("Lb_Message"))->text(),
            QStringLiteral("Scan in progress, please wait..."));

  auto* bar = progress.findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
  progress.SetProgress(0.5);
  EXPECT_EQ(bar->value(), bar->maximum() / 2);
  Shot(progress, "dialog-progress");
  EXPECT_TRUE(bar->isTextVisible());
  for (double odd : {-1.0, 7.0, std::nan("")}) {
    progress.SetProgress(odd);
    EXPECT_TRUE(bar->value() == 0 || bar->value() == bar->maximum()) << odd;
  }

  // Neither the window's close button nor Escape ends it.
  progress.close();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&progress, &escape);
  EXPECT_TRUE(progress.isVisible());
  EXPECT_FALSE(progress.Cancelled());
  cancel->click();
  EXPECT_TRUE(progress.Cancelled());
  EXPECT_TRUE(progress.isVisible()) << "the running work ends it";

  progress.EndProgress();
  EXPECT_FALSE(progress.isVisible());
  EXPECT_TRUE(central->isEnabled());
  EXPECT_FALSE(off->isEnabled()) << "what was disabled before stays so";

  // A new start clears the flag; the hour-glass form hides the bar.
  progress.StartInfiniteProgress(&form);
  EXPECT_FALSE(progress.Cancelled());
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(progress.findChild<QLabel*>(QStringLiteral("Img_HourGlass"))->isVisible());
  progress.EndProgress();
}

class AudioTrackChooser : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(ApplyAvRegistrations(true, false)); }
  // A file ffmpeg makes from one input per tone, each mapped to an audio stream.
  QString Make(const char* name, const QStringList& tones) {
    QStringList args{"-v", "error", "-y"};
    for (const QString& tone : tones)
      args << "-f"
           << "lavfi"
           << "-i" << tone;
    for (int i = 0; i < tones.size(); ++i) args << "-map" << QString::number(i);
    QString path = dir.path() + "/" + QLatin1String(name);
    args << path;
    EXPECT_EQ(fenwix::test::RunTool(QStringLiteral("ffmpeg"), args).code, 0);
    return path;
  }
  QTemporaryDir dir;
};

TEST_F(AudioTrackChooser, OneStreamOrAnUnreadableFileAsksNothing) {
  TFrm_AudiotrackSelection chooser;
  int shown = 0;
  auto* timer = new QTimer(&chooser);
  QObject::connect(timer, &QTimer::timeout, [&] {
    if (QApplication::activeModalWidget()) {
      ++shown;
      QApplication::activeModalWidget()->close();
    }
  });
  timer->start(20);
  EXPECT_EQ(chooser.Execute(Make("one.wav", {"sine=frequency=440:duration=1"})), 0);
  EXPECT_EQ(chooser.Execute(dir.path() + "/missing.wav"), -1);
  const QString text = dir.path() + "/text.wav";
  {
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a sound file at all");
  }
  EXPECT_EQ(chooser.Execute(text), -1);
  // Pictures only: no stream to offer, so no empty list either.
  EXPECT_EQ(chooser.Execute(Make("video.mkv", {"testsrc=duration=1:size=64x48:rate=5"})), -1);
  EXPECT_EQ(shown, 0);
}

TEST_F(AudioTrackChooser, TheUserPicksOneOfSeveralStreams) {
  const QString file =
      Make("two.mka", {"sine=frequency=440:duration=1", "sine=frequency=880:duration=1:sample_rate=22050"});
  TFrm_AudiotrackSelection chooser;
  QStringList rows;
  bool okAtFirst = true;
  OnNextDialog([&](QWidget& dialog) {
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("Lv_AudioTracks"));
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("Bt_Ok"));
    ASSERT_TRUE(list && ok);
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    okAtFirst = ok->isEnabled();
    Shot(dialog, "dialog-audio-track");
    list->item(1)->setSelected(true);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    // Checking the other row takes it alone.
    list->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    list->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(ok->isEnabled()) << "no row checked";
    list->item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(ok->isEnabled());
    ok->click();
  });
  EXPECT_EQ(chooser.Execute(file), 1);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_TRUE(rows[0].startsWith(QStringLiteral("Audio track #1 : "))) << rows[0].toStdString();
  EXPECT_TRUE(rows[1].startsWith(QStringLiteral("Audio track #2 : "))) << rows[1].toStdString();
  EXPECT_FALSE(okAtFirst);

  OnNextDialog([](QWidget& dialog) { dialog.findChild<QPushButton*>(QStringLiteral("Bt_Cancel"))->click(); });
  EXPECT_EQ(chooser.Execute(file), -1) << "cancelled";
}
