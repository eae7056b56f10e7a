#pragma once
// Several files on disk read or written as one logical file: the VOB files of a title
// set, numbered parts of a video, the image builder's spanned cache parts, free lists.
// A cluster describes its files; the streams of FileClusterStream.h read and write
// across them.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/streams/FileAtom.h"
#include "foundation/streams/FileSystem.h"
#include "foundation/streams/StreamInterfaces.h"

class TFileClusterReadOnlyStream;
class TFileClusterRWStream;
class TFileClusterVoidStream;

// The spanned cache's part size (1 GiB) and the room of a written VOB file.
constexpr int64_t kSpannedPartSize = 1073741824;
constexpr int64_t kVobFileSizeLimit = 1073709056;

// "VIDEO_TS.VOB" for title set 0, else "VTS_nn_0.VOB" (menu) or "VTS_nn_1.VOB".
QString VobFileName(int titleSet, bool menu);

class TFileCluster : public IFileName {
 public:
  TFileCluster() = default;
  ~TFileCluster() override;
  TFileCluster(const TFileCluster&) = delete;
  TFileCluster& operator=(const TFileCluster&) = delete;

  int Count() const { return static_cast<int>(FAtoms.size()); }
  TFileAtom* GetAtom(int index) const;
  // Removes the atoms, not their files.
  void Clear();

  // Appends a file (missing files get size 0); Max_Size 0 means no limit.
  TFileAtom* AddFileAtom(const QString& FileName, int64_t Max_Size = 0);
  // Inserts before Index; an Index at or past the end appends.
  TFileAtom* InsertFileAtom(int Index, const QString& FileName, int64_t Max_Size = 0);
  // Appends a file-system entry; none for an empty entry.
  TFileAtom* AddInterfacedFileAtom(std::shared_ptr<IFileEntry> Intf_File, int64_t Max_Size = 0);
  bool RemoveFileAtom(int Index);

  // Picks the builder from the first file's extension (".vob" VOB parts, ".avi" the
  // file itself, otherwise numbered parts). Does not empty the cluster first.
  void BuildCluster(const QString& FirstFile);
  void BuildSingleFileCluster(const QString& aFile);
  // The listed files that exist, in list order.
  void BuildMultiFileCluster(const QStringList& FileList);
  // FirstFile and its numbered parts: x.001, x.002 ... or clip.01.mpg, clip.02.mpg ...
  void BuildTsReaderCluster(const QString& FirstFile);
  // FirstFile and the VOB parts that follow it (up to part 9).
  void BuildVobReaderCluster(const QString& FirstFile, IFileSystem* FileSystem = nullptr);
  // The whole title set of any of its files: parts 1-9, the menu, or VIDEO_TS.VOB.
  void BuildVobSetReaderCluster(const QString& FileSet, bool Menu);
  void BuildVobWriterCluster(int TitleSet_Number, bool Menu);
  // BaseName and FileCount - 1 parts (x.cache, x.cac00, x.cac01 ...), each limited to BaseSize.
  void BuildSpannedWriterFileCluster(const QString& BaseName, int64_t FileCount, int64_t BaseSize);
  // BaseName and every part file that follows it.
  void BuildSpannedReaderFileCluster(const QString& BaseName);

  // True when every file's size on disk is its FileSize; else Mf names the first that is not.
  bool Check(QString& Mf);
  // Takes the sizes from the disk, reports each change to Sl, answers the count changed.
  int Check_and_fix(QStringList* Sl);
  bool Delete();
  bool Exists();
  // The same atoms (full names, case-sensitive); an empty cluster equals nothing.
  bool Equals(const TFileCluster* Obj) const;
  void Assign(const TFileCluster& Source);

  // A stream over this cluster, which stays the caller's; none when it cannot be made.
  std::unique_ptr<TFileClusterReadOnlyStream> GetReadStream();
  std::unique_ptr<TFileClusterRWStream> GetRWStream();
  std::unique_ptr<TFileClusterVoidStream> GetVoidStream();
  // The same, the stream owning the cluster (freed with the stream, also on failure).
  static std::unique_ptr<TFileClusterReadOnlyStream> GetReadStream(std::unique_ptr<TFileCluster> cluster);
  static std::unique_ptr<TFileClusterRWStream> GetRWStream(std::unique_ptr<TFileCluster> cluster);
  static std::unique_ptr<TFileClusterVoidStream> GetVoidStream(std::unique_ptr<TFileCluster> cluster);
  // No interface stream over a file system is offered.
  std::shared_ptr<IStream> GetReadStreamInterface(IFileSystem* FileSystem);

  // The folder, with a trailing "/"; from the first atom when none was set.
  QString Path() const;
  // Stored with a trailing "/"; an empty text stays empty.
  void SetPath(const QString& path);
  QString file_names() const;
  void Setfile_names(const QString& names);
  bool DeleteOnDestroy() const { return FDeleteOnDestroy; }
  void SetDeleteOnDestroy(bool value) { FDeleteOnDestroy = value; }
  // The cluster stream open on this cluster, or none.
  TStream* Stream() const { return FStream; }
  int64_t Size() const;

  QString GetPath() override { return Path(); }
  QString GetFileName() override { return file_names(); }

  static std::unique_ptr<TFileCluster> CreateCluster(const QString& FirstFile);
  static std::unique_ptr<TFileCluster> CreateTsCluster(const QString& FirstFile);
  static std::unique_ptr<TFileCluster> CreateVobCluster(const QString& FirstFile);
  static std::unique_ptr<TFileCluster> CreateVobCluster(const QString& Path, int Ts_Num, bool Menu_VOB);
  static std::unique_ptr<TFileCluster> CreateVobCluster(IFileSystem& FileSystem, const QString& FirstFile);
  static std::unique_ptr<TFileCluster> CreateVobCluster(IFileSystem& FileSystem, int Ts_Num, bool Menu_VOB);
  static std::unique_ptr<TFileCluster> CreateVobSetReaderCluster(const QString& Onefile, bool Menu);
  static std::unique_ptr<TFileCluster> CreateVobWriterCluster(const QString& Path, int TitleSet_Number, bool Menu);
  static std::unique_ptr<TFileCluster> CreateMultifileCluster(const QStringList& FileList);
  // A ";"-separated list; entries may be in double quotes.
  static std::unique_ptr<TFileCluster> CreateMultifileCluster(const QString& FileList);
  // Read-only over BaseFile and its parts; raises when a file is missing or changed.
  static std::unique_ptr<TFileClusterReadOnlyStream> CreateSpannedReaderStream(const QString& BaseFile);
  // Read-write over BaseFile and total_size div 1 GiB parts of 1 GiB each.
  static std::unique_ptr<TFileClusterRWStream> CreateSpannedWriterStream(const QString& BaseFile, int64_t total_size);

 private:
  friend class TFileAtom;
  friend class TFileClusterStream;
  friend class TFileClusterVoidStream;

  TFileAtom* AppendAtom(const QString& FileName, std::shared_ptr<IFileEntry> entry, int64_t Max_Size);

  std::vector<std::unique_ptr<TFileAtom>> FAtoms;
  QString FPath;
  TStream* FStream = nullptr;
  bool FDeleteOnDestroy = false;
};
