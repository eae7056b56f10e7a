#include "apps/manager/window/FrmTrigger.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "apps/manager/project/FenwixProject.h"
#include "foundation/controls/ScreenPlacement.h"
#include "foundation/locale/LocaliseText.h"

TfrmTrigger::TfrmTrigger(TFenwixProject& project, QWidget* parent) : QDialog(parent), FProject(project) {
  setObjectName(QStringLiteral("frmTrigger"));
  setWindowTitle(QStringLiteral("Qel Kestory"));
  auto* layout = new QVBoxLayout(this);
  Lb_OperationDescription = new QLabel(this);
  Lb_OperationDescription->setObjectName(QStringLiteral("Lb_OperationDescription"));
  Lb_OperationDescription->setWordWrap(true);
  Lb_OperationDescription->setTextFormat(Qt::RichText);
  layout->addWidget(Lb_OperationDescription);
  const auto button = [&](QPushButton*& b, const char* name, TDuplicateChoice choice) {
    b = new QPushButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(48);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, choice] {
      FChoice = choice;
      accept();
    });
    layout->addWidget(b);
  };
  button(Bt_Choice_KeepBoth, "Bt_Choice_KeepBoth", DC_KeepBoth);
  button(Bt_Choice_ReplaceExisting, "Bt_Choice_ReplaceExisting", DC_ReplaceExisting);
  button(Bt_Choice_KeepExisting, "Bt_Choice_KeepExisting", DC_KeepExisting);
  Ck_DontPromptAgain = new QCheckBox(this);
  Ck_DontPromptAgain->setObjectName(QStringLiteral("Ck_DontPromptAgain"));
  layout->addWidget(Ck_DontPromptAgain);
  setMinimumWidth(460);
}

TFileDuplicatePolicySet TfrmTrigger::Execute(const TManagerBaseEntry& aDstEntry, const QString& aSuggestedName,
                                             TFileCompareResult aFileDiff) {
  const bool folder = aDstEntry.IsFolder();
  const TDuplicateTexts texts =
      DuplicateTexts(folder, aDstEntry.TargetName(), aSuggestedName, FProject.FileDuplicatePolicy(), aFileDiff);
  Bt_Choice_KeepBoth->setText(texts.KeepBoth);
  Bt_Choice_ReplaceExisting->setText(texts.ReplaceExisting);
  Bt_Choice_KeepExisting->setText(texts.KeepExisting);
  const auto icon = [this](QStyle::StandardPixmap p) { return style()->standardIcon(p); };
  Bt_Choice_KeepBoth->setIcon(icon(folder ? QStyle::SP_FileDialogNewFolder : QStyle::SP_FileIcon));
  Bt_Choice_ReplaceExisting->setIcon(icon(QStyle::SP_BrowserReload));
  Bt_Choice_KeepExisting->setIcon(icon(QStyle::SP_DialogCancelButton));
  if (!texts.CheckBox.isEmpty()) Ck_DontPromptAgain->setText(texts.CheckBox);
  Lb_OperationDescription->setText(texts.Description);
  // The close box keeps the entry in the project.
  FChoice = DC_KeepExisting;
  PlaceCentred(*this);
  exec();
  const TFileDuplicatePolicySet action =
      ApplyDuplicateChoice(FProject.FileDuplicatePolicy(), folder, FChoice, aFileDiff);
  if (Ck_DontPromptAgain->isChecked()) FProject.SetFileDuplicatePolicy(action);
  return action;
}
