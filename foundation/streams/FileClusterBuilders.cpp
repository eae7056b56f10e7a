// The builders and class functions that fill a TFileCluster from a first file.

#include <QRegularExpression>

#include "foundation/streams/FileCluster.h"
#include "foundation/streams/FileClusterStream.h"
#include "foundation/system/FileHelpers.h"
#include "foundation/system/LongPath.h"
#include "foundation/system/PathText.h"

namespace {

// Part k of a spanned set: the base name's extension loses its last two characters
// and gets k in two or more digits (x.cache -> x.cac00, x.cac01 ... x.cac100).
QString SpannedPartName(const QString& BaseName, int64_t k) {
  QString ext = ExtractFileExtPart(BaseName);
  ext.chop(2);
  if (ext.isEmpty()) ext = QStringLiteral(".");
  return ChangeFileExtPart(BaseName, ext + QString::asprintf("%2.2lld", static_cast<long long>(k)));
}

QString VobPartName(int titleSet, int part) { return QString::asprintf("VTS_%.2d_%d.VOB", titleSet, part); }

// The part digit of a VOB name: 0 for VIDEO_TS.VOB, else its 8th character, -1 when
// that is no digit.
int VobPartDigit(const QString& name) {
  if (name.compare(QStringLiteral("VIDEO_TS.VOB"), Qt::CaseInsensitive) == 0) return 0;
  if (name.size() < 8 || !name[7].isDigit()) return -1;
  return name[7].digitValue();
}

QString WithPartDigit(QString name, int digit) {
  name[7] = QChar(u'0' + digit);
  return name;
}

}  // namespace

void TFileCluster::BuildCluster(const QString& FirstFile) {
  SetPath(ExtractFileDirPart(FirstFile, true));
  const QString ext = ExtractFileExtPart(FirstFile);
  if (ext.compare(QStringLiteral(".vob"), Qt::CaseInsensitive) == 0) {
    BuildVobReaderCluster(FirstFile);
  } else if (ext.compare(QStringLiteral(".avi"), Qt::CaseInsensitive) == 0 && FileExistsLong(FirstFile)) {
    AddFileAtom(FirstFile);
  } else {
    BuildTsReaderCluster(FirstFile);
  }
}

void TFileCluster::BuildSingleFileCluster(const QString& aFile) {
  SetPath(ExtractFileDirPart(aFile, true));
  AddFileAtom(aFile);
}

void TFileCluster::BuildMultiFileCluster(const QStringList& FileList) {
  Clear();
  for (const QString& name : FileList)
    if (FileExistsLong(name)) AddFileAtom(name);
}

void TFileCluster::BuildTsReaderCluster(const QString& FirstFile) {
  Clear();
  const QString folder = ExtractFileDirPart(FirstFile, true);
  const QString name = ExtractFileNamePart(FirstFile);
  const QString base = ChangeFileExtPart(name, QString());
  AddFileAtom(FirstFile);
  auto numbered = [&](const QString& series, int i) { return folder + series + QString::asprintf(".%.3d", i); };
  const QString series = FileExistsLong(numbered(base, 1)) ? base : name;
  // FirstFile may itself be a part of the series (movie.001, movie.002): the parts
  // after it follow, so that none is listed twice.
  const QString ext = ExtractFileExtPart(name);
  const int partNumber = ext.mid(1).toInt();
  const bool isPart = series == base && partNumber > 0 && name == series + QString::asprintf(".%.3d", partNumber);
  const int first = isPart ? partNumber + 1 : 1;
  for (int i = first; i <= 998 && FileExistsLong(numbered(series, i)); ++i) AddFileAtom(numbered(series, i));
  if (Count() != 1) return;

  // clip.01.mpg continues with clip.02.mpg, clip.03.mpg ... in the same width.
  const QString stem = name.left(name.size() - ext.size());
  static const QRegularExpression digits(QStringLiteral("^(.*)\\.([0-9]+)$"));
  const auto match = digits.match(stem);
  if (!match.hasMatch()) return;
  const QString prefix = match.captured(1);
  const int width = static_cast<int>(match.capturedLength(2));
  for (qlonglong k = match.captured(2).toLongLong() + 1;; ++k) {
    const QString next = folder + prefix + u'.' + QStringLiteral("%1").arg(k, width, 10, QChar(u'0')) + ext;
    if (!FileExistsLong(next)) break;
    AddFileAtom(next);
  }
}

