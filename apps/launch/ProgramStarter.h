#pragma once
// Starts another program with an argument vector, never through a shell, and opens web
// pages; an interface so that tests can stand in for both. The desktop's own starter
// opens pages through Qt Gui, so it lives with the windows (apps/launch/window).

#include <QString>
#include <QStringList>

class IProgramStarter {
 public:
  virtual ~IProgramStarter() = default;
  // Starts program detached with args; false when it could not be started.
  virtual bool StartProgram(const QString& program, const QStringList& args) = 0;
  // Opens url in the user's browser; false when nothing could open it.
  virtual bool OpenUrl(const QString& url) = 0;
};
