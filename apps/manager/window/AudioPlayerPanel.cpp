#include "apps/manager/window/AudioPlayerPanel.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>

#include "apps/manager/project/ManagerFileEntry.h"
#include "apps/manager/window/AudioPreview.h"
#include "apps/manager/window/ProjectFileListModel.h"
#include "foundation/locale/LocaliseText.h"

namespace {

TManagerFileEntry* FileEntryOf(const TProjectFileListModel& files, const QModelIndex& index) {
  return dynamic_cast<TManagerFileEntry*>(files.EntryAt(index));
}

QToolButton* Button(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& hint, bool toggle) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setIcon(parent->style()->standardIcon(icon));
  b->setToolTip(hint);
  b->setCheckable(toggle);
  b->setAutoRaise(true);
  return b;
}

}  // namespace

TAudioPlayerPanel::TAudioPlayerPanel(TAudioPreview& Preview, QTreeView& FileList, TProjectFileListModel& Files,
                                     QWidget& Host)
    : QWidget(&Host), FPreview(Preview), FFileList(FileList), FFiles(Files) {
  setObjectName(QStringLiteral("AudioPlayerPanel"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  AudioTB_Play = Button(this, "AudioTB_Play", QStyle::SP_MediaPlay, LocaliseText("Play"), true);
  AudioTB_Stop = Button(this, "AudioTB_Stop", QStyle::SP_MediaStop, LocaliseText("Stop"), true);
  AudioTB_Loop = Button(this, "AudioTB_Loop", QStyle::SP_BrowserReload, LocaliseText("Loop"), true);
  AudioTB_Mute = Button(this, "AudioTB_Mute", QStyle::SP_MediaVolume, LocaliseText("Mute"), false);
  AudioTB_Up = Button(this, "AudioTB_Up", QStyle::SP_ArrowUp, LocaliseText("Move up"), false);
  AudioTB_Down = Button(this, "AudioTB_Down", QStyle::SP_ArrowDown, LocaliseText("Move down"), false);
  VolumeDD = Button(this, "VolumeDD", QStyle::SP_MediaVolume, LocaliseText("Volume"), false);
  AudioTB_Seeker = new QProgressBar(this);
  AudioTB_Seeker->setObjectName(QStringLiteral("AudioTB_Seeker"));
  AudioTB_Seeker->setRange(0, TAudioPreview::kSeekMax);
  AudioTB_Seeker->setTextVisible(true);
  AudioTB_Seeker->setMaximumHeight(18);
  AudioTB_Seeker->installEventFilter(this);
  for (QToolButton* b : {AudioTB_Play, AudioTB_Stop, AudioTB_Loop, AudioTB_Mute}) layout->addWidget(b);
  layout->addWidget(AudioTB_Seeker, 1);
  for (QToolButton* b : {VolumeDD, AudioTB_Up, AudioTB_Down}) layout->addWidget(b);
  // Mute, volume and track order have no action yet: shown, but never live-looking.
  for (QToolButton* b : {AudioTB_Mute, VolumeDD, AudioTB_Up, AudioTB_Down}) b->setEnabled(false);
  Host.setLayout(new QHBoxLayout);
  Host.layout()->setContentsMargins(0, 0, 0, 0);
  Host.layout()->addWidget(this);

  FPreview.FocusedEntry = [this] { return FileEntryOf(FFiles, FFileList.currentIndex()); };
  FPreview.EntryAfter = [this](TManagerFileEntry* entry) -> TManagerFileEntry* {
    bool found = false;
    for (int row = 0; row < FFiles.rowCount(); ++row) {
      TManagerFileEntry* e = FileEntryOf(FFiles, FFiles.index(row, 0));
      if (found && e) return e;
      found = found || e == entry;
    }
    return nullptr;
  };
  FPreview.OnChanged = [this] { Refresh(); };
  connect(AudioTB_Play, &QToolButton::clicked, this, [this] { PlayFocused(); });
  connect(AudioTB_Stop, &QToolButton::clicked, this, [this] { FPreview.Stop(); });
  connect(AudioTB_Loop, &QToolButton::toggled, this, [this](bool on) { FPreview.SetLoop(on); });
  // The player is shown for the audio kinds only; a double click elsewhere is no preview.
  connect(&FFileList, &QTreeView::doubleClicked, this, [this, &Host](const QModelIndex& index) {
    if (Host.isHidden()) return;
    if (TManagerFileEntry* entry = FileEntryOf(FFiles, index)) FPreview.PlayEntry(*entry);
  });
  Refresh();
}

void TAudioPlayerPanel::PlayFocused() {
  if (TManagerFileEntry* entry = FPreview.FocusedEntry()) {
    FPreview.PlayEntry(*entry);
  } else {
    Refresh();
  }
}

void TAudioPlayerPanel::Refresh() {
  AudioTB_Play->setChecked(FPreview.PlayDown());
  AudioTB_Stop->setChecked(FPreview.StopDown());
  AudioTB_Loop->setChecked(FPreview.LoopDown());
  AudioTB_Seeker->setValue(FPreview.SeekValue());
  AudioTB_Seeker->setFormat(FPreview.SeekText());
  FFiles.SetBoldFile(FPreview.PlayingFile());
}

bool TAudioPlayerPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched != AudioTB_Seeker) return QWidget::eventFilter(watched, event);
  const auto fraction = [this](QEvent* e) {
    return static_cast<QMouseEvent*>(e)->position().x() / std::max(1, AudioTB_Seeker->width());
  };
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      FPreview.SeekPressed();
      FPreview.SeekMoved(fraction(event));
      return true;
    case QEvent::MouseMove: FPreview.SeekMoved(fraction(event)); return true;
    case QEvent::MouseButtonRelease:
      FPreview.SeekReleased();
      Refresh();
      return true;
    default: return QWidget::eventFilter(watched, event);
  }
}
