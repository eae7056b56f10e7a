#include "foundation/controls/ShellOpen.h"

#include "platform/desktop/DesktopOpen.h"

bool ShellOpen(const QString& document) { return !document.isEmpty() && fenwix::platform::OpenWithDesktop(document); }

bool OpenInExplorer(const QString& path) { return !path.isEmpty() && fenwix::platform::OpenWithDesktop(path); }
