#include "apps/manager/window/FrmAudiotrackSelection.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/controls/ScreenPlacement.h"
#include "audiosource/source/AudioSource.h"
#include "audiosource/source/AudioSourceItem.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/system/Format.h"

TFrm_AudiotrackSelection::TFrm_AudiotrackSelection(QWidget* parent)
    : QDialog(parent), FPlayingItem(std::make_unique<TAudioSourceItem>()) {
  setObjectName(QStringLiteral("Frm_AudiotrackSelection"));
  setWindowTitle(LocaliseText("Audio track selection"));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(
      LocaliseText("This multimedia file contains more than one audio track.<BR>Please select the audio track you    "
                   "want to use :"),
      this);
  text->setObjectName(QStringLiteral("Lb_Description"));
  text->setTextFormat(Qt::RichText);
  text->setAlignment(Qt::AlignCenter);
  layout->addWidget(text);
  Lv_AudioTracks = new QListWidget(this);
  Lv_AudioTracks->setObjectName(QStringLiteral("Lv_AudioTracks"));
  layout->addWidget(Lv_AudioTracks, 1);
  auto* buttons = new QDialogButtonBox(this);
  Bt_Ok = buttons->addButton(LocaliseText("Ok"), QDialogButtonBox::AcceptRole);
  Bt_Ok->setObjectName(QStringLiteral("Bt_Ok"));
  buttons->addButton(LocaliseText("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("Bt_Cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  connect(Lv_AudioTracks, &QListWidget::itemSelectionChanged, this, [this] {
    const QList<QListWidgetItem*> selected = Lv_AudioTracks->selectedItems();
    if (!selected.isEmpty()) ChooseRow(Lv_AudioTracks->row(selected.first()));
  });
  connect(Lv_AudioTracks, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    // A check box clicked on: its row is the choice, or none when it was unchecked.
    const int row = Lv_AudioTracks->row(item);
    if (item->checkState() == Qt::Checked)
      ChooseRow(row);
    else if (row == FTrackIndex)
      ChooseRow(-1);
  });
  resize(460, 260);
}

TFrm_AudiotrackSelection::~TFrm_AudiotrackSelection() = default;

void TFrm_AudiotrackSelection::ChooseRow(int row) {
  const QSignalBlocker block(Lv_AudioTracks);
  for (int i = 0; i < Lv_AudioTracks->count(); ++i)
    Lv_AudioTracks->item(i)->setCheckState(i == row ? Qt::Checked : Qt::Unchecked);
  FTrackIndex = row;
  Bt_Ok->setEnabled(row >= 0);
}

int TFrm_AudiotrackSelection::Execute(const QString& fileName) {
  if (!FPlayingItem->Load(fileName, false)) return -1;
  const TAudioSource& source = FPlayingItem->AvAudio();
  const int count = source.StreamCount();
  // Nothing to choose from: no question.
  if (count == 0) return -1;
  if (count == 1) return 0;
  Lv_AudioTracks->clear();
  for (int i = 0; i < count; ++i) {
    auto* item = new QListWidgetItem(
        Format(QStringLiteral("%s #%d : %s "), {LocaliseText("Audio track"), i + 1, source.Streams(i).Description()}),
        Lv_AudioTracks);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  FTrackIndex = -1;
  Bt_Ok->setEnabled(false);
  PlaceCentred(*this);
  const int result = exec() == QDialog::Accepted ? FTrackIndex : -1;
  FPlayingItem->Close();
  return result;
}
