#include "apps/manager/window/FrmMP3ConversionQueue.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/queues/MP3ConversionQueue.h"
#include "foundation/controls/ScreenPlacement.h"
#include "foundation/controls/ShellOpen.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/settings/FenwixSettings.h"

namespace {

// Colours are given as the suite stores them: 0xBBGGRR.
QColor FromBgr(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

struct TRowColours {
  int start, end;
};

TRowColours ColoursOf(TMP3ConversionStatus status) {
  switch (status) {
    case Cs_Converting: return {1543167, 8240895};
    case Cs_Converted:
    case Cs_AlreadyConverted: return {55552, 10813348};
    case Cs_FailedToOpen:
    case Cs_Canceled:
    case Cs_FailedToConvert: return {13290239, 255};
    default: return {15329769, 16777215};
  }
}

void DrawDetailedCell(const TManagerFileEntry& entry, QRect rect, QPainter& canvas, bool detailed) {
  const TMP3ConversionStatus status = entry.MP3ConversionStatus();
  const TRowColours colours = ColoursOf(status);
  if (status == Cs_Converting) rect.setRight(rect.left() + qRound((rect.width()) * entry.ConversionProgress()) - 1);
  canvas.setPen(detailed ? Qt::gray : Qt::black);
  if (status != Cs_Waiting) {
    canvas.drawRect(rect.adjusted(0, 0, -1, -1));
    rect.adjust(1, 1, -1, -1);
  }
  if (rect.width() <= 0 || rect.height() <= 0) return;
  const QColor start = FromBgr(colours.start), end = FromBgr(colours.end);
  QRect upper = rect, lower = rect;
  upper.setBottom(rect.top() + rect.height() / 2 - 1);
  lower.setTop(upper.bottom() + 1);
  QLinearGradient down(upper.topLeft(), upper.bottomLeft());
  down.setColorAt(0, start);
  down.setColorAt(1, end);
  canvas.fillRect(upper, down);
  QLinearGradient up(lower.topLeft(), lower.bottomLeft());
  up.setColorAt(0, end);
  up.setColorAt(1, start);
  canvas.fillRect(lower, up);
}

}  // namespace

TMP3RowDelegate::TMP3RowDelegate(const TMP3ConversionQueue& Queue, const bool& Detailed, QObject* parent)
    : QStyledItemDelegate(parent), FQueue(Queue), FDetailedView(Detailed) {}

void TMP3RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int row = index.row();
  if (row < 0 || row >= FQueue.Files().size()) return;
  const TManagerFileEntry& entry = *FQueue.Files()[row];
  painter->save();
  DrawDetailedCell(entry, option.rect, *painter, FDetailedView);
  if (FDetailedView) {
    painter->setPen(Qt::black);
    painter->drawText(option.rect.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      TMP3ConversionQueue::StatusText(entry));
  }
  painter->restore();
}

QSize TMP3RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  return {QStyledItemDelegate::sizeHint(option, index).width(), FDetailedView ? 20 : 4};
}

TFrmMP3ConversionQueue::TFrmMP3ConversionQueue(TFenwixProject& Project, TManagerWorkQueues& Queues, QWidget* parent)
    : QDialog(parent), FQueue(std::make_unique<TMP3ConversionQueue>(Project, Queues)) {
  setObjectName(QStringLiteral("FrmMP3ConversionQueue"));
  setWindowTitle(QStringLiteral("FenwixDVD Manager"));
  resize(520, 420);
  auto* layout = new QVBoxLayout(this);
  Lb_Caption = new QLabel(LocaliseText("MP3 conversion process"), this);
  QFont bold = Lb_Caption->font();
  bold.setBold(true);
  Lb_Caption->setFont(bold);
  layout->addWidget(Lb_Caption);
  Lb_Text = new QLabel(
      LocaliseText("<BR><P align=\"center\">Please wait while your audio files are converted <BR>The burn process will "
                   "start   automatically at conversion end...</P>"),
      this);
  Lb_Text->setTextFormat(Qt::RichText);
  Lb_Text->setWordWrap(true);
  layout->addWidget(Lb_Text);
  AdvReflectionLabel1 =
      new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(LocaliseText("Open temporary folder...")), this);
  AdvReflectionLabel1->setObjectName(QStringLiteral("AdvReflectionLabel1"));
  connect(AdvReflectionLabel1, &QLabel::linkActivated, this,
          [&Project] { OpenInExplorer(Project.Settings().We_MP3TempFolder()); });
  layout->addWidget(AdvReflectionLabel1);
  Ck_DetailedConversionQueue = new QCheckBox(LocaliseText("Show detailed view"), this);
  Ck_DetailedConversionQueue->setObjectName(QStringLiteral("Ck_DetailedConversionQueue"));
  Ck_DetailedConversionQueue->setChecked(true);
  connect(Ck_DetailedConversionQueue, &QCheckBox::toggled, this, [this](bool on) {
    FDetailedView = on;
    // Row heights follow the view.
    vst_MP3Files->doItemsLayout();
    vst_MP3Files->viewport()->update();
  });
  layout->addWidget(Ck_DetailedConversionQueue);
  vst_MP3Files = new QTreeWidget(this);
  vst_MP3Files->setObjectName(QStringLiteral("vst_MP3Files"));
  vst_MP3Files->setHeaderLabels({LocaliseText("Conversion status")});
  vst_MP3Files->setRootIsDecorated(false);
  vst_MP3Files->setUniformRowHeights(false);
  vst_MP3Files->setItemDelegate(new TMP3RowDelegate(*FQueue, FDetailedView, vst_MP3Files));
  layout->addWidget(vst_MP3Files, 1);
  auto* buttons = new QHBoxLayout;
  Bt_CancelEncoding = new QPushButton(LocaliseText("Cancel"), this);
  Bt_CancelEncoding->setObjectName(QStringLiteral("Bt_CancelEncoding"));
  buttons->addStretch();
  buttons->addWidget(Bt_CancelEncoding);
  buttons->addStretch();
  layout->addLayout(buttons);
  connect(Bt_CancelEncoding, &QPushButton::clicked, this, [this] { Bt_CancelEncodingClick(); });

  FQueue->OnEntryProgress = [this](TManagerFileEntry&) { vst_MP3Files->viewport()->update(); };
  FQueue->OnSorted = [this] { vst_MP3Files->viewport()->update(); };
  // Every file ended: the burn goes on only when each one was converted.
  FQueue->OnDone = [this] { done(FQueue->AllConverted() ? Accepted : Rejected); };
}

TFrmMP3ConversionQueue::~TFrmMP3ConversionQueue() = default;

bool TFrmMP3ConversionQueue::Execute() {
  FDetailedView = true;
  Ck_DetailedConversionQueue->setChecked(true);
  vst_MP3Files->clear();
  FCancelled = false;
  if (!FQueue->Start()) return false;
  Fill();
  PlaceCentred(*this);
  const bool ok = exec() == Accepted;
  // A view closed by the desktop (not by Cancel) stops the conversions too.
  FQueue->Cancel();
  return ok && FQueue->AllConverted();
}

QString TFrmMP3ConversionQueue::FailureText() const { return FCancelled ? QString() : FQueue->FailureText(); }

void TFrmMP3ConversionQueue::Fill() {
  for (qsizetype i = 0; i < FQueue->Files().size(); ++i) new QTreeWidgetItem(vst_MP3Files);
}

void TFrmMP3ConversionQueue::Bt_CancelEncodingClick() {
  FCancelled = true;
  FQueue->Cancel();
  reject();
}
