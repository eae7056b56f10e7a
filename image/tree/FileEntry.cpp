/*
 * Keeps one file of a disc tree: where its bytes come from, which fragments hold them on the
 * medium, and how its directory records are sized and written. The constructors and Create
 * functions fill in size, names and fragments, then LinkIntoFolder adds the entry to the tree's
 * totals, and the destructor takes it out again. Methods that change the size or the allocated
 * sectors therefore subtract the old amounts first and add the new ones afterwards. Reading goes
 * through GetMediaReadStream, which chooses between another entry, the medium and the source file;
 * CopyDataToStream turns that into sector-padded output.
 */
#include "image/tree/FileEntry.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <vector>

#include "foundation/streams/FragmentedStream.h"
#include "foundation/streams/HandleStream.h"
#include "foundation/system/FileHelpers.h"
#include "foundation/system/Format.h"
#include "image/iso/IsoNames.h"
#include "image/iso/IsoRecords.h"
#include "image/tree/DirEntry.h"
#include "image/tree/FindDataTime.h"
#include "image/tree/ImageTree.h"
#include "image/tree/OpenFolder.h"
#include "image/tree/SectorPadding.h"
#include "image/udf/UdfPrimitives.h"

namespace {

// A whole number of sectors, so that just the last block of a file can need padding.
constexpr std::int64_t kCopyBlock = std::int64_t{1} << 20;
// Directory record flag bit 7: the file goes on in the next record.

std::uint32_t Sectors(std::int64_t bytes) { return static_cast<std::uint32_t>(SectorCount64(bytes)); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Gives the files of a DVD folder weights that fall in disc order; 0 means no special place. A
// title set takes 12 steps: for VTS_01 the IFO gets 11187, VOBs 0 to 9 get 11186 down to 11177 and
// the BUP 11176, then VTS_02 starts at 11175.
std::int32_t DvdFileWeight(QByteArrayView folderIsoName, QByteArrayView isoName) {
  if (folderIsoName != "AUDIO_TS" && folderIsoName != "VIDEO_TS") return 0;
  if (isoName.isEmpty() || (isoName[0] != 'A' && isoName[0] != 'V')) return 0;
  bool video;
  bool numbered;
  if (isoName.startsWith("VIDEO_TS"))
    video = true, numbered = false;
  else if (isoName.startsWith("VTS_"))
    video = true, numbered = true;
  else if (isoName.startsWith("AUDIO_PP") || isoName.startsWith("AUDIO_TS"))
    video = false, numbered = false;
  else if (isoName.startsWith("ATS_"))
    video = false, numbered = true;
  else
    return 0;
  int t = 0, p = 0;
  // VTS_ and ATS_ names must have the form VTS_nn_n before digits are taken from them. The length
  // test also protects the cut at eight characters below.
  if (numbered) {
    if (isoName.size() < 8 || !IsDigit(isoName[4]) || !IsDigit(isoName[5]) || isoName[6] != '_' || !IsDigit(isoName[7]))
      return 0;
    t = (isoName[4] - '0') * 10 + (isoName[5] - '0');
    p = isoName[7] - '0';
  }
  // Every name that gets here holds at least its eight-character stem.
  const QByteArrayView ext = isoName.sliced(8);
  // The extension must match exactly, so a name that still carries a version such as ;1 gets no
  // weight.
  if (video) {
    if (ext == ".VOB") return 11198 - 12 * t - p;
    if (ext == ".IFO") return 11199 - 12 * t;
    if (ext == ".BUP") return 11188 - 12 * t;
    return 0;
  }
  if (ext == ".AOB") return 31198 - 12 * t - p;
  if (ext == ".IFO") return isoName.startsWith("AUDIO_PP") ? 32000 : 31199 - 12 * t;
  if (ext == ".BUP") return 31188 - 12 * t;
  return 0;
}

// Takes apart names of the form iso<image>inner: "iso</a/b.iso>/dir/f.txt" gives "/a/b.iso" and
// "/dir/f.txt". The first > ends the image path. Both results are left empty when the form does
// not fit.
bool SplitIsoSourcePath(const QString& name, QString& imagePath, QString& innerPath) {
  imagePath.clear();
  innerPath.clear();
  if (name.size() < 5 || !name.startsWith(QLatin1String("iso<"))) return false;
  const qsizetype close = name.indexOf(u'>');
  // At index 4 the brackets would be empty, with no image to open.
  if (close <= 4) return false;
  imagePath = name.mid(4, close - 4).trimmed();
  innerPath = name.mid(close + 1).trimmed();
  return true;
}

TFileEntry::TFileEntry(TDirEntry* aParentDir) : TBaseEntry(false), FParentDir(aParentDir) {}

// For a file found in its parent's source folder. The path is not stored but put together from
// folder and name, so the name on disk is kept separately just when the tree shows another one.
TFileEntry::TFileEntry(TDirEntry* aParentDir, const TFindData& Fd, const QString& aDstFileName)
    : TFileEntry(aParentDir) {
  FSourceInFolder = true;
  const bool renamed = !aDstFileName.isEmpty() && aDstFileName != Fd.fileName;
  if (renamed) Rare().SourceName = Fd.fileName;
  SetFromFindData(Fd, renamed ? aDstFileName : Fd.fileName);
  LinkIntoFolder();
}

// For a file from an arbitrary place, which keeps its whole path.
TFileEntry::TFileEntry(TDirEntry* aParentDir, const QString& aOriginalFilePath, const TFindData& Fd,
                       const QString& aDstFileName)
    : TFileEntry(aParentDir) {
  Rare().SourcePath = aOriginalFilePath;
  SetFromFindData(Fd, aDstFileName.isEmpty() ? Fd.fileName : aDstFileName);
  LinkIntoFolder();
}

// Must run before LinkIntoFolder, which counts the size and fragments and weighs the ISO name set
// here.
void TFileEntry::SetFromFindData(const TFindData& Fd, const QString& name) {
  TImageTree& tree = Tree();
  FAttributes = Fd.attributes;
  FTime = FindDataMediaTimes(Fd);
  FSize = Fd.size;
  FJolietName = name;
  SetCompIsoName(MakeIsoFileName(name, tree.IsoLevel1(), true));
  // One fragment at sector 0 is a placeholder that carries the length; SetMediaStartLba can move
  // it to its place later.
  FFragments = {Tfile_fragment{0, Sectors(FSize), FSize}};
  FIsFromNetwork = tree.RemoteRoot();
  FIsFromRemovableMedia = tree.RemovableRoot();
}

// Folder and name are joined with nothing between them, so the source folder has to end in a
// separator.
QString TFileEntry::OriginalFilePath() const {
  const TRareDetails* rare = RareIfAny();
  if (!FSourceInFolder) return rare ? rare->SourcePath : QString();
  return FParentDir->SourceFolder() + (rare && !rare->SourceName.isNull() ? rare->SourceName : JolietName());
}

void TFileEntry::SetOriginalFilePath(const QString& v) {
  FSourceInFolder = false;
  TRareDetails& rare = Rare();
  rare.SourcePath = v;
  rare.SourceName = QString();
  // The system's form of the old path would still be opened in place of the new one.
  rare.NativeSourcePath.clear();
}

const QByteArray& TFileEntry::NativeSourcePath() const {
  static const QByteArray none;
  return RareIfAny() ? RareIfAny()->NativeSourcePath : none;
}

// An empty value does not create the rare details just to store nothing in them.
void TFileEntry::SetNativeSourcePath(const QByteArray& v) {
  if (RareIfAny() || !v.isEmpty()) Rare().NativeSourcePath = v;
}

void TFileEntry::SetJolietName(const QString& v) {
  // While the path is derived from the Joliet name, a first rename would make it point at a file
  // that does not exist, so the disk name is saved before. Later renames find it set and leave it
  // alone.
  if (FSourceInFolder && (!RareIfAny() || RareIfAny()->SourceName.isNull())) Rare().SourceName = JolietName();
  TBaseEntry::SetJolietName(v);
}

// Builds an entry whose data already lies on the medium: the fragments are real positions there,
// and FImported makes reads go to the tree's medium stream when it has one.
std::unique_ptr<TFileEntry> TFileEntry::CreateFromMedia(TDirEntry* aParentDir, const QString& aOriginalFilePath,
                                                        std::uint32_t aAttributes, const TOn_Media_File_Time& FileTime,
                                                        std::int64_t aSize, const QString& aName,
                                                        const Tfile_fragment_Array& aFragments) {
  std::unique_ptr<TFileEntry> e(new TFileEntry(aParentDir));
  e->Rare().SourcePath = aOriginalFilePath;
  e->FAttributes = aAttributes;
  e->FTime = FileTime;
  e->FSize = aSize;
  e->FJolietName = aName;
  e->SetCompIsoName(MakeIsoFileName(aName, e->Tree().IsoLevel1(), true));
  e->FFragments = aFragments;
  e->FImported = true;
  e->FIsFromRemovableMedia = true;
  e->LinkIntoFolder();
  return e;
}

// Makes an entry that takes its data from Src. It keeps a bare pointer, so Src must outlive it,
// and it starts with a fresh fragment at sector 0 instead of the positions of Src.
std::unique_ptr<TFileEntry> TFileEntry::CreateFromSource_FileEntry(TDirEntry* aParentDir, const TFileEntry& Src) {
  std::unique_ptr<TFileEntry> e(new TFileEntry(aParentDir));
  e->Rare().SourcePath = Src.OriginalFilePath();
  e->Rare().NativeSourcePath = Src.NativeSourcePath();
  e->FAttributes = Src.FAttributes;
  e->FTime = Src.FTime;
  e->FSize = Src.FSize;
  e->FJolietName = Src.FJolietName;
  e->SetCompIsoName(Src.CompIsoNameView());
  e->FFragments = {Tfile_fragment{0, Sectors(Src.FSize), Src.FSize}};
  e->FIsFromNetwork = Src.FIsFromNetwork;
  e->FIsFromRemovableMedia = Src.FIsFromRemovableMedia;
  e->Rare().SourceEntry = &Src;
  e->LinkIntoFolder();
  return e;
}

// Comes last in construction, as it needs the names, the size and the fragments. The destructor
// undoes the count and the index.
void TFileEntry::LinkIntoFolder() {
  TImageTree& tree = Tree();
  // The Joliet name's extension decides: ISO names may have lost part of it.
  const QString name = JolietName();
  const qsizetype dot = name.lastIndexOf(u'.');
  const QStringView ext = QStringView(name).mid(dot < 0 ? 0 : dot);
  FIsAvStream =
      dot >= 0 && (ext.compare(u".VOB", Qt::CaseInsensitive) == 0 || ext.compare(u".M2TS", Qt::CaseInsensitive) == 0);
  FFileIndex = tree.NextFileIndex();
  AddToTotals(+1);
  ComputeWeight();
}

void TFileEntry::ComputeWeight() {
  // Files directly in the root get no DVD weight, whatever they are called.
  FWeight = FParentDir->Root() ? 0 : DvdFileWeight(FParentDir->CompIsoNameView(), CompIsoNameView());
}

// Reaches the tree through the parent folder, so both must still exist when an entry is destroyed.
TFileEntry::~TFileEntry() {
  AddToTotals(-1);
  Tree().ReleaseFileIndex();
  if (FDeleteSourceFileWhenDestroy) {
    const QByteArray path = OriginalFilePath().toLocal8Bit();
    // If unlink fails, the path is tried as an empty folder.
    if (::unlink(path.constData()) != 0) ::rmdir(path.constData());
  }
}

TFileEntry* TFileEntry::Next() const {
  // Searches the folder from the start, so stepping through a large folder with Next costs
  // quadratic time.
  for (int i = 0; i + 1 < FParentDir->FileCount(); ++i)
    if (FParentDir->File(i) == this) return FParentDir->File(i + 1);
  return nullptr;
}

TImageTree& TFileEntry::Tree() const { return FParentDir->Tree(); }

void TFileEntry::AddToTotals(int sign) { Tree().AddToScannedTotals(sign * FSize, sign * AllocationSize()); }

// Counts sectors, not bytes.
std::int64_t TFileEntry::AllocationSize() const {
  std::int64_t n = 0;
  for (const auto& f : FFragments) n += f.alloc_len;
  return n;
}

std::uint32_t TFileEntry::MediaStartLba() const {
  // The start value is also the result for an entry without fragments.
  std::uint32_t lba = 0xFFFFFFFF;
  for (const auto& f : FFragments) lba = std::min(lba, f.LBA);
  return lba;
}

// Moves the fragments together and keeps the distances between them: with 100 and 150, a new start
// of 300 gives 300 and 350.
void TFileEntry::SetMediaStartLba(std::uint32_t v) {
  if (FFragments.empty()) return;
  const std::int64_t shift = static_cast<std::int64_t>(v) - MediaStartLba();
  for (auto& f : FFragments) f.LBA = static_cast<std::uint32_t>(f.LBA + shift);
}

std::uint32_t TFileEntry::MediaEndLba() const {
  std::uint32_t lba = 0;
  // The last sector is included: 10 sectors from 100 on end at 109.
  for (const auto& f : FFragments) lba = std::max(lba, f.LBA + f.alloc_len - 1);
  return lba;
}

// FSize stays as it is; the caller has to keep it in step with the fragments.
void TFileEntry::SetFragments(const Tfile_fragment_Array& v) {
  AddToTotals(-1);
  FFragments = v;
  AddToTotals(+1);
}

// Growth goes to the last fragment, and shrinking takes bytes from the end. With fragments of 4096
// and 3000 bytes, a new size of 4000 drops the second and leaves 4000 bytes in the first.
void TFileEntry::SetSize(std::int64_t v) {
  AddToTotals(-1);
  if (FFragments.empty()) FFragments.push_back({0, 0, 0});
  if (v > FSize) {
    auto& last = FFragments.back();
    last.Len += v - FSize;
    last.alloc_len = Sectors(last.Len);
  } else {
    std::int64_t cut = FSize - v;
    while (cut > 0 && !FFragments.empty()) {
      auto& last = FFragments.back();
      const std::int64_t take = std::min(cut, last.Len);
      last.Len -= take;
      last.alloc_len = Sectors(last.Len);
      cut -= take;
      // One fragment stays even at length 0, so that the file keeps its start sector. The break
      // below ends the loop when that fragment has nothing left to give.
      if (last.Len == 0 && FFragments.size() > 1)
        FFragments.pop_back();
      else if (last.Len == 0)
        break;
    }
  }
  FSize = v;
  AddToTotals(+1);
}

QString TFileEntry::MediaFilePath() const { return FParentDir->MediaPath() + u'\\' + JolietName(); }

QChar TFileEntry::OriginalFileDrive() const {
  const QString path = OriginalFilePath();
  if (path.size() >= 3 && path[1] == u':') return path[0].toUpper();
  return u'-';
}

bool TFileEntry::OutOfBound() const {
  const std::uint32_t max = Tree().MediaMaxLba();
  // A limit of 0 means none is known, so nothing is out of bound.
  if (max == 0) return false;
  // Added in 64 bits, since start plus length could wrap in 32. A fragment that ends exactly at
  // the limit still fits.
  return std::any_of(FFragments.begin(), FFragments.end(),
                     [&](const Tfile_fragment& f) { return std::uint64_t{f.LBA} + f.alloc_len > max; });
}

bool TFileEntry::Overlap() const { return Tree().rootdir().Overlap(*this, true); }
std::int64_t TFileEntry::OverlapCount() const { return Tree().rootdir().OverlapCount(*this, true); }
void TFileEntry::GetOverlapList(QList<TFileEntry*>& L) const {
  L.clear();
  Tree().rootdir().OverlapList(*this, L, true);
}

bool TFileEntry::Fragmented() const {
  for (std::size_t i = 1; i < FFragments.size(); ++i)
    if (FFragments[i].LBA * kSector != FFragments[i - 1].LBA * kSector + FFragments[i - 1].Len) return true;
  return false;
}

// True when the data can be read as one run of sectors: just the last fragment may end inside a
// sector, and each one starts where the allocation before it ends.
bool TFileEntry::Contiguous() const {
  for (std::size_t i = 0; i < FFragments.size(); ++i) {
    if (FFragments[i].Len % kSector != 0 && i + 1 < FFragments.size()) return false;
    if (i > 0 && FFragments[i].LBA != FFragments[i - 1].LBA + FFragments[i - 1].alloc_len) return false;
  }
  return true;
}

bool TFileEntry::IsNameDuplicated() const { return FParentDir->Isduplicated(this); }

bool TFileEntry::IsHugeFile() const { return FSize > (FIsAvStream ? (1LL << 30) : (1LL << 31)); }

// Joins neighbours that follow each other on the medium without a gap. True means fewer fragments
// than before, or at most one to begin with, not that a single one is left. The sum of allocated
// sectors does not change, so the totals need no update.
bool TFileEntry::Defragment() {
  if (FFragments.size() < 2) return true;
  Tfile_fragment_Array merged{FFragments.front()};
  for (std::size_t i = 1; i < FFragments.size(); ++i) {
    auto& last = merged.back();
    const auto& f = FFragments[i];
    if (std::int64_t{f.LBA} * kSector == std::int64_t{last.LBA} * kSector + last.Len) {
      last.Len += f.Len;
      last.alloc_len += f.alloc_len;
    } else {
      merged.push_back(f);
    }
  }
  if (merged.size() >= FFragments.size()) return false;
  FFragments = std::move(merged);
  return true;
}

bool TFileEntry::Remove() { return FParentDir && FParentDir->RemoveFile(this); }

// An entry made from another hands the request on to it. Otherwise a given RawStream comes first,
// then the tree's medium for imported files, then the source file. Just this last way can return
// null, so callers have to test for it.
std::unique_ptr<TStream> TFileEntry::GetMediaReadStream(TStream* RawStream) const {
  if (const TFileEntry* source = Source_FileEntry()) return source->GetMediaReadStream(RawStream);
  if (RawStream) return std::make_unique<TFragmented_stream>(*RawStream, Fragments(), 0);
  if (!ReadFromSourceFile()) return std::make_unique<TFragmented_stream>(*Tree().MediaStream(), Fragments(), 0);
  return OpenSourceFile();
}

bool TFileEntry::ReadFromSourceFile() const {
  // Only imported files live on the medium; files from disk of a tree read from one
  // come from their own source file.
  return !Source_FileEntry() && !(FImported && Tree().MediaStream());
}

std::unique_ptr<THandleStream> TFileEntry::OpenSourceFile(TOpenFolder* Folder) const {
  // The scan saw a regular file: it is opened with no further stat, and one that has
  // become a folder since fails its first read (reported with its name).
  constexpr int kFlags = O_RDONLY | O_CLOEXEC;
  // The native path holds the system's own bytes for the name and goes before the one built from
  // text.
  const QByteArray& native = NativeSourcePath();
  if (Folder && FSourceInFolder && native.isEmpty()) {
    const TRareDetails* rare = RareIfAny();
    const QString& name = rare && !rare->SourceName.isNull() ? rare->SourceName : JolietName();
    const QString& folder = FParentDir->SourceFolder();
    // The folder must end in a slash and the name contain none; otherwise a lookup inside the
    // folder might not mean the same file as the whole path.
    if (folder.endsWith(u'/') && !name.contains(u'/')) {
      // Looked up in the folder held open: no walk of the whole path per file.
      if (const int dir = Folder->For(folder); dir >= 0) {
        if (const int fd = ::openat(dir, QFile::encodeName(name).constData(), kFlags); fd >= 0)
          return std::make_unique<THandleStream>(fd);
      }
    }
  }
  // By the whole path: also where the folder's descriptor no longer finds the file.
  const QByteArray path = native.isEmpty() ? QFile::encodeName(OriginalFilePath()) : native;
  const int fd = ::open(path.constData(), kFlags);
  if (fd < 0) return nullptr;
  return std::make_unique<THandleStream>(fd);
}

// Refused for imported files, whose data is on the medium. The new file starts at the old first
// sector, but its length may differ, so the old fragments are replaced by one.
bool TFileEntry::ChangeSourceFile(const QString& Fn, bool DeleteOnClose) {
  if (FImported) return false;
  AddToTotals(-1);
  SetOriginalFilePath(Fn);
  FSize = GetFileSize64(Fn);
  FFragments = {Tfile_fragment{FFragments.empty() ? 0 : FFragments.front().LBA, Sectors(FSize), FSize}};
  AddToTotals(+1);
  FDeleteSourceFileWhenDestroy = DeleteOnClose;
  return true;
}

// Turns the entry into one like those from CreateFromMedia: from now on the fragments say where
// the data is, and the path is kept as information.
void TFileEntry::UseMediaCopy(const QString& aSourcePath, std::uint32_t aAttributes, std::int64_t aSize,
                              const Tfile_fragment_Array& aFragments) {
  // Totals follow, so that removing the entry later takes back what it added.
  AddToTotals(-1);
  SetOriginalFilePath(aSourcePath);
  FAttributes = aAttributes;
  FImported = true;
  FSize = aSize;
  FFragments = aFragments;
  FInCache = false;
  AddToTotals(+1);
}

// The cheap tests come first: contents are compared just for an existing file of the same size.
// Two empty files are equal without being opened.
bool TFileEntry::FileEquivalent(const TFileEntry& Fe) const {
  const QString other = Fe.OriginalFilePath();
  if (!FileExistsLong(other) || Fe.FSize != FSize) return false;
  if (FSize == 0) return true;
  return CompareFileContents(OriginalFilePath(), other) == 0;
}

std::size_t TFileEntry::Udf_file_ident_size() const {
  // The bytes the descriptor really holds: long names are shortened to fit 255.
  std::array<std::uint8_t, 255> name{};
  const std::size_t used = WriteCompressedName(name, name.size(), UdfName());
  return 38 + used + static_cast<std::size_t>(PadToMultiple(static_cast<std::int64_t>(38 + used), 4));
}

// DirectoryRecordSize and WriteDirectoryRecord both take the identifier from here, so the space
// planned and the bytes written agree. The limits are separate with CGMS data, which shares the
// record with the name.
QByteArray TFileEntry::RecordIdentifier(bool Joliet) const {
  const TImageTree& tree = Tree();
  const bool cgms = tree.IncludeCGMSInISO;
  const bool version = tree.IncludeIsoFileVersion;
  if (Joliet) {
    // The identifier leaves room for the version (MakeNamesUnique).
    QString name = JolietIdentifier();
    if (version && !name.isEmpty()) name += QLatin1String(";1");
    const qsizetype cap = cgms ? kJolietIdentifierCapCharsCgms : kJolietIdentifierCapChars;
    return JolietBytes(ShortenKeepingExtension(name, cap));
  }
  QByteArray name = CompIsoName();
  if (version && !name.isEmpty()) name += ";1";
  const qsizetype cap = cgms ? kIsoIdentifierCapCgms : kIsoIdentifierCap;
  return ShortenKeepingExtension(name, cap);
}

std::size_t TFileEntry::DirectoryRecordSize(bool Joliet) const {
  return IsoDirRecordLength(static_cast<std::size_t>(RecordIdentifier(Joliet).size()), Tree().IncludeCGMSInISO);
}

// An ISO extent has a 32-bit length, so a larger file becomes several. A single fragment of
// 5368709120 bytes gives 4294965248 bytes and then 1073743872 bytes, the second starting 2097151
// sectors further on.
std::vector<TFileEntry::TIsoExtent> TFileEntry::IsoExtents() const {
  if (FSize <= 0xFFFFFFFFLL) return {{MediaStartLba(), static_cast<std::uint32_t>(FSize)}};
  // The largest extent that ends on a sector boundary and fits 32 bits.
  constexpr std::int64_t kMaxExtent = 0xFFFFFFFFLL - 2047;
  std::vector<TIsoExtent> extents;
  std::int64_t left = FSize;
  for (const Tfile_fragment& frag : FFragments) {
    // Limited by what is left of FSize, so fragments longer than the file add nothing beyond its
    // end.
    const std::int64_t len = std::min<std::int64_t>(frag.Len, left);
    for (std::int64_t at = 0; at < len; at += kMaxExtent)
      extents.push_back({static_cast<std::uint32_t>(frag.LBA + at / kSector),
                         static_cast<std::uint32_t>(std::min(kMaxExtent, len - at))});
    left -= len;
  }
  return extents;
}

// Moves pos as the records will when written, without writing them. The number of records must
// match the extents that WriteDirectoryRecord goes through; small files skip building that list.
std::int64_t TFileEntry::PlaceDirectoryRecords(std::int64_t pos, bool Joliet) const {
  const std::size_t size = DirectoryRecordSize(Joliet);
  const std::size_t n = FSize <= 0xFFFFFFFFLL ? 1 : IsoExtents().size();
  for (std::size_t i = 0; i < n; ++i) pos = PlaceTableRecord(pos, size);
  return pos;
}

std::size_t TFileEntry::WriteDirectoryRecord(TStream& S, bool Joliet, std::int64_t& pos) {
  const QByteArray id = RecordIdentifier(Joliet);
  const std::vector<TIsoExtent> extents = IsoExtents();
  std::size_t written = 0;
  for (std::size_t i = 0; i < extents.size(); ++i) {
    TIsoDirRecordFields f;
    f.Extent = extents[i].Lba;
    f.DataLength = extents[i].Length;
    f.ModifiedUtc = FTime.modification_time;
    f.BiasMinutes = FTime.Biais;
    f.Flags = (FAttributes & FILE_ATTRIBUTE_HIDDEN) ? kIsoFlagHidden : 0;
    // Set on each record but the last, which tells a reader where the file ends.
    if (i + 1 < extents.size()) f.Flags |= kIsoFlagMultiExtent;
    // The span points into id, which therefore has to live until the loop is done.
    f.Identifier =
        std::span(reinterpret_cast<const std::uint8_t*>(id.constData()), static_cast<std::size_t>(id.size()));
    f.Cgms = Tree().IncludeCGMSInISO;
    written += WriteTableRecord(S, pos, f);
  }
  return written;
}

// Copies the file and pads it to a full sector, returning the bytes written with the padding. A
// source that is missing or too short is made up with zeros if RaiseFileError lets the copy go on;
// FSize bytes are written in either case, unless the copy is stopped.
std::int64_t TFileEntry::CopyDataToStream(TStream& Dst) {
  TImageTree& tree = Tree();
  std::unique_ptr<TStream> src;
  try {
    src = GetMediaReadStream();
    if (!src) throw EQelIoError(Format("Can't open file \"%s\"", {OriginalFilePath()}).toStdString());
    src->SetPosition(0);
  } catch (const EQelError&) {
    if (!tree.RaiseFileError(FPK_CANNOT_OPEN, this)) throw;
    src.reset();
  }
  // Without a source there is no size to compare, so no second question is asked. Once a change is
  // accepted, the user is not asked again for this file.
  bool sizeChangeAccepted = !src;
  const auto checkSize = [&](std::int64_t actual) {
    if (actual == FSize || sizeChangeAccepted) return;
    const bool bigger = actual > FSize;
    if (!tree.RaiseFileError(bigger ? FPK_BIGGER : FPK_SMALLER, this))
      throw EQelIoError(
          Format(bigger ? "File \"%s\" BIGGER (%d) than expected (%d)" : "File \"%s\" SMALLER (%d) than expected (%d)",
                 {OriginalFilePath(), actual, FSize})
              .toStdString());
    sizeChangeAccepted = true;
  };
  // The size the scan saw is checked by the reads themselves, with no further stat: the
  // last read asks for one byte more than the file should hold, so a source that grew or
  // shrank since the scan (or while it is copied) shows. The copy starts on a sector of
  // the cache, so the last block carries its padding in the same write.
  const std::int64_t padded = FSize + PadToMultiple(FSize, kSector);
  // The extra byte is for the read that tests for growth. A file of 5000 bytes gets 6144 + 1
  // bytes, asks for 5001 and writes 6144.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::clamp<std::int64_t>(padded, kSector, kCopyBlock) + 1));
  std::int64_t done = 0;
  bool srcEnded = !src;
  const auto readBlock = [&](std::int64_t want, bool last) -> std::int64_t {
    if (srcEnded) return 0;
    const std::int64_t ask = want + (last ? 1 : 0);
    std::int64_t got = 0;
    try {
      got = src->Read(buffer.data(), ask);
    } catch (const EStreamError& e) {
      throw EQelIoError(Format("Read error on File \"%s\" at position %d: %s",
                               {OriginalFilePath(), done, QString::fromUtf8(e.what())})
                            .toStdString());
    }
    // Fewer bytes than asked for mean the end of the source; later blocks are then zeros without
    // another read.
    srcEnded = got < ask;
    if (got > want) {
      checkSize(src->GetSize());
      // The part beyond the expected size is not copied, even when the change was accepted.
      got = want;
    } else if (got < want) {
      checkSize(done + got);
      srcEnded = true;
    }
    return got;
  };
  // Asks for one byte, so an empty file that has grown since the scan is still noticed.
  if (FSize == 0) {
    readBlock(0, true);
    return PadToSector(Dst);
  }
  std::int64_t padding = 0;
  while (done < FSize && !tree.Abort_Query) {
    const std::int64_t want = std::min<std::int64_t>(FSize - done, kCopyBlock);
    const bool last = done + want == FSize;
    const std::int64_t got = readBlock(want, last);
    const std::int64_t put = last ? want + PadToMultiple(want, kSector) : want;
    // The buffer still holds the previous block, so both missing data and padding have to be
    // overwritten.
    std::fill(buffer.begin() + got, buffer.begin() + put, 0);
    const std::int64_t wrote = Dst.Write(buffer.data(), put);
    if (wrote != put)
      throw EQelIoError(Format("Write error at position %d - Read size %d expected %d. Can't continue.",
                               {Dst.GetPosition() - wrote, wrote, put})
                            .toStdString());
    // Counts the planned bytes, not those read, so a short source still ends at FSize.
    done += want;
    if (last) padding = put - want;
    tree.AddCacheProgress(want);
    tree.NotifyCacheProgress();
  }
  // After an abort the last block with its padding was not written, so the output is brought to a
  // sector boundary here.
  return done < FSize ? done + PadToSector(Dst) : done + padding;
}
