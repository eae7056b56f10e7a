/*
 * Answers false to each Windows version query and keeps the system description from its first use.
 */
#include "foundation/system/WindowsVersion.h"

#include "platform/system/SystemInfo.h"

bool IsWin2000() { return false; }
bool IsWinXP() { return false; }
bool IsWinVista() { return false; }
bool IsWin7() { return false; }

QString WindowsVersionName() {
  static const QString name = fenwix::platform::OsDescription();
  return name;
}
