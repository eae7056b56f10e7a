#include "apps/engine/window/ContentChoiceDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/controls/ScreenPlacement.h"
#include "foundation/locale/LocaliseText.h"

namespace {

struct TChoiceTexts {
  const char* form;
  const char* caption;
  const char* line1;
  const char* line2;
  const char* yes;
};

TChoiceTexts TextsOf(TQuestion q) {
  switch (q) {
    case TQuestion::BluRay:
      return {"BD_Video_Selection_form", "Video Blu-Ray found", "The selected folder contains a Blu-Ray Video backup",
              "You can choose to produce a Blu-Ray Video", "Burn as Blu-ray Video"};
    case TQuestion::AudioCd:
      return {"CdKind_Selection_form", "Audio data found",
              "The selected folder(s) contains some audio files that fit in an audio CD. ",
              "You can choose to produce an AUDIO CD.", "Burn as Audio CD"};
    default:
      return {"Dvd_Video_Selection_form", "Video DVD found", "The selected folder contains a DVD Video backup",
              "You can choose to produce a DVD Video", "Burn as DVD Video"};
  }
}

}  // namespace

TContentChoiceDialog::TContentChoiceDialog(TQuestion q, QWidget* parent) : QDialog(parent) {
  const TChoiceTexts t = TextsOf(q);
  setObjectName(QString::fromLatin1(t.form));
  setWindowTitle(LocaliseText(t.caption));
  auto* layout = new QVBoxLayout(this);
  auto* first = new QLabel(LocaliseText(t.line1), this);
  QFont bold = first->font();
  bold.setBold(true);
  first->setFont(bold);
  layout->addWidget(first);
  layout->addWidget(new QLabel(LocaliseText(t.line2), this));
  auto* buttons = new QHBoxLayout;
  BtYes = new QPushButton(LocaliseText(t.yes), this);
  BtNo = new QPushButton(LocaliseText("Burn as Data"), this);
  BtCancel = new QPushButton(LocaliseText("Cancel"), this);
  BtYes->setDefault(true);
  for (auto [button, answer] :
       {std::pair{BtYes, TAnswer::Yes}, std::pair{BtNo, TAnswer::No}, std::pair{BtCancel, TAnswer::Cancel}}) {
    buttons->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, a = answer] {
      FAnswer = a;
      accept();
    });
  }
  layout->addLayout(buttons);
  setFixedSize(sizeHint());
}

TAnswer TContentChoiceDialog::Execute() {
  FAnswer = TAnswer::Cancel;
  PlaceCentred(*this);
  exec();
  return FAnswer;
}
