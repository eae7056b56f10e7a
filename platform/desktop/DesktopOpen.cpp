#include "platform/desktop/DesktopOpen.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QFileInfo>
#include <QUrl>

namespace fenwix::platform {

bool OpenWithDesktop(const QString& pathOrUrl) {
  // The desktop services need the GUI application object.
  if (pathOrUrl.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  // A text with a scheme ("https://", "file:") is a URL; everything else is a path,
  // so a file name with a ":" is never read as a scheme.
  const QUrl asUrl(pathOrUrl, QUrl::StrictMode);
  const bool isUrl = asUrl.isValid() && asUrl.scheme().size() > 1 && !QFileInfo::exists(pathOrUrl);
  const QUrl url = isUrl ? asUrl : QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath());
  return QDesktopServices::openUrl(url);
}

}  // namespace fenwix::platform
