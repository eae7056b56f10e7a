// The small dialogs of the engine: the file problem, the multisession behaviour and
// the three content offers.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QButtonGroup>

#include "apps/engine/window/ContentChoiceDialog.h"
#include "apps/engine/window/FrmIsoProblem.h"
#include "apps/engine/window/FrmMsBehaviour.h"
#include "apps/engine/window/tests/ModalCloser.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Presses the named button of the next modal dialog, after check.
void PressInNextModal(const char* button, std::function<void(QDialog&)> check = {}) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, button, check = std::move(check)] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer->stop();
    timer->deleteLater();
    if (check) check(*dialog);
    dialog->findChild<QPushButton*>(button)->click();
  });
  timer->start();
}

TEST(TFrmIsoProblem, TypesAndDoNotAsk) {
  TFrmIsoProblem form;
  EXPECT_FALSE(form.Execute("/src/a.bin", 0));
  EXPECT_FALSE(form.Execute("/src/a.bin", 255));
  const struct {
    int type;
    const char* text;
  } cases[] = {{1, "Can't be opened."}, {2, "bigger than expected"}, {3, "smaller than expected"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    PressInNextModal("BtCorrect", [&form, &c](QDialog&) {
      EXPECT_TRUE(form.lbexplain->text().contains(c.text));
      EXPECT_TRUE(form.lbexplain->text().contains("Fix it"));
      EXPECT_EQ(form.LbFile->text(), "/src/a.bin");
    });
    EXPECT_TRUE(form.Execute("/src/a.bin", c.type));
  }
  PressInNextModal("BtCancel");
  EXPECT_FALSE(form.Execute("/src/a.bin", 1));
  form.CkDontAsk->setChecked(true);
  for (int type : {0, 1, 2, 3, 255}) EXPECT_TRUE(form.Execute("/src/a.bin", type));
}

TEST(TfrmMsBehaviour, ActionAndEraseBox) {
  TfrmMsBehaviour form;
  uint8_t action = 0;
  bool erasable = true;
  PressInNextModal("BtOk", [&form](QDialog&) {
    EXPECT_TRUE(form.CkErase->isVisible());
    EXPECT_FALSE(form.CkErase->isEnabled());
    form.Actions->button(2)->click();
    EXPECT_TRUE(form.CkErase->isEnabled());
    form.CkErase->setChecked(true);
  });
  ASSERT_TRUE(form.Execute(action, erasable));
  EXPECT_EQ(action, 3);
  EXPECT_TRUE(erasable);
  erasable = false;
  PressInNextModal("BtOk", [&form](QDialog&) { EXPECT_FALSE(form.CkErase->isVisible()); });
  ASSERT_TRUE(form.Execute(action, erasable));
  EXPECT_EQ(action, 1);
  EXPECT_FALSE(erasable);
}

TEST(TContentChoiceDialog, ButtonsAnswer) {
  const struct {
    TQuestion q;
    const char* caption;
    const char* yes;
  } cases[] = {{TQuestion::VideoDvd, "Video DVD found", "Burn as DVD Video"},
               {TQuestion::BluRay, "Video Blu-Ray found", "Burn as Blu-ray Video"},
               {TQuestion::AudioCd, "Audio data found", "Burn as Audio CD"}};
  for (const auto& c : cases) {
    TContentChoiceDialog d(c.q);
    EXPECT_EQ(d.windowTitle(), c.caption);
    EXPECT_EQ(d.BtYes->text(), c.yes);
    QTimer::singleShot(0, d.BtNo, &QPushButton::click);
    EXPECT_EQ(d.Execute(), TAnswer::No);
    QTimer::singleShot(0, &d, &QDialog::reject);  // the close box
    EXPECT_EQ(d.Execute(), TAnswer::Cancel);
  }
}

}  // namespace
