// The writer dialog over the recorder: what it lists and offers per project kind and
// disc, and that its OK keeps it open on a disc the run refuses.
#include "apps/engine/window/FrmSelectWriter.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "apps/engine/core/tests/RecorderDiscs.h"
#include "apps/engine/core/tests/StepRun.h"
#include "apps/manager/project/FenwixProject.h"
#include "drive/media/MediaInsertedDetails.h"
#include "foundation/controls/FrmGenericDialog.h"
#include "foundation/controls/QelDialogManager.h"
#include "platform/vrec/VirtualRecorder.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using fenwix::test::Recorder;

struct Dialog {
  StartedLog log;
  TAnswerWindow window;
  QueuePoster poster;
  Recorder rec;
  std::unique_ptr<StepRun> run;
  std::unique_ptr<TFrm_SelectWriter> form;
  std::vector<QString> asked;  // the dialog manager's dialogs shown
  int answer = 6;

  explicit Dialog(const std::string& medium, uint8_t kind = PROJECT_KIND_DATA) : rec(medium) {
    const fs::path dir = fenwix::test::MakeTempDir("project") / "Holiday";
    fenwix::test::WriteFile(dir / "a.txt", "a");
    run = std::make_unique<StepRun>(window, poster, QStringList{}, &rec.Drive());
    window.Answers().Set(QStringLiteral("Folder"), QString::fromStdString(dir.string()));
    EXPECT_TRUE(run->Load());
    run->Project().SetProjectMode(kind);
    form = std::make_unique<TFrm_SelectWriter>(*run);
    form->QelDialogManager->ApplicationRegistryPath = QStringLiteral("Software\\Qel\\FenwixDVD test");
    form->QelDialogManager->OnExecute = [this](TfrmGenericDialog& f) {
      asked.push_back(f.HTMLabel1->text());
      return answer;
    };
  }
  QStringList Entries() const {
    QStringList out;
    for (int i = 0; i < form->cb_Writers->count(); ++i) out << form->cb_Writers->itemText(i);
    return out;
  }
};

TEST(TFrm_SelectWriter, BlankDiscListedWithTheIsoFileAndAccepted) {
  Dialog d("dvd+r");
  d.form->FillWriters();
  EXPECT_EQ(d.Entries(), (QStringList{"R: QEL Virtual recorder", "ISO image file"}));
  EXPECT_EQ(d.form->SelectedLetter(), 'R');
  EXPECT_EQ(d.form->BtOk->text(), "Ok");
  EXPECT_TRUE(d.form->CB_WriteSpeeds->isEnabled());
  EXPECT_TRUE(d.form->BHint->text().contains("ready to burn")) << d.form->BHint->text().toStdString();
  // The first speed keeps the project's speed text.
  const QString speed = d.run->Project().DefaultWriteSpeed();
  d.form->CB_WriteSpeeds->setCurrentIndex(0);
  d.form->OkClick();
  EXPECT_EQ(d.form->result(), QDialog::Accepted);
  EXPECT_EQ(d.run->Project().DefaultWriteSpeed(), speed);
  EXPECT_TRUE(d.asked.empty());
}

TEST(TFrm_SelectWriter, AudioProjectHasNoIsoFileAndAFixedLabel) {
  Dialog d("cd-r", PROJECT_KIND_AUDIOCD);
  QTimer::singleShot(0, d.form.get(), [&d] {
    EXPECT_EQ(d.Entries(), QStringList{"R: QEL Virtual recorder"});
    EXPECT_FALSE(d.form->EdVolumeName->isEnabled());
    EXPECT_EQ(d.form->EdVolumeName->text(), "Audio CD mode, can't change volume name");
    d.form->reject();
  });
  EXPECT_FALSE(d.form->Execute());
}

// The offer needs a previous session whose file system can be read: sectors without
// one are skipped, and the project stays as it is.
TEST(TFrm_SelectWriter, UnreadablePreviousSessionIsNotOffered) {
  Dialog d("dvd+r");
  WriteSession(d.rec, true);
  d.form->FillWriters();
  EXPECT_TRUE(d.asked.empty());
  EXPECT_EQ(d.run->Project().ProjectMode(), PROJECT_KIND_DATA);
}

// A previous session that can be read is offered; Yes makes the project a multisession
// one, and the disc is then taken.
TEST(TFrm_SelectWriter, ReadablePreviousSessionOfferedAndTaken) {
  Dialog d("dvd+r");
  WriteReadableSession(d.rec);
  d.form->FillWriters();
  ASSERT_EQ(d.asked.size(), 1u);
  EXPECT_TRUE(d.asked.front().contains("opened multisession disc")) << d.asked.front().toStdString();
  EXPECT_EQ(d.run->Project().ProjectMode(), PROJECT_KIND_MULTISESSION);
  d.form->OkClick();
  EXPECT_EQ(d.form->result(), QDialog::Accepted);
}

TEST(TFrm_SelectWriter, RefusedDiscKeepsTheDialogOpen) {
  Dialog d("dvd+r");
  WriteSession(d.rec, false);
  d.form->FillWriters();
  EXPECT_EQ(d.form->BtOk->text(), "Can't start");
  EXPECT_FALSE(d.form->CB_WriteSpeeds->isEnabled());
  d.form->OkClick();
  EXPECT_NE(d.form->result(), QDialog::Accepted);
  EXPECT_TRUE(d.form->BHint->text().contains("disc is not writable or finalized"))
      << d.form->BHint->text().toStdString();
}

TEST(TFrm_SelectWriter, DiscChangeSeenByThePoll) {
  Dialog d("dvd+r");
  d.form->FillWriters();
  fenwix::platform::vrec::UpdateDriveState(d.rec.Folder(), [](auto& s, auto&) { s.medium.clear(); });
  d.form->Poll();
  EXPECT_EQ(d.form->BtOk->text(), "Can't start");
  EXPECT_TRUE(d.form->BHint->text().contains("no writable disc")) << d.form->BHint->text().toStdString();
}

TEST(TFrm_SelectWriter, VolumeNameCtrlU) {
  Dialog d("dvd+r");
  d.form->EdVolumeName->setText("my holiday disc");
  d.form->show();
  d.form->EdVolumeName->setFocus();
  QTest::keyClick(d.form->EdVolumeName, Qt::Key_U, Qt::ControlModifier);
  EXPECT_EQ(d.form->EdVolumeName->text(), "MY_HOLIDAY_DISC");
  EXPECT_EQ(d.form->EdVolumeName->selectedText(), "MY_HOLIDAY_DISC");
  if (const char* shot = std::getenv("FENWIX_WRITER_DIALOG_SHOT")) {
    d.form->FillWriters();
    d.form->resize(360, 280);
    QTest::qWait(3000);
    d.form->grab().save(QString::fromLocal8Bit(shot));
  }
}

}  // namespace
