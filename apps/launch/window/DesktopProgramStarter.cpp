#include "apps/launch/window/DesktopProgramStarter.h"

#include <QProcess>

#include "platform/desktop/DesktopOpen.h"

bool TDesktopProgramStarter::StartProgram(const QString& program, const QStringList& args) {
  return !program.isEmpty() && QProcess::startDetached(program, args);
}

bool TDesktopProgramStarter::OpenUrl(const QString& url) { return fenwix::platform::OpenWithDesktop(url); }
