#pragma once
// The modal view that converts every file of an MP3 project before its burn, one row
// per file drawn as a two-tone bar of its state, over TMP3ConversionQueue.

#include <QDialog>
#include <QStyledItemDelegate>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class TFenwixProject;
class TManagerFileEntry;
class TManagerWorkQueues;
class TMP3ConversionQueue;

// Draws a row: the status colours in two gradients (the upper half from the start
// colour to the end one, the lower half back), the status line in the detailed view.
class TMP3RowDelegate : public QStyledItemDelegate {
 public:
  TMP3RowDelegate(const TMP3ConversionQueue& Queue, const bool& Detailed, QObject* parent);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  const TMP3ConversionQueue& FQueue;
  const bool& FDetailedView;
};

class TFrmMP3ConversionQueue : public QDialog {
 public:
  TFrmMP3ConversionQueue(TFenwixProject& Project, TManagerWorkQueues& Queues, QWidget* parent = nullptr);
  ~TFrmMP3ConversionQueue() override;

  // True when every file was converted and the view closed itself; false when there is
  // nothing to convert, when cancelled, or when a file failed (FailureText says which).
  bool Execute();
  // The files that failed in the last Execute; empty when it was cancelled.
  QString FailureText() const;
  void Bt_CancelEncodingClick();
  TMP3ConversionQueue& Queue() { return *FQueue; }

 private:
  void Fill();

  std::unique_ptr<TMP3ConversionQueue> FQueue;
  bool FDetailedView = true;
  bool FCancelled = false;
  QLabel* Lb_Caption = nullptr;
  QLabel* Lb_Text = nullptr;
  QLabel* AdvReflectionLabel1 = nullptr;
  QCheckBox* Ck_DetailedConversionQueue = nullptr;
  QTreeWidget* vst_MP3Files = nullptr;
  QPushButton* Bt_CancelEncoding = nullptr;
};
