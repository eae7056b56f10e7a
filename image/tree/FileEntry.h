#pragma once
// A file of an image tree: where its bytes come from (a file on disk, extents on a
// medium or in an image, or another entry), its names, times, size and sectors; it
// writes its own ISO/Joliet record and copies its data into the structure cache.

#include <QList>
#include <QStringList>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/streams/Ranges.h"
#include "foundation/system/LongPath.h"
#include "image/tree/BaseEntry.h"
#include "image/tree/FragmentList.h"
#include "image/tree/TreeTypes.h"

class TDirEntry;
class THandleStream;
class TImageTree;
class TOpenFolder;

class TFileEntry : public TBaseEntry {
 public:
  // A file found on disk; aDstFileName (when not empty) is its name in the image.
  TFileEntry(TDirEntry* aParentDir, const QString& aOriginalFilePath, const TFindData& Fd,
             const QString& aDstFileName = {});
  // A file named Fd.fileName in the folder on disk its folder's files come from
  // (TDirEntry::SourceFolder): the path is not kept, only built when asked for.
  // aDstFileName (when not empty) is its name in the image.
  TFileEntry(TDirEntry* aParentDir, const TFindData& Fd, const QString& aDstFileName = {});
  // An entry read from a medium or image: its data stays where the fragments say.
  static std::unique_ptr<TFileEntry> CreateFromMedia(TDirEntry* aParentDir, const QString& aOriginalFilePath,
                                                     std::uint32_t aAttributes, const TOn_Media_File_Time& FileTime,
                                                     std::int64_t aSize, const QString& aName,
                                                     const Tfile_fragment_Array& aFragments);
  // A second entry for Src's data.
  static std::unique_ptr<TFileEntry> CreateFromSource_FileEntry(TDirEntry* aParentDir, const TFileEntry& Src);
  ~TFileEntry() override;

  std::int32_t Weight() const { return FWeight; }
  void SetWeight(std::int32_t v) { FWeight = v; }
  TDirEntry* ParentDir() const { return FParentDir; }
  std::uint32_t Attributes() const { return FAttributes; }
  std::int64_t Size() const { return FSize; }
  void SetSize(std::int64_t v);
  std::uint32_t FileIndex() const { return FFileIndex; }
  void SetFileIndex(std::uint32_t v) { FFileIndex = v; }
  bool Imported() const { return FImported; }
  std::uint32_t udf_file_entry_sector() const { return Fudf_file_entry_sector; }
  void Setudf_file_entry_sector(std::uint32_t v) { Fudf_file_entry_sector = v; }
  bool InCache() const { return FInCache; }
  void SetInCache(bool v) { FInCache = v; }
  std::uint32_t CacheLba() const { return FCacheLba; }
  void SetCacheLba(std::uint32_t v) { FCacheLba = v; }
  bool IsFromNetwork() const { return FIsFromNetwork; }
  bool IsFromRemovableMedia() const { return FIsFromRemovableMedia; }
  bool DeleteSourceFileWhenDestroy() const { return FDeleteSourceFileWhenDestroy; }
  void SetDeleteSourceFileWhenDestroy(bool v) { FDeleteSourceFileWhenDestroy = v; }
  bool IsAvStream() const { return FIsAvStream; }
  bool IsEncrypted() const { return false; }
  // A copy: the entry keeps a single fragment in place.
  Tfile_fragment_Array Fragments() const { return FFragments.ToArray(); }
  void SetFragments(const Tfile_fragment_Array& v);
  // Built from the folder and the name: returned by value. Setting it drops the
  // native path, which named the old source.
  QString OriginalFilePath() const;
  void SetOriginalFilePath(const QString& v);
  // The source's path as the system knows it, when its name is not valid UTF-8 (the
  // original path then shows U+FFFD in place of each undecodable byte); else empty.
  const QByteArray& NativeSourcePath() const;
  void SetNativeSourcePath(const QByteArray& v);
  // The source name is kept apart once the image name differs from it.
  void SetJolietName(const QString& v) override;
  // The file after this one in its folder's list; searched for, not kept.
  TFileEntry* Next() const;
  bool Selected() const { return FSelected; }
  void SetSelected(bool v) { FSelected = v; }
  const TFileEntry* Source_FileEntry() const { return RareIfAny() ? RareIfAny()->SourceEntry : nullptr; }

  std::int64_t AllocationSize() const;  // sectors
  std::uint32_t MediaStartLba() const;  // 0xFFFFFFFF without fragments
  void SetMediaStartLba(std::uint32_t v);
  std::uint32_t MediaEndLba() const;
  QString MediaFilePath() const;
  QChar OriginalFileDrive() const;
  bool OutOfBound() const;
  bool Overlap() const;
  std::int64_t OverlapCount() const;
  bool Fragmented() const;
  bool Contiguous() const;
  bool IsNameDuplicated() const;
  bool IsHugeFile() const;