void TFileCluster::BuildVobReaderCluster(const QString& FirstFile, IFileSystem* FileSystem) {
  Clear();
  const QString folder = ExtractFileDirPart(FirstFile, true);
  const QString name = ExtractFileNamePart(FirstFile);
  const int d = VobPartDigit(name);
  if (!FileSystem) {
    AddFileAtom(FindFileNoCase(folder, name));
    if (d <= 0) return;
    for (int digit = d + 1; digit <= 9; ++digit) {
      const QString next = FindFileNoCase(folder, WithPartDigit(name, digit));
      if (!FileExistsLong(next)) break;
      AddFileAtom(next);
    }
    return;
  }
  QString dir = ExtractFileDirPart(FirstFile);
  if (dir.isEmpty() || dir == QStringLiteral("/")) dir = QStringLiteral("/VIDEO_TS");
  const auto entries = FileSystem->FindFolder(dir);
  if (!entries) return;
  if (d <= 0) {
    AddInterfacedFileAtom(entries->FindEntry(d < 0 ? FirstFile : name));
    return;
  }
  for (int digit = d; digit <= 9; ++digit) {
    auto entry = entries->FindEntry(WithPartDigit(name, digit));
    if (!entry) break;
    AddInterfacedFileAtom(std::move(entry));
  }
}

void TFileCluster::BuildVobSetReaderCluster(const QString& FileSet, bool Menu) {
  Clear();
  const QString folder = ExtractFileDirPart(FileSet, true);
  const QString name = ExtractFileNamePart(FileSet);
  bool isNumber = false;
  int nn = name.mid(4, 2).toInt(&isNumber);
  if (!isNumber) nn = 0;
  auto addIfExists = [&](const QString& part) {
    const QString file = FindFileNoCase(folder, part);
    if (!FileExistsLong(file)) return false;
    AddFileAtom(file);
    return true;
  };
  if (nn == 0) {
    addIfExists(ChangeFileExtPart(name, QStringLiteral(".VOB")));
  } else if (Menu) {
    addIfExists(VobPartName(nn, 0));
  } else {
    for (int part = 1; part <= 9 && addIfExists(VobPartName(nn, part)); ++part) {
    }
  }
}

void TFileCluster::BuildVobWriterCluster(int TitleSet_Number, bool Menu) {
  Clear();
  if (Menu) {
    AddFileAtom(FPath + QStringLiteral("VIDEO_TS.VOB"), kVobFileSizeLimit);
    return;
  }
  for (int part = 1; part <= 9; ++part) AddFileAtom(FPath + VobPartName(TitleSet_Number, part), kVobFileSizeLimit);
}

void TFileCluster::BuildSpannedWriterFileCluster(const QString& BaseName, int64_t FileCount, int64_t BaseSize) {
  Clear();
  if (FileCount <= 0) return;
  AddFileAtom(FPath + BaseName, BaseSize);
  for (int64_t k = 0; k < FileCount - 1; ++k) AddFileAtom(FPath + SpannedPartName(BaseName, k), BaseSize);
}

void TFileCluster::BuildSpannedReaderFileCluster(const QString& BaseName) {
  Clear();
  if (!FileExistsLong(FPath + BaseName)) return;
  AddFileAtom(FPath + BaseName);
  // No upper bound: the writer numbers its parts on past 99 (x.cac100 ...).
  for (int64_t k = 0; FileExistsLong(FPath + SpannedPartName(BaseName, k)); ++k)
    AddFileAtom(FPath + SpannedPartName(BaseName, k));
}

std::unique_ptr<TFileCluster> TFileCluster::CreateCluster(const QString& FirstFile) {
  auto cluster = std::make_unique<TFileCluster>();
  cluster->SetPath(ExtractFileDirPart(FirstFile, true));
  cluster->BuildCluster(FirstFile);
  return cluster;
}

std::unique_ptr<TFileCluster> TFileCluster::CreateTsCluster(const QString& FirstFile) {
  auto cluster = std::make_unique<TFileCluster>();
  cluster->SetPath(ExtractFileDirPart(FirstFile, true));
  cluster->BuildTsReaderCluster(FirstFile);
  return cluster;
}

