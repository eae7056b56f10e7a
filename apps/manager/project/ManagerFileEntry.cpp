#include "apps/manager/project/ManagerFileEntry.h"

#include <QMimeDatabase>
#include <cmath>

#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/project/ProjectFileText.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/system/PathText.h"

TManagerFileEntry::TManagerFileEntry(TManagerFolderEntry* aParent, TFenwixProject* aProject)
    : TManagerBaseEntry(aParent, aProject, false) {}

QString TManagerFileEntry::MediaPath() const { return Parent()->MediaPath() + TargetName(); }

bool TManagerFileEntry::UpdateShellInfo() {
  FShellInfoRead = true;
  if (OriginalPath().startsWith(QLatin1String("iso<"), Qt::CaseInsensitive)) return false;
  const QMimeType type = QMimeDatabase().mimeTypeForFile(OriginalPath());
  if (!type.isValid()) return false;
  FFileDescription = type.comment().left(80);
  return true;
}

QString TManagerFileEntry::FileDescription() {
  if (!FShellInfoRead) UpdateShellInfo();
  return FFileDescription;
}

std::int64_t TManagerFileEntry::MP3ConvertedSize() const {
  return static_cast<std::int64_t>(
      std::trunc(static_cast<double>(Duration()) * Project()->MP3TargetBitrateKps() / 8000.0));
}

QString TManagerFileEntry::GetFileListLine(bool ForCommandLine) const {
  QString source = OriginalPath();
  const QString folder = Parent()->MediaPath();
  if (ForCommandLine && Project()->ProjectMode() == PROJECT_KIND_AUDIOMP3) {
    // The converted file that the MP3 queue wrote for this entry.
    QString relative = folder + ChangeFileExtPart(TargetName(), QStringLiteral(".mp3"));
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    source = IncludeTrailingBackslash(Project()->Settings().We_MP3TempFolder()) + relative;
  }
  QString line = EscapeListField(source);
  const bool withTarget = TargetName() != JolietName();
  if (!folder.isEmpty() || withTarget) line += QLatin1Char('\t') + EscapeListField(folder);
  if (withTarget) line += QLatin1Char('\t') + EscapeListField(TargetName());
  if (AudioStreamIndex() > 0) line += QLatin1Char('|') + QString::number(AudioStreamIndex());
  return line;
}
