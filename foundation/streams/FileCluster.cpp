/*
 * Presents several files as one logical address space, each atom covering a range that starts at
 * its offset. Adding, inserting, removing and repairing atoms adjusts the offsets of those that
 * follow, so order in the list is order in the address space. The cluster owns its atoms, and
 * their names are resolved against its path. The stream getters build readers or writers either on
 * this cluster or on one handed over to the stream.
 */
#include "foundation/streams/FileCluster.h"

#include "foundation/streams/FileClusterStream.h"
#include "foundation/streams/FileClusterVoidStream.h"
#include "foundation/system/FileHelpers.h"
#include "foundation/system/LongPath.h"
#include "foundation/system/PathText.h"

namespace {

// The class library's string extraction: blank, comma and semicolon separate entries,
// text in double or single quotes is one entry.
QStringList ExtractStrings(const QString& text) {
  // For example, "a b.vob" in quotes followed by c.vob;d.vob gives three entries, the first with
  // its blank kept.
  QStringList out;
  qsizetype i = 0;
  const qsizetype n = text.size();
  auto isSeparator = [](QChar c) { return c == u' ' || c == u',' || c == u';'; };
  while (i < n) {
    while (i < n && isSeparator(text[i])) ++i;
    if (i >= n) break;
    QString entry;
    if (text[i] == u'"' || text[i] == u'\'') {
      const QChar quote = text[i++];
      while (i < n && text[i] != quote) entry += text[i++];
      // Steps over the closing quote. When it is missing, the entry runs to the end of the text
      // and the loop ends.
      ++i;
    } else {
      while (i < n && !isSeparator(text[i]) && text[i] != u'"' && text[i] != u'\'') entry += text[i++];
    }
    if (!entry.isEmpty()) out << entry;
  }
  return out;
}

}  // namespace

// Title set 3 gives VTS_03_0.VOB for the menu and VTS_03_1.VOB otherwise. For title set 0 the menu
// flag makes no difference.
QString VobFileName(int titleSet, bool menu) {
  if (titleSet == 0) return QStringLiteral("VIDEO_TS.VOB");
  return QString::asprintf("VTS_%.2d_%d.VOB", titleSet, menu ? 0 : 1);
}

TFileCluster::~TFileCluster() {
  // Streams are closed before the files may be deleted, so nothing holds them open any more.
  for (auto& atom : FAtoms) atom->CloseStream();
  if (FDeleteOnDestroy) Delete();
}

// An index out of range gives null. The pointer stays owned by the cluster and ends with Clear or
// removal of the atom.
TFileAtom* TFileCluster::GetAtom(int index) const {
  return index >= 0 && index < Count() ? FAtoms[static_cast<size_t>(index)].get() : nullptr;
}

void TFileCluster::Clear() { FAtoms.clear(); }

TFileAtom* TFileCluster::AppendAtom(const QString& FileName, std::shared_ptr<IFileEntry> entry, int64_t Max_Size) {
  auto atom = std::make_unique<TFileAtom>(this);
  // Comes before the size is read, because the name may set the cluster's path and is needed to
  // find the file on disk.
  atom->SetFileName(FileName);
  const int64_t size = entry ? entry->GetSize() : GetFileSize64(atom->FileName());
  atom->FFile = std::move(entry);
  atom->FFileSize = size;
  atom->FOriginalSizeLimit = Max_Size;
  atom->FMaxFileSize = std::max(Max_Size, size);
  if (!FAtoms.empty()) {
    TFileAtom& prev = *FAtoms.back();
    // Once both files hold data, the earlier one gives up its spare room. With room 1000 and size
    // 600, a following file of 200 bytes starts at 600; a following empty file leaves the room
    // alone and starts at 1000.
    if (size > 0 && prev.FFileSize > 0) prev.FMaxFileSize = prev.FFileSize;
    // Taken after the previous atom's room may have shrunk, so that the address
    // space has no gap.
    atom->FCluster_offset = prev.FCluster_offset + prev.FMaxFileSize;
  }
  FAtoms.push_back(std::move(atom));
  return FAtoms.back().get();
}

TFileAtom* TFileCluster::AddFileAtom(const QString& FileName, int64_t Max_Size) {
  return AppendAtom(FileName, nullptr, Max_Size);
}