std::unique_ptr<TFileCluster> TFileCluster::CreateVobCluster(const QString& FirstFile) {
  auto cluster = std::make_unique<TFileCluster>();
  cluster->SetPath(ExtractFileDirPart(FirstFile, true));
  cluster->BuildVobReaderCluster(FirstFile);
  return cluster;
}

std::unique_ptr<TFileCluster> TFileCluster::CreateVobCluster(const QString& Path, int Ts_Num, bool Menu_VOB) {
  auto cluster = std::make_unique<TFileCluster>();
  cluster->SetPath(Path);
  cluster->BuildVobReaderCluster(IncludeTrailingBackslash(Path) + VobFileName(Ts_Num, Menu_VOB));
  return cluster;
}

std::unique_ptr<TFileCluster> TFileCluster::CreateVobCluster(IFileSystem& FileSystem, const QString& FirstFile) {
  auto cluster = std::make_unique<TFileCluster>();
  cluster->SetPath(ExtractFileDirPart(FirstFile, true));
  cluster->BuildVobReaderCluster(FirstFile, &FileSystem);
  return cluster;
}

std::unique_ptr<TFileCluster> TFileCluster::CreateVobCluster(IFileSystem& FileSystem, int Ts_Num, bool Menu_VOB) {
  auto cluster = std::make_unique<TFileCluster>();
  cluster->SetPath(IncludeTrailingBackslash(FileSystem.GetRootPath()) + QStringLiteral("VIDEO_TS/"));
  cluster->BuildVobReaderCluster(VobFileName(Ts_Num, Menu_VOB), &FileSystem);
  return cluster;
}

std::unique_ptr<TFileCluster> TFileCluster::CreateVobSetReaderCluster(const QString& Onefile, bool Menu) {
  auto cluster = std::make_unique<TFileCluster>();
  cluster->SetPath(ExtractFileDirPart(Onefile, true));
  cluster->BuildVobSetReaderCluster(Onefile, Menu);
  return cluster;
}

std::unique_ptr<TFileCluster> TFileCluster::CreateVobWriterCluster(const QString& Path, int TitleSet_Number,
                                                                   bool Menu) {
  auto cluster = std::make_unique<TFileCluster>();
  cluster->SetPath(Path);
  cluster->BuildVobWriterCluster(TitleSet_Number, Menu);
  return cluster;
}

std::unique_ptr<TFileCluster> TFileCluster::CreateMultifileCluster(const QStringList& FileList) {
  auto cluster = std::make_unique<TFileCluster>();
  if (!FileList.isEmpty()) cluster->SetPath(ExtractFileDirPart(FileList.front(), true));
  cluster->BuildMultiFileCluster(FileList);
  return cluster;
}

std::unique_ptr<TFileCluster> TFileCluster::CreateMultifileCluster(const QString& FileList) {
  QStringList names;
  for (QString entry : FileList.split(u';')) {
    entry = entry.trimmed();
    if (entry.startsWith(u'"')) {
      entry.remove(0, 1);
      if (entry.endsWith(u'"')) entry.chop(1);
    }
    if (!entry.isEmpty()) names << entry;
  }
  return CreateMultifileCluster(names);
}

std::unique_ptr<TFileClusterReadOnlyStream> TFileCluster::CreateSpannedReaderStream(const QString& BaseFile) {
  auto cluster = std::make_unique<TFileCluster>();
  cluster->SetPath(ExtractFileDirPart(BaseFile, true));
  cluster->BuildSpannedReaderFileCluster(ExtractFileNamePart(BaseFile));
  return std::make_unique<TFileClusterReadOnlyStream>(std::move(cluster));
}

std::unique_ptr<TFileClusterRWStream> TFileCluster::CreateSpannedWriterStream(const QString& BaseFile,
                                                                              int64_t total_size) {
  auto cluster = std::make_unique<TFileCluster>();
  cluster->SetPath(ExtractFileDirPart(BaseFile, true));
  cluster->BuildSpannedWriterFileCluster(ExtractFileNamePart(BaseFile), total_size / kSpannedPartSize + 1,
                                         kSpannedPartSize);
  return std::make_unique<TFileClusterRWStream>(std::move(cluster));
}
