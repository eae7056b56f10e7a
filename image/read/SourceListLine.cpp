#include "image/read/SourceListLine.h"

#include <QStringList>
#include <sys/vfs.h>

namespace {

QString ToMediaSeparators(QString path) { return path.replace(QLatin1Char('/'), QLatin1Char('\\')); }

QString Join(const QString& folder, const QString& name) {
  if (name.isEmpty()) return folder;
  return folder.isEmpty() || folder == QLatin1String("\\") ? QLatin1Char('\\') + name
                                                           : folder + QLatin1Char('\\') + name;
}

QString WithoutTrailingDelimiter(QString path) {
  while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))) path.chop(1);
  return path;
}

QString ParentOf(const QString& path) {
  const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return cut <= 0 ? QString() : path.left(cut);
}

QString LastPart(const QString& path) {
  const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return path.mid(cut + 1);
}

// The statfs magic numbers of the file systems the classes name (linux/magic.h).
constexpr long kNfs = 0x6969, kSmb = 0x517B, kCifs = 0xFF534D42, kSmb2 = 0xFE534D42;
constexpr long kIso9660 = 0x9660, kUdf = 0x15013346;

}  // namespace

std::optional<TSourceListLine> ParseSourceListLine(const QString& text) {
  QString line = text.trimmed();
  if (const qsizetype bar = line.indexOf(QLatin1Char('|')); bar >= 0) line.truncate(bar);
  const QStringList parts = line.split(QLatin1Char('\t'));
  TSourceListLine l;
  l.Source = parts.value(0).trimmed();
  l.Target = parts.value(1).trimmed();
  l.NewName = parts.value(2).trimmed();
  for (const char* pattern : {"\\*.*", "/*.*"}) {
    if (const qsizetype at = l.Source.indexOf(QLatin1String(pattern)); at >= 0) {
      l.Source.remove(at, 4);
      break;
    }
  }
  if (l.Source.isEmpty() || l.Source.startsWith(QLatin1Char(';'))) return std::nullopt;
  return l;
}

std::optional<TIsoSourcePath> SplitIsoSource(const QString& source) {
  if (!source.startsWith(QLatin1String("iso<"), Qt::CaseInsensitive)) return std::nullopt;
  const qsizetype close = source.indexOf(QLatin1Char('>'), 4);
  if (close < 0) return std::nullopt;
  return TIsoSourcePath{source.mid(4, close - 4), source.mid(close + 1)};
}

QString SourcePathWithoutDrive(const QString& path) {
  QString p = ToMediaSeparators(WithoutTrailingDelimiter(path));
  if (p.startsWith(QLatin1String("\\\\")))
    p.remove(0, 1);  // a network path keeps one backslash
  else if (p.size() >= 2 && p[1] == QLatin1Char(':'))
    p.remove(0, 2);
  if (!p.startsWith(QLatin1Char('\\'))) p.prepend(QLatin1Char('\\'));
  return p == QLatin1String("\\") ? QString() : p;
}

QString FolderLineDestination(const TSourceListLine& line, bool preserveSourcePath, bool useFolderName) {
  const QString folder = WithoutTrailingDelimiter(line.Source);
  if (line.Target.isEmpty() && preserveSourcePath) return SourcePathWithoutDrive(folder);
  if (!useFolderName) return line.Target;
  const QString name = LastPart(folder);
  // A bare drive ("D:") or the file-system root has no name of its own.
  if (name.isEmpty() || name.endsWith(QLatin1Char(':'))) return line.Target;
  return Join(line.Target, name);
}

QString FileLineDestination(const TSourceListLine& line, bool preserveSourcePath) {
  if (!(line.Target.isEmpty() && preserveSourcePath)) return line.Target;
  return SourcePathWithoutDrive(ParentOf(line.Source));
}

QString IsoLineDestination(const TSourceListLine& line, const TIsoSourcePath& iso, bool preserveSourcePath) {
  if (!(line.Target.isEmpty() && preserveSourcePath)) return line.Target;
  return ToMediaSeparators(ParentOf(iso.Inner));
}

TSourceDriveClass SourceDriveClass(const QString& path) {
  if (path.size() > 3 && path.startsWith(QLatin1String("\\\\"))) return TSourceDriveClass::Remote;
  struct statfs fs {};
  if (statfs(path.toLocal8Bit().constData(), &fs) != 0) return TSourceDriveClass::Fixed;
  switch (static_cast<long>(fs.f_type)) {
    case kNfs:
    case kSmb:
    case kCifs:
    case kSmb2: return TSourceDriveClass::Remote;
    case kIso9660:
    case kUdf: return TSourceDriveClass::Removable;
    default: return TSourceDriveClass::Fixed;
  }
}
