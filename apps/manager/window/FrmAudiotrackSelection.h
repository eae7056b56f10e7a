#pragma once
// Asks which audio stream of a media file with several the project uses.

#include <QDialog>
#include <memory>

class QListWidget;
class QPushButton;
class TAudioSourceItem;

class TFrm_AudiotrackSelection : public QDialog {
 public:
  explicit TFrm_AudiotrackSelection(QWidget* parent = nullptr);
  ~TFrm_AudiotrackSelection() override;

  // The audio stream chosen: 0 without a question for a file with one, -1 when the file
  // cannot be read, holds none, or the question was cancelled.
  int Execute(const QString& fileName);

 private:
  // Checks row alone and takes it as the choice; a row of -1 clears the choice.
  void ChooseRow(int row);

  std::unique_ptr<TAudioSourceItem> FPlayingItem;
  int FTrackIndex = -1;
  QListWidget* Lv_AudioTracks = nullptr;
  QPushButton* Bt_Ok = nullptr;
};
