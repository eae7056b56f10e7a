#include "platform/system/ShellFolders.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <sys/stat.h>

namespace fenwix::platform {
namespace {

QString EnvFolder(const char* name) {
  const char* value = std::getenv(name);
  return (value && *value) ? QDir::cleanPath(QString::fromLocal8Bit(value)) : QString();
}

QString HomeFolder() {
  const QString home = EnvFolder("HOME");
  return home.isEmpty() ? QDir::homePath() : home;
}

QString XdgFolder(const char* name, const char* fallbackBelowHome) {
  const QString folder = EnvFolder(name);
  return folder.isEmpty() ? HomeFolder() + QLatin1Char('/') + QLatin1String(fallbackBelowHome) : folder;
}

}  // namespace

QString UserAppDataFolder() {
  const QString root = EnvFolder("FENWIX_HOME");
  return root.isEmpty() ? XdgFolder("XDG_DATA_HOME", ".local/share") : root + QStringLiteral("/appdata");
}

QString UserConfigFolder() {
  const QString root = EnvFolder("FENWIX_HOME");
  return root.isEmpty() ? XdgFolder("XDG_CONFIG_HOME", ".config") : root + QStringLiteral("/.config");
}

QString LocalAppDataFolder() { return XdgFolder("XDG_CACHE_HOME", ".cache"); }

QString AllUsersAppDataFolder() {
  const QString root = EnvFolder("FENWIX_MACHINE");
  QString folder = root.isEmpty() ? XdgFolder("XDG_DATA_HOME", ".local/share") + QStringLiteral("/fenwix-all-users")
                                  : root + QStringLiteral("/appdata");
  // Files here were shared by all users on Windows; here they stay with their user.
  if (!QDir(folder).exists() && QDir().mkpath(folder)) {
    ::chmod(QFile::encodeName(folder).constData(), S_IRWXU);
  }
  return folder;
}

QString FontsFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share") + QStringLiteral("/fonts"); }

}  // namespace fenwix::platform
