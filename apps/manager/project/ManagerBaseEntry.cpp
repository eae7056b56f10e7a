#include "apps/manager/project/ManagerBaseEntry.h"

#include "apps/manager/project/FenwixProject.h"
#include "foundation/system/PathText.h"
#include "image/tree/FindDataTime.h"

TManagerBaseEntry::TManagerBaseEntry(TManagerFolderEntry* aParent, TFenwixProject* aProject, bool aIsFolder)
    : FParent(aParent), FProject(aParent ? aParent->Project() : aProject), FIsFolder(aIsFolder) {}

bool IsPlainEntryName(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char('/'));
}

TDateTime FindDataLocalTime(const QDateTime& utc) { return UtcToLocal(FindDataTime(utc)); }

QString TManagerBaseEntry::TargetName() const {
  if (!FParent) return FProject->ProjectName();
  return FTargetName.isEmpty() ? FJolietName : FTargetName;
}

namespace {

QString JoinedPath(const QString& folder, const QString& name) {
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

}  // namespace

QString TManagerBaseEntry::OriginalPath() const {
  return FPathInFolder ? JoinedPath(FParent->OriginalPath(), FJolietName) : FOriginalPath;
}

void TManagerBaseEntry::SetOriginalPath(const QString& v) {
  StorePathWhole();
  Rename(FOriginalPath, v);
}

void TManagerBaseEntry::SetJolietName(const QString& v) {
  if (v != FJolietName) StorePathWhole();
  Rename(FJolietName, v);
}

bool TManagerBaseEntry::KeepPathInFolder(const QString& path) {
  if (FIsFolder || !FParent) return false;
  const QString folder = FParent->OriginalPath();
  const qsizetype cut = path.size() - FJolietName.size();
  const QStringView head = QStringView(path).left(cut);
  const bool joined =
      cut > 0 && QStringView(path).mid(cut) == FJolietName &&
      (folder.endsWith(QLatin1Char('/')) ? head == folder
                                         : head.endsWith(QLatin1Char('/')) && head.chopped(1) == folder);
  if (!joined) return false;
  FOriginalPath.clear();
  FPathInFolder = true;
  return true;
}

void TManagerBaseEntry::StorePathWhole() {
  if (!FPathInFolder) return;
  FOriginalPath = OriginalPath();
  FPathInFolder = false;
}

void TManagerBaseEntry::Rename(QString& field, const QString& value) {
  if (field == value) return;
  const bool listed = FListed;
  if (listed) FParent->Unindex(*this);
  field = value;
  if (listed) FParent->Index(*this);
}

void TManagerBaseEntry::SetTargetName(const QString& value) {
  if (QString(value).remove(QLatin1Char(' ')).isEmpty()) return;
  if (!FParent) {
    FProject->SetProjectName(value);
    return;
  }
  QString name = value;
  if (!FIsFolder) {
    QString source = OriginalPath();
    if (source.startsWith(QLatin1String("iso<"), Qt::CaseInsensitive))
      source = source.mid(source.indexOf(QLatin1Char('>')) + 1);
    name = ChangeFileExtPart(value, ExtractFileExtPart(source));
  }
  if (!IsPlainEntryName(name) || FParent->SiblingHasName(*this, name)) return;
  Rename(FTargetName, name);
}

TFileCompareResult TManagerBaseEntry::CompareWith(const TManagerBaseEntry& other) const {
  if (FJolietName != other.FJolietName || TargetName() != other.TargetName()) return FCR_NameDiffer;
  if (FCreationTime >= other.FCreationTime && FModificationTime >= other.FModificationTime) {
    if (FCreationTime > other.FCreationTime || FModificationTime > other.FModificationTime) return FCR_Older;
    if (other.FSize > FSize) return FCR_Bigger;
    if (other.FSize < FSize) return FCR_Smaller;
    return FCR_Same;
  }
  return FCR_Newer;
}

TFileCompareResult TManagerBaseEntry::CompareWith(const TFindData& data) const {
  if (TargetName() != data.fileName) return FCR_NameDiffer;
  const TDateTime creation = FindDataLocalTime(data.creationTime);
  const TDateTime modification = FindDataLocalTime(data.lastWriteTime);
  if (FCreationTime < creation) return FCR_Newer;
  if (FCreationTime > creation) return FCR_Older;
  if (FModificationTime < modification) return FCR_Newer;
  if (FModificationTime > modification) return FCR_Older;
  if (data.size > FSize) return FCR_Bigger;
  if (data.size < FSize) return FCR_Smaller;
  return FCR_Same;
}

void TManagerBaseEntry::FillShellData(TFindData& data) const {
  data = TFindData{};
  data.fileName = FJolietName;
  const QDateTime created = DateTimeToQDateTime(LocalToUtc(FCreationTime));
  data.creationTime = QDateTime(created.date(), created.time(), Qt::UTC);
  data.lastAccessTime = data.creationTime;
  if (FIsFolder) {
    data.attributes = FILE_ATTRIBUTE_DIRECTORY;
  } else {
    data.size = FSize;
    constexpr uint32_t kArchive = 0x20;
    data.attributes = kArchive | FILE_ATTRIBUTE_NORMAL;
  }
}
