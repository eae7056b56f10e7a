/*
 * Finds the folders of the suite's programs from text values in the machine-wide registry key and
 * builds program paths from them. Reading failures become "no value", so callers deal with just
 * one kind of absence. The engine and tuner paths fall back to the running program's folder, while
 * the eraser has no such fallback.
 */
#include "foundation/settings/ProgramPaths.h"

#include <QDir>
#include <QFileInfo>

#include "foundation/system/FileHelpers.h"
#include "foundation/system/LongPath.h"
#include "foundation/system/PathText.h"
#include "platform/registry/Registry.h"

namespace {

QString InFolder(const QString& folder, const QString& program) { return IncludeTrailingBackslash(folder) + program; }

}  // namespace

std::optional<QString> ReadQelMachineText(const QString& name) {
  try {
    fenwix::platform::Registry reg(fenwix::platform::HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly(QStringLiteral("\\SOFTWARE\\Qel")) || !reg.ValueExists(name)) return std::nullopt;
    return reg.ReadString(name);
  } catch (const fenwix::platform::ERegistryException&) {
    return std::nullopt;
  }
}

QString GetFenwixInstallFolder() {
  // A missing value, an empty one and a folder that no longer exists all lead to the same
  // fallback, so a stale entry does no harm to the lookup.
  QString configured = ExcludeTrailingSlash(ReadQelMachineText(QStringLiteral("Fenwix")).value_or(QString()));
  if (!configured.isEmpty() && DirectoryExistsLong(configured)) return configured;
  // Installed or not, the programs of the suite sit side by side.
  return QFileInfo(GetModulePath()).absolutePath();
}

QString GetEnginePath() { return InFolder(GetFenwixInstallFolder(), QStringLiteral("Tarvex")); }

QString GetTunerPath() { return InFolder(GetFenwixInstallFolder(), QStringLiteral("Tuner")); }

QString GetEraserFolder() {
  const QString folder = ReadQelMachineText(QStringLiteral("Eraser")).value_or(QString());
  // Emptiness is tested before the path is made absolute, so a missing value stays recognisable. A
  // relative value is resolved against the current folder.
  return folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

QString GetEraserPath() { return InFolder(GetEraserFolder(), QStringLiteral("eraser")); }
