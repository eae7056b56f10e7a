/*
 * Reduces a drop's addresses to non-empty local paths, keeping order and repeats.
 */
#include "apps/manager/window/ShellDrop.h"

#include <QMimeData>
#include <QUrl>

QStringList DroppedPaths(const QMimeData& data) {
  QStringList paths;
  for (const QUrl& url : data.urls())
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) paths << url.toLocalFile();
  return paths;
}