  // A readable stream of the file's bytes, owned by the caller; none when the source
  // file is missing. RawStream: read the fragments from it.
  std::unique_ptr<TStream> GetMediaReadStream(TStream* RawStream = nullptr) const;
  // Without RawStream, GetMediaReadStream opens the source file on disk.
  bool ReadFromSourceFile() const;
  // The source file on disk opened to read; none when it cannot be. A file named in its
  // folder's source folder is looked up through Folder, which the caller keeps open
  // across the files of one folder.
  std::unique_ptr<THandleStream> OpenSourceFile(TOpenFolder* Folder = nullptr) const;
  // Exactly Size bytes and zero padding to a sector; answers the bytes written.
  std::int64_t CopyDataToStream(TStream& Dst);
  bool ChangeSourceFile(const QString& Fn, bool DeleteOnClose);
  // A new file whose copy on the previous session is kept: it becomes that copy
  // (imported, the medium's size and extents); its names and times stay.
  void UseMediaCopy(const QString& aSourcePath, std::uint32_t aAttributes, std::int64_t aSize,
                    const Tfile_fragment_Array& aFragments);
  bool FileEquivalent(const TFileEntry& Fe) const;
  // The source file and the copy on RawStream hold the same bytes. FastMode compares
  // twenty 32 KiB samples of a file above 10 MiB. FinishNow is set when progress asks
  // to stop.
  bool CheckOnMedia(TStream& RawStream, bool& FinishNow, bool FastMode);
  // The copy on RawStream equals Cmp_file (the source when empty). Without
  // COMPSETTING_FULL_COMPARE a file of 10 MiB or more counts as equal unread.
  bool CompareToFile(TStream& RawStream, const QString& Cmp_file, bool& Cancelled, ECompareSettings CompareSettings,
                     QStringList* report);
  // 38 + the name's bytes in its identifier descriptor, rounded up to 4.
  std::size_t Udf_file_ident_size() const;
  bool Remove();
  bool Defragment();
  // The other files of the tree whose fragments share a sector with this one's.
  void GetOverlapList(QList<TFileEntry*>& L) const;

  std::size_t DirectoryRecordSize(bool Joliet) const override;
  std::int64_t PlaceDirectoryRecords(std::int64_t pos, bool Joliet) const override;
  // One record per extent: a file above 4 GiB - 1 gets several, all but the last
  // flagged as continued, each extent at most 4 GiB - 2 KiB.
  std::size_t WriteDirectoryRecord(TStream& S, bool Joliet, std::int64_t& pos) override;

  TImageTree& Tree() const;

 private:
  explicit TFileEntry(TDirEntry* aParentDir);
  void SetFromFindData(const TFindData& Fd, const QString& name);
  void LinkIntoFolder();
  void AddToTotals(int sign);
  void ComputeWeight();
  QByteArray RecordIdentifier(bool Joliet) const;
  struct TIsoExtent {
    std::uint32_t Lba;
    std::uint32_t Length;
  };
  std::vector<TIsoExtent> IsoExtents() const;
  // What few files need, kept out of the many that come from a scanned folder.
  struct TRareDetails : TExtras {
    QString SourcePath;  // the whole source path, when not the folder's path and the name
    QString SourceName;  // the name on disk, once the image name differs from it
    QByteArray NativeSourcePath;
    const TFileEntry* SourceEntry = nullptr;
  };
  std::unique_ptr<TExtras> NewExtras() const override { return std::make_unique<TRareDetails>(); }
  TRareDetails& Rare() { return static_cast<TRareDetails&>(Extras()); }
  const TRareDetails* RareIfAny() const { return static_cast<const TRareDetails*>(ExtrasIfAny()); }

  // First, so that they fill the end of the base's last word.
  bool FImported : 1 = false;
  bool FInCache : 1 = false;
  bool FIsFromNetwork : 1 = false, FIsFromRemovableMedia : 1 = false;
  bool FDeleteSourceFileWhenDestroy : 1 = false;
  bool FIsAvStream : 1 = false;
  bool FSelected : 1 = false;
  // The source is the parent's source folder and the name (SourceName, else the
  // image name); else it is the extras' SourcePath.
  bool FSourceInFolder : 1 = false;
  std::int32_t FWeight = 0;
  TDirEntry* FParentDir;
  std::int64_t FSize = 0;
  TFragmentList FFragments;
  std::uint32_t FAttributes = 0;
  std::uint32_t FFileIndex = 0;
  std::uint32_t Fudf_file_entry_sector = 0;
  std::uint32_t FCacheLba = 0;
};

// "iso<image path>inner path": the form of a source inside an ISO image.
bool SplitIsoSourcePath(const QString& name, QString& imagePath, QString& innerPath);

// The DVD-Video / DVD-Audio sort weight of a file of ISO name isoName in a folder of
// ISO name folderIsoName (empty for the root).
std::int32_t DvdFileWeight(QByteArrayView folderIsoName, QByteArrayView isoName);
