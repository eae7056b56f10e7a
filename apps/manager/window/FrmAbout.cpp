#include "apps/manager/window/FrmAbout.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/controls/ScreenPlacement.h"
#include "foundation/controls/ShellOpen.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/system/VersionInfo.h"
#include "media/ff/AvLibraries.h"

namespace {

QString VersionText(unsigned v) { return QStringLiteral("%1.%2.%3").arg(v >> 16).arg((v >> 8) & 0xff).arg(v & 0xff); }

}  // namespace

TFrm_About::TFrm_About(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Frm_About"));
  setWindowTitle(LocaliseText("About"));
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(QStringLiteral("<b>Fenwix Manager 5</b>"), this);
  title->setObjectName(QStringLiteral("Lb_Title"));
  layout->addWidget(title);
  Lv_Versions = new QTreeWidget(this);
  Lv_Versions->setObjectName(QStringLiteral("Lv_Versions"));
  Lv_Versions->setRootIsDecorated(false);
  Lv_Versions->header()->setSectionResizeMode(QHeaderView::Stretch);
  Lv_Versions->setMinimumWidth(420);
  layout->addWidget(Lv_Versions);
  auto* notice = new QLabel(this);
  notice->setObjectName(QStringLiteral("HTML_Notices"));
  notice->setWordWrap(true);
  notice->setText(LocaliseText("This software uses libraries from the FFmpeg project under the LGPLv2.1.") +
                  QStringLiteral(" <a href=\"https://ffmpeg.org\">https://ffmpeg.org</a><br>") +
                  LocaliseText("Its user interface is built with the Qt toolkit under the LGPLv3.") +
                  QStringLiteral(" <a href=\"https://www.qt.io\">https://www.qt.io</a>"));
  connect(notice, &QLabel::linkActivated, this, [](const QString& link) { ShellOpen(link); });
  layout->addWidget(notice);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(LocaliseText("Close"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

void TFrm_About::Execute() {
  PlaceCentred(*this);
  exec();
}

void TFrm_About::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Lv_Versions->setHeaderLabels({LocaliseText("File"), LocaliseText("Version")});
  Lv_Versions->clear();
  const QString program = QCoreApplication::applicationFilePath();
  QString version;
  Addfiletolist(QFileInfo(program).fileName(), !QFileInfo::exists(program)            ? LocaliseText("file not found")
                                               : GetFileVersionText(program, version) ? version.replace(',', '.')
                                                                                      : LocaliseText("none"));
  // The FFmpeg libraries are found by the loader, not in the program's folder.
  const bool loaded = LoadAvLibraries(false);
  const QString missing = LocaliseText("file not found");
  Addfiletolist(QStringLiteral("libavcodec"), loaded ? VersionText(Avcodec().avcodec_version()) : missing);
  Addfiletolist(QStringLiteral("libavformat"), loaded ? VersionText(Avformat().avformat_version()) : missing);
  Addfiletolist(QStringLiteral("libavutil"), loaded ? VersionText(Avutil().avutil_version()) : missing);
}

void TFrm_About::Addfiletolist(const QString& name, const QString& version) {
  new QTreeWidgetItem(Lv_Versions, {name, version});
}
