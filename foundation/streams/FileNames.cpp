#include "foundation/streams/FileNames.h"

#include <QFile>
#include <system_error>

namespace fenwix::streams {

std::filesystem::path ToPath(const QString& name) {
  return std::filesystem::path(QFile::encodeName(name).toStdString());
}

QString ExtractFilePath(const QString& name) {
  const qsizetype slash = name.lastIndexOf(u'/');
  return slash < 0 ? QString() : name.left(slash + 1);
}

QString ExtractFileDir(const QString& name) {
  const qsizetype slash = name.lastIndexOf(u'/');
  if (slash < 0) return QString();
  return slash == 0 ? QStringLiteral("/") : name.left(slash);
}

QString ExtractFileName(const QString& name) { return name.mid(name.lastIndexOf(u'/') + 1); }

QString ExtractFileExt(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 || dot < name.lastIndexOf(u'/') ? QString() : name.mid(dot);
}

QString ChangeFileExt(const QString& name, const QString& ext) {
  return name.left(name.size() - ExtractFileExt(name).size()) + ext;
}

QString IncludeTrailingPathDelimiter(const QString& path) {
  return path.endsWith(u'/') ? path : path + u'/';
}

QString MakeRelativeFileName(const QString& Base, const QString& name) {
  if (!Base.isEmpty() && name.startsWith(Base, Qt::CaseInsensitive)) return name.mid(Base.size());
  return name;
}

bool FileExists(const QString& name) {
  std::error_code ec;
  return !name.isEmpty() && std::filesystem::is_regular_file(ToPath(name), ec);
}

int64_t GetFileSize64(const QString& name) {
  std::error_code ec;
  const auto path = ToPath(name);
  if (name.isEmpty() || !std::filesystem::is_regular_file(path, ec)) return 0;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<int64_t>(size);
}

QString FindFileNoCase(const QString& folder, const QString& name) {
  const QString exact = folder + name;
  if (FileExists(exact)) return exact;
  std::error_code ec;
  const auto dir = ToPath(folder.isEmpty() ? QStringLiteral(".") : folder);
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const QString entry = QFile::decodeName(it->path().filename().c_str());
    if (entry.compare(name, Qt::CaseInsensitive) == 0 && it->is_regular_file(ec)) return folder + entry;
  }
  return exact;
}

}  // namespace fenwix::streams
