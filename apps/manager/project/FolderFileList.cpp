// A folder's side of project lists: the entry lines it writes and the lines it adds.
#include <QFile>
#include <QFileInfo>

#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/project/ProjectFileText.h"
#include "foundation/system/LongPath.h"

namespace {

// The folders a list line made, from folder up to topmost, stand for the source's own
// folders where their names agree: they take those folders' dates, as a folder added
// from the disk has them, instead of the time of the load.
void DateFromSourceFolders(TManagerFolderEntry* folder, const TManagerFolderEntry* topmost, const QString& source) {
  QString dir = QFileInfo(source).absolutePath();
  for (TManagerFolderEntry* at = folder; at && at->Parent(); at = at->Parent()) {
    const QString name = QFileInfo(dir).fileName();
    TFindData data;
    if (name != at->JolietName() || !FindDataOfNativePath(QFile::encodeName(dir), name, data)) return;
    at->SetCreationTime(FindDataLocalTime(data.creationTime));
    at->SetModificationTime(FindDataLocalTime(data.lastWriteTime));
    if (at == topmost) return;
    dir = QFileInfo(dir).absolutePath();
  }
}

}  // namespace

namespace {

// A path holds at most 32 767 characters (the system's extended-length form); an entry
// line holds three such fields, each escaped at worst to three times its length, with
// its separators and stream index. A longer line is no entry.
constexpr qsizetype kMaxPathChars = 32767;
constexpr qsizetype kMaxListLineChars = qsizetype{3} * 3 * kMaxPathChars + 16;

}  // namespace

void TManagerFolderEntry::BuildFileList(QStringList& List, QList<TManagerFileEntry*>* Objects,
                                        bool ForCommandLine) const {
  // An empty folder has a line of its own, without a source, so that it reaches the disc.
  if (Empty() && Parent() && !State().Has(Bs_FromPreviousSessions)) {
    List << QLatin1Char('\t') + EscapeListField(MediaPath());
    if (Objects) *Objects << nullptr;
  }
  for (const auto& f : FFileList) {
    if (f->State().Has(Bs_FromPreviousSessions)) continue;
    List << f->GetFileListLine(ForCommandLine);
    if (Objects) *Objects << f.get();
  }
  for (const auto& d : FDirList) d->BuildFileList(List, Objects, ForCommandLine);
}

TManagerFolderEntry* TManagerFolderEntry::ForceFolderPath(const QString& Path, TManagerFolderEntry** Created) {
  TFenwixProject& p = *Project();
  if (Created) *Created = nullptr;
  if (p.ProjectMode() == PROJECT_KIND_AUDIOCD) return &p.RootDir();
  if (Path.isEmpty()) return this;
  const QStringList pieces = Path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  for (const QString& piece : pieces) {
    if (!IsPlainEntryName(piece)) {
      p.SkippedFiles
          << QStringLiteral("\"%1\" (%2)").arg(Path, QStringLiteral("folder name not allowed: \"%1\"").arg(piece));
      return nullptr;
    }
  }
  TManagerFolderEntry* at = &p.RootDir();
  for (const QString& piece : pieces) {
    TManagerFolderEntry* next = at->FindFolder(piece, false, false);
    if (!next) {
      next = at->NewFolder(piece);
      next->SetState(State());
      if (Created && !*Created) *Created = next;
    }
    at = next;
  }
  return at;
}

void TManagerFolderEntry::AddFileList(const QStringList& List, const QString& BaseFolder) {
  TFenwixProject& p = *Project();
  p.Abort_Query = false;
  p.SkippedFiles.clear();
  p.UnreadableAudio.clear();
  p.DoProgress(nullptr, Sc_FileScanStart);
  for (qsizetype i = 0; i < List.size(); ++i) {
    const QString& text = List[i];
    if (text.size() > kMaxListLineChars) {
      // Named by its number alone: its text would cost its size again in every message.
      p.SkippedFiles
          << QStringLiteral("line %1 (longer than any path can be: %2 characters)").arg(i + 1).arg(text.size());
      continue;
    }
    const auto line = ParseFileListLine(text);
    if (!line) continue;
    if (!line->StreamIndexValid) {
      p.SkippedFiles << QStringLiteral("\"%1\" (%2)").arg(line->Source, QStringLiteral("stream index is not a number"));
      continue;
    }
    if (!line->TargetName.isEmpty() && !IsPlainEntryName(line->TargetName)) {
      p.SkippedFiles << QStringLiteral("\"%1\" (%2)")
                            .arg(line->Source, QStringLiteral("target name not allowed: \"%1\"").arg(line->TargetName));
      continue;
    }
    TManagerFolderEntry* created = nullptr;
    TManagerFolderEntry* folder = ForceFolderPath(line->Folder, &created);
    if (!folder) continue;
    // An empty folder's own line.
    if (line->Source.isEmpty() && !line->Folder.isEmpty()) continue;
    TManagerBaseEntry* entry = folder->AddEntry(ResolveListSource(line->Source, BaseFolder), {}, line->TargetName);
    if (!entry) {
      // A refused line leaves no folder behind that only it made.
      if (created) created->Parent()->Detach(created);
      continue;
    }
    if (created) DateFromSourceFolders(folder, created, entry->OriginalPath());
    if (!line->TargetName.isEmpty()) entry->SetTargetName(line->TargetName);
    if (!entry->IsFolder()) {
      auto* file = static_cast<TManagerFileEntry*>(entry);
      file->SetAudioStreamIndex(std::max(file->AudioStreamIndex(), line->StreamIndex));
    }
    if (!p.DoProgress(entry, Sc_FileScanProgress)) entry->Parent()->Detach(entry);
  }
  p.DoProgress(nullptr, Sc_FileScanDone);
  p.NotifyStructureChanged();
}
