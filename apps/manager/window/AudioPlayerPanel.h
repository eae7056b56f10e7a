#pragma once
// The player panel of the main window over TAudioPreview: Play, Stop and Loop as
// toggle buttons, the seek bar with its time, and the file list's double click.

#include <QWidget>

class QProgressBar;
class QToolButton;
class QTreeView;
class TAudioPreview;
class TProjectFileListModel;

class TAudioPlayerPanel : public QWidget {
 public:
  // The panel goes into host; a double click on a file of fileList previews it, and the
  // file that plays is drawn bold there.
  TAudioPlayerPanel(TAudioPreview& Preview, QTreeView& FileList, TProjectFileListModel& Files, QWidget& Host);

  QProgressBar* Seeker() const { return AudioTB_Seeker; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlayFocused();
  void Refresh();

  TAudioPreview& FPreview;
  QTreeView& FFileList;
  TProjectFileListModel& FFiles;
  QToolButton *AudioTB_Play, *AudioTB_Stop, *AudioTB_Loop, *AudioTB_Mute, *AudioTB_Up, *AudioTB_Down, *VolumeDD;
  QProgressBar* AudioTB_Seeker;
};