TFileAtom* TFileCluster::InsertFileAtom(int Index, const QString& FileName, int64_t Max_Size) {
  // A negative index inserts at the front, and one at or past the end appends.
  if (Index < 0) Index = 0;
  if (Index >= Count()) return AddFileAtom(FileName, Max_Size);
  auto atom = std::make_unique<TFileAtom>(this);
  atom->SetFileName(FileName);
  atom->FFileSize = GetFileSize64(atom->FileName());
  atom->FOriginalSizeLimit = Max_Size;
  atom->FMaxFileSize = std::max(Max_Size, atom->FFileSize);
  // The new atom takes over the offset of the one it displaces, so this is read before the loop
  // moves that atom.
  atom->FCluster_offset = FAtoms[static_cast<size_t>(Index)]->FCluster_offset;
  for (size_t i = static_cast<size_t>(Index); i < FAtoms.size(); ++i) FAtoms[i]->FCluster_offset += atom->FFileSize;
  auto* result = atom.get();
  FAtoms.insert(FAtoms.begin() + Index, std::move(atom));
  return result;
}

TFileAtom* TFileCluster::AddInterfacedFileAtom(std::shared_ptr<IFileEntry> Intf_File, int64_t Max_Size) {
  if (!Intf_File) return nullptr;
  // Taken in a statement of its own, because the pointer is moved away in the call below and the
  // order in which arguments are evaluated is not fixed.
  const QString name = Intf_File->GetName();
  return AppendAtom(name, std::move(Intf_File), Max_Size);
}

bool TFileCluster::RemoveFileAtom(int Index) {
  if (Index < 0 || Index >= Count()) return false;
  // Read before the erase, which destroys the atom.
  const int64_t size = FAtoms[static_cast<size_t>(Index)]->FFileSize;
  FAtoms.erase(FAtoms.begin() + Index);
  for (size_t i = static_cast<size_t>(Index); i < FAtoms.size(); ++i) FAtoms[i]->FCluster_offset -= size;
  return true;
}

// Stops at the first mismatch and names that file. Atoms after it are not examined, so their
// check_size stays old. A cluster without atoms passes.
bool TFileCluster::Check(QString& Mf) {
  Mf.clear();
  for (auto& atom : FAtoms) {
    if (!atom->Check_file()) {
      Mf = atom->FileName();
      return false;
    }
  }
  return true;
}

// Accepts the sizes found now as the new truth and returns how many atoms differed. The list is
// optional; without it the repair is silent.
int TFileCluster::Check_and_fix(QStringList* Sl) {
  int fixed = 0;
  for (size_t i = 0; i < FAtoms.size(); ++i) {
    TFileAtom& atom = *FAtoms[i];
    const QString name = atom.FileName();
    // Used only to choose the message; the sizes alone decide whether an atom is repaired.
    const bool exists = atom.FFile || FileExistsLong(name);
    const int64_t onDisk = atom.FFile ? atom.FFile->GetSize() : GetFileSize64(name);
    if (onDisk == atom.FFileSize) continue;
    if (Sl) {
      if (exists)
        *Sl << QStringLiteral("File \"%1\" changed: expected size %2 bytes, got %3.\r\n")
                   .arg(ExtractFileNamePart(name))
                   .arg(atom.FFileSize)
                   .arg(onDisk);
      else
        *Sl << QStringLiteral("File \"%1\" not found: expected size %2 bytes.\r\n").arg(name).arg(atom.FFileSize);
    }
    // A file that went from 500 to 420 bytes gives -80, which moves all later atoms forward.
    // Shifts of several changed files add up as the loop goes on.
    const int64_t shift = onDisk - atom.FFileSize;
    atom.FFileSize = onDisk;
    for (size_t j = i + 1; j < FAtoms.size(); ++j) FAtoms[j]->FCluster_offset += shift;
    ++fixed;
  }
  return fixed;
}

bool TFileCluster::Delete() {
  bool all = true;
  // The call stands before "&& all", so the remaining files are still tried after one has failed.
  for (auto& atom : FAtoms) all = atom->Delete_File() && all;
  return all;
}

// Atoms backed by a file entry count as present without a look at the disk, and an empty cluster
// gives true.
bool TFileCluster::Exists() {
  for (auto& atom : FAtoms)
    if (!atom->FFile && !FileExistsLong(atom->FileName())) return false;
  return true;
}

