#include "apps/manager/project/ManagerFileEntry.h"

#include <QMimeDatabase>
#include <cmath>

#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/project/ProjectFileText.h"
#include "foundation/locale/LocaliseText.h"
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

namespace {
QString Stem(const QString& name) { return ChangeFileExtPart(name, QString()); }
}  // namespace

QString TManagerFileEntry::MP3OutputName() const {
  const QString name = TargetName();
  const QString stem = Stem(name);
  for (int i = 0; i < Parent()->FileCount(false); ++i) {
    const TManagerFileEntry* sibling = Parent()->File(i);
    if (sibling != this && Stem(sibling->TargetName()).compare(stem, Qt::CaseInsensitive) == 0)
      return name + QStringLiteral(".mp3");
  }
  return stem + QStringLiteral(".mp3");
}

QString TManagerFileEntry::MP3OutputPath(QString* error) const {
  QStringList pieces = Parent()->MediaPath().split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  pieces << MP3OutputName();
  for (const QString& piece : pieces) {
    if (!IsPlainEntryName(piece)) {
      if (error)
        *error = LocaliseText(QStringLiteral("The name \"%1\" of \"%2\" would leave the MP3 folder"))
                     .arg(piece, OriginalPath());
      return {};
    }
  }
  return IncludeTrailingBackslash(Project()->Settings().We_MP3TempFolder()) + pieces.join(QLatin1Char('/'));
}

QString TManagerFileEntry::GetFileListLine(bool ForCommandLine) const {
  QString source = OriginalPath();
  const QString folder = Parent()->MediaPath();
  if (ForCommandLine && Project()->ProjectMode() == PROJECT_KIND_AUDIOMP3) {
    // The converted file that the MP3 queue wrote for this entry.
    const QString converted = MP3OutputPath();
    if (!converted.isEmpty()) source = converted;
  }
  QString line = EscapeListField(source);
  const bool withTarget = TargetName() != JolietName();
  if (!folder.isEmpty() || withTarget) line += QLatin1Char('\t') + EscapeListField(folder);
  if (withTarget) line += QLatin1Char('\t') + EscapeListField(TargetName());
  if (AudioStreamIndex() > 0) line += QLatin1Char('|') + QString::number(AudioStreamIndex());
  return line;
}
