#pragma once
// Documents, folders and URLs open with the desktop's handler (xdg-open through Qt),
// never through a shell command line.

#include <QString>

namespace fenwix::platform {

// A local path (file or folder) or a URL with a scheme. False when nothing took it.
bool OpenWithDesktop(const QString& pathOrUrl);

}  // namespace fenwix::platform