bool TFileCluster::Equals(const TFileCluster* Obj) const {
  if (Obj == this) return true;
  // Two separate empty clusters are not equal. Otherwise full names are compared in order and with
  // case, while sizes play no part.
  if (!Obj || Obj->Count() != Count() || Count() == 0) return false;
  for (int i = 0; i < Count(); ++i)
    if (GetAtom(i)->FileName() != Obj->GetAtom(i)->FileName()) return false;
  return true;
}

void TFileCluster::Assign(const TFileCluster& Source) {
  // Without this check, assigning a cluster to itself would clear the atoms it is about to copy.
  if (&Source == this) return;
  Clear();
  FPath = Source.FPath;
  for (const auto& atom : Source.FAtoms) {
    // Created for this cluster, so that the copied relative names resolve against its own path.
    // Open streams are not copied, nor is the setting that deletes files on destruction.
    auto copy = std::make_unique<TFileAtom>(this);
    atom->AssignTo(*copy);
    FAtoms.push_back(std::move(copy));
  }
}

// Adds up the actual file sizes, not the room reserved for them, so it can be less than the end of
// the address space.
int64_t TFileCluster::Size() const {
  int64_t total = 0;
  for (const auto& atom : FAtoms) total += atom->FFileSize;
  return total;
}

QString TFileCluster::Path() const {
  // Without a path set, the folder of the first atom stands in for it; FPath itself stays empty.
  if (FPath.isEmpty() && !FAtoms.empty() && !FAtoms.front()->FFileName.isEmpty())
    return ExtractFileDirPart(FAtoms.front()->FFileName, true);
  return FPath;
}

void TFileCluster::SetPath(const QString& path) { FPath = path.isEmpty() ? path : IncludeTrailingBackslash(path); }

QString TFileCluster::file_names() const {
  if (FAtoms.empty()) return QString();
  if (FAtoms.size() == 1) return FAtoms.front()->FFileName;
  QStringList quoted;
  // Quotes keep names with blanks whole when Setfile_names splits the text again.
  for (const auto& atom : FAtoms) quoted << u'"' + atom->FFileName + u'"';
  return quoted.join(u' ');
}

void TFileCluster::Setfile_names(const QString& names) {
  // Removes the atoms but keeps the path, so the new names are stored relative to it when one is
  // set.
  Clear();
  for (const QString& name : ExtractStrings(names)) AddFileAtom(name);
}

template <class S>
static std::unique_ptr<S> MakeStream(auto&& cluster) {
  // Turns an exception from the stream's constructor into null, so callers of the getters must
  // check the result. Forwarding passes a cluster by reference and moves a unique_ptr.
  try {
    return std::make_unique<S>(std::forward<decltype(cluster)>(cluster));
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Works on this cluster itself, which stays with its owner; the overloads taking a unique_ptr give
// the cluster away instead.
std::unique_ptr<TFileClusterReadOnlyStream> TFileCluster::GetReadStream() {
  return MakeStream<TFileClusterReadOnlyStream>(*this);
}
std::unique_ptr<TFileClusterRWStream> TFileCluster::GetRWStream() { return MakeStream<TFileClusterRWStream>(*this); }
std::unique_ptr<TFileClusterVoidStream> TFileCluster::GetVoidStream() {
  return MakeStream<TFileClusterVoidStream>(*this);
}
// The caller's pointer is empty after the call, even when the result is null.
std::unique_ptr<TFileClusterReadOnlyStream> TFileCluster::GetReadStream(std::unique_ptr<TFileCluster> cluster) {
  return MakeStream<TFileClusterReadOnlyStream>(std::move(cluster));
}
std::unique_ptr<TFileClusterRWStream> TFileCluster::GetRWStream(std::unique_ptr<TFileCluster> cluster) {
  return MakeStream<TFileClusterRWStream>(std::move(cluster));
}
std::unique_ptr<TFileClusterVoidStream> TFileCluster::GetVoidStream(std::unique_ptr<TFileCluster> cluster) {
  return MakeStream<TFileClusterVoidStream>(std::move(cluster));
}

std::shared_ptr<IStream> TFileCluster::GetReadStreamInterface(IFileSystem*) { return nullptr; }
