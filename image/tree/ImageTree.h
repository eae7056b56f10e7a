#pragma once
// One session of a data disc or ISO image: a tree of folders and files plus the
// volume parameters of its ISO 9660, Joliet and UDF file systems. BuildStructures
// lays the session out sector by sector and writes every file-system structure, and
// the files chosen for caching, into one structure cache file; TImageStream then
// delivers the session from that cache and the source files.

#include <QObject>
#include <QStringList>
#include <sys/types.h>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "foundation/log/LogEvents.h"
#include "foundation/streams/Stream.h"
#include "foundation/streams/StreamInterfaces.h"
#include "image/read/ImportedRecordCheck.h"
#include "image/read/UpdatePolicy.h"
#include "image/tree/DirEntry.h"
#include "image/tree/OpenFolder.h"
#include "image/tree/TreeTypes.h"
#include "image/tree/VolumeParameters.h"

class TFolderLister;
struct TListedEntry;

class TImageTree : public QObject {
  Q_OBJECT
 public:
  TImageTree();
  ~TImageTree() override;

  TDirEntry& rootdir() { return *FRootDir; }
  TVolumeParameters& Volume() { return FVol; }
  const TVolumeParameters& Volume() const { return FVol; }
  TVolumeParameters& PrecedentSessionVolume() { return FPsVol; }

  // Switches. No file system is included until one is asked for.
  bool IncludeSystem = true, IncludeHidden = true;
  bool IncludeIso = false, IncludeUdf = false, IncludeJoliet = false;
  bool IncludeCGMSInUDF = false, IncludeCGMSInISO = false, IncludeIsoFileVersion = false;
  // The user's choice for a source file that cannot be opened or read, or whose size
  // changed, when no handler asks: true zero-fills, cuts or pads it with a warning;
  // false (the default) fails the build or the stream with the file's name.
  bool ContinueOnFileError = false;
  TBuildProgressEvent OnBuildProgress;
  TFileErrorEvent OnFileError;
  // Every entry a scan leaves out, by name; without a handler it is logged instead.
  TScanProblemEvent OnScanProblem;
  TLogAddFormatedEvent OnLog;
  // Progress of extraction, verification and comparison.
  TFileOpEvent OnFileOp;
  // Set from any thread to stop the cache copy.
  std::atomic<bool> Abort_Query{false};

  TUDF_Revision UDF_Rev() const { return FUDF_Rev; }
  void SetUDF_Rev(TUDF_Revision v) { FUDF_Rev = v; }
  bool LastSession() const { return FLastSession; }
  void SetLastSession(bool v) { FLastSession = v; }
  bool IsoLevel1() const { return FIsoLevel1; }
  void SetIsoLevel1(bool v) { FIsoLevel1 = v; }
  std::uint32_t NewSessionStartLba() const { return FNewSessionStartLba; }
  void SetNewSessionStartLba(std::uint32_t v) { FNewSessionStartLba = v; }
  bool HasPrecedentSession() const { return FHasPrecedentSession; }
  void SetHasPrecedentSession(bool v) { FHasPrecedentSession = v; }
  bool CopyPsVolumeDescription() const { return FCopyPsVolumeDescription; }
  void SetCopyPsVolumeDescription(bool v) { FCopyPsVolumeDescription = v; }
  ECacheStrategy CacheStrategy() const { return FCacheStrategy; }
  void SetCacheStrategy(ECacheStrategy v) { FCacheStrategy = v; }
  bool CacheSmallFiles() const { return FCacheSmallFiles; }
  void SetCacheSmallFiles(bool v) { FCacheSmallFiles = v; }
  std::int64_t CacheFileBelowSize() const { return FCacheFileBelowSize; }
  void SetCacheFileBelowSize(std::int64_t v) { FCacheFileBelowSize = v; }
  bool CacheNetworkFiles() const { return FCacheNetworkFiles; }
  void SetCacheNetworkFiles(bool v) { FCacheNetworkFiles = v; }
  bool CacheRemovableMediaFiles() const { return FCacheRemovableMediaFiles; }
  void SetCacheRemovableMediaFiles(bool v) { FCacheRemovableMediaFiles = v; }
  bool RemovableRoot() const { return FRemovableRoot; }
  void SetRemovableRoot(bool v) { FRemovableRoot = v; }
  bool RemoteRoot() const { return FRemoteRoot; }
  void SetRemoteRoot(bool v) { FRemoteRoot = v; }
  std::uint32_t MediaMaxLba() const { return FMediaMaxLba; }
  void SetMediaMaxLba(std::uint32_t v) { FMediaMaxLba = v; }
  const QString& FileAccessPrefix() const { return FFileAccessPrefix; }
  void SetFileAccessPrefix(const QString& v) { FFileAccessPrefix = v; }
  // Sectors of the target medium; a DVD-Video session for a dual-layer one gets a
  // proposed layer break (ProposedLayerBreakSector, 0 when none) when it is built.
  std::uint32_t DiscSize() const { return FDiscSize; }
  void SetDiscSize(std::uint32_t v) { FDiscSize = v; }
  std::int32_t ProposedLayerBreakSector() const { return FProposedLayerBreakSector; }
  // A negative value is refused with a warning.
  void SetProposedLayerBreakSector(std::int32_t v);
  std::uint32_t VideoDVDStartSector() const { return FVideoDVDStartSector; }
  std::uint32_t LayerBreakGap() const { return FLayerBreakGap; }
  // The medium or image the tree was read from; not owned.
  TStream* MediaStream() const { return FMediaStream; }
  void SetMediaStream(TStream* v) { FMediaStream = v; }

  // Sources. The four below are ignored while a scan runs.
  const QString& SourceRoot() const { return FSourceRoot; }
  void SetSourceRoot(const QString& v);
  const QString& DestinationRoot() const { return FDestinationRoot; }
  void SetDestinationRoot(const QString& v);
  bool Scanning() const { return FScanning; }
  TFILE_UPDATE_POLICY DupeFilePolicy() const { return FDupeFilePolicy; }
  void SetDupeFilePolicy(TFILE_UPDATE_POLICY v) { FDupeFilePolicy = v; }
  bool HasHDFiles() const { return FHasHDFiles; }
  void SetHasHDFiles(bool v) { FHasHDFiles = v; }
  // Read only what a DVD-Video needs; keep imported files outside MediaMaxLba.
  bool rfs_OnlyVideoDvdFiles = false, rfs_StoreOutOfBound = false;

  // Fills the tree from a source list (source, TAB, target folder, TAB, new name a
  // line); false when aborted.
  bool ScanList(const QStringList& list, bool PreserveSourcePath, bool AlwaysUsePathName);
  // The same, with line(i) making line i of count when it is scanned: a list of many
  // files is never held whole.
  bool ScanList(qsizetype count, const std::function<QString(qsizetype)>& line, bool PreserveSourcePath,
                bool AlwaysUsePathName);
  // Scans SourceRoot (a folder or a file) into DestinationRoot.
  bool ScanSingle();
  // The file at a "\"-separated media path; null when a part is missing.
  TFileEntry* FindMediaFile(const QString& FileName) const;
  // Each file of Source found at the same media path here takes Source's original path.
  int MapOriginalFiles(const TImageTree& Source);
  // Renames what a writer of Blu-ray folders shortened to 8.3 names; the count.
  int fix_bdmv_file_names();

  // Reading the file system of a previous session or an image into the tree.
  // ReadFileSystem takes a previous session into a new one: a record outside the
  // recorded sectors (those given, else the stream's) or with a name the new session
  // cannot keep is left out, and the log says so (ImportedRecordCheck.h). The others
  // keep the records as read, for showing and ripping an image, whose own checks refuse
  // such names.
  bool ReadFileSystem(TStream& S, std::uint32_t SessionStartLba, const std::vector<TRecordedExtent>& Recorded = {});
  bool IntfReadFileSystem(std::shared_ptr<IStream> MediaStream, std::uint32_t SessionStartLba);
  bool ReadIso(const QString& Src_Iso);
  std::uint32_t PrecedentSessionStartLba() const { return FPrecedentSessionStartLba; }
  std::uint32_t NewSessionFreeBlocks() const { return FNewSessionFreeBlocks; }
  // The next session's start and free sectors; both 0 without a previous session.
  bool SetSessionLimit(std::uint32_t Start, std::uint32_t Size);

  // Counters and totals.
  std::uint32_t CurrentDirIndex() const { return FCurrentDirIndex; }
  std::uint32_t CurrentFileIndex() const { return FCurrentFileIndex; }
  std::uint32_t NextDirIndex() { return FCurrentDirIndex++; }
  std::uint32_t NextFileIndex() { return FCurrentFileIndex++; }
  void ReleaseFileIndex() { --FCurrentFileIndex; }
  void SetDirCounter(std::uint32_t v) { FCurrentDirIndex = v; }
  std::int64_t ScannedFilestotalSize() const { return FScannedFilestotalSize; }
  std::int64_t ScannedFilestotalSectors() const { return FScannedFilestotalSectors; }
  void AddToScannedTotals(std::int64_t bytes, std::int64_t sectors);
  std::int64_t TotalFilecount() const;
  std::int64_t TotalDirCount() const;

  // Layout, valid after BuildStructures.
  std::uint32_t DataLba() const { return FVol.DataLba; }
  std::int64_t DataAllocationSize() const { return FVol.DataAllocationSize; }
  std::int64_t TotalVolumeSize() const { return FVol.VolumeSize; }
  std::int64_t ImageSize() const { return FImageSize; }
  std::uint32_t InCacheTrailingDataStartLba() const { return FInCacheTrailingDataStartLba; }
  std::uint32_t InCacheTrailingDataOffset() const { return FInCacheTrailingDataOffset; }
  std::uint32_t InCacheTrailingDataSize() const { return FInCacheTrailingDataSize; }
  std::int64_t CacheSize() const { return FCacheSize; }
  std::int64_t CacheProgress() const { return FCacheProgress; }

  std::int64_t EstimatedCacheSize() const;
  std::int64_t ScannedFilestotalSizeWithGranularity() const;

  // Extraction and comparison of the whole tree against a medium or image stream:
  // the file-operation counters start at 0 with the scanned total as maximum.
  bool RipToFolder(TStream& MediaStream, const QString& DestFolder);
  int CompareToFolder(TStream& MediaStream, const QString& CompareFolder, ECompareSettings Settings,
                      QStringList* Report);
  std::int64_t FileOp_Global_Pos() const { return FFileOp_Global_Pos; }
  std::int64_t FileOp_Global_Max() const { return FFileOp_Global_Max; }
  void SetFileOpCounters(std::int64_t pos, std::int64_t max) {
    FFileOp_Global_Pos = pos;
    FFileOp_Global_Max = max;
  }
  void AddFileOpPos(std::int64_t bytes) { FFileOp_Global_Pos += bytes; }
  // The samples of a fast verification are drawn from this; tests seed it.
  std::mt19937& SampleRandom() { return FSampleRandom; }

  // Builds into the file Fn (DontSpan) or a spanned set of files named after it.
  bool BuildStructures(const QString& Fn, bool DontSpan);
  bool BuildStructures(TStream& S);
  bool BuildUDF250Structures(TStream& S);
  void Clear();

  // Services of the entries.
  bool ShouldCache(const TFileEntry& file) const;
  // The handler's answer on the main thread, else ContinueOnFileError; going on is
  // logged as a warning naming the file.
  bool RaiseFileError(TFILE_PROBLEM_KIND kind, TFileEntry* file);
  void AddCacheProgress(std::int64_t bytes) { FCacheProgress += bytes; }
  void NotifyCacheProgress();
  void AddCacheSize(std::int64_t bytes) { FCacheSize += bytes; }
  void AddLog(TLog_Kind kind, const QString& text);
  void AddLog(TLog_Kind kind, const QString& format, const TFormatArgs& args);
  void ReportProgress(int value, TBUILD_IMAGE_OP op);
  // Whether an imported file is kept: not when it lies outside MediaMaxLba, unless
  // rfs_StoreOutOfBound is set.
  bool FileOpFilter(const TFileEntry& file) const;
  // Passes file, local and global counters to OnFileOp; false when it asks to stop.
  bool FileOpProgress(const TFileEntry* file, std::int64_t localPos, std::int64_t localMax);

 private:
  void ResetBeforeRead();
  // Recorded: the sectors a new session may take files from; null for an image shown as
  // it is.
  bool ReadFileSystemInto(TStream& S, std::uint32_t SessionStartLba, const std::vector<TRecordedExtent>* Recorded);
  TDirEntry* FindDestinationFolder(const QString& path, bool create);
  void SetSourceDriveClass(const QString& path);
  bool ScanListLine(const QString& text, bool PreserveSourcePath, bool useFolderName);
  bool ScanFolder(const QString& source);
  // folder is the path's bytes on disk and id its device and inode; entries are its
  // contents, listed already. The subfolders are listed ahead by lister.
  void ScanFolderInto(TDirEntry& dir, const QByteArray& folder, std::pair<dev_t, ino_t> id,
                      const std::vector<TListedEntry>& entries, std::vector<std::pair<dev_t, ino_t>>& onPath,
                      TFolderLister& lister);
  // fd: the file's find data, read by the caller.
  bool ScanFile(const QString& path, const QString& newName, const TFindData& fd);
  bool ImportIsoFile(const QString& image, const QString& inner, const QString& newName);

  void PrepareVolumeIdentity();
  void CheckSessionCanBeLaidOut(bool udfOnly) const;
  void ReportScanProblem(TSCAN_PROBLEM_KIND kind, const QString& path);
  // Orders: the ISO 9660 [0] and Joliet [1] table orders, from the layout to the writing.
  void LayoutClassic(std::array<TTableOrder, 2>& Orders);
  // Sets the proposal and LayerBreakGap for a session whose data would start at lba.
  void ProposeLayerBreak(std::uint32_t lba);
  bool WriteClassic(TStream& S, std::array<TTableOrder, 2>& Orders);
  void LayoutUdf250();
  bool WriteUdf250(TStream& S);

  std::unique_ptr<TDirEntry> FRootDir;
  TVolumeParameters FVol, FPsVol;
  std::uint32_t FCurrentDirIndex = 1, FCurrentFileIndex = 1;
  std::int64_t FCacheFileBelowSize = 4096;
  std::int64_t FCacheSize = 0, FCacheProgress = 0;
  std::int64_t FImageSize = 0;
  std::uint32_t FNewSessionStartLba = 0;
  bool FCacheNetworkFiles = false, FCacheRemovableMediaFiles = false;
  bool FRemovableRoot = false, FRemoteRoot = false;
  // The folder whose drive class was asked last, and its answer: the lines of a list
  // come folder by folder, and each answer costs a statfs.
  QString FDriveClassFolder;
  bool FDriveClassRemovable = false, FDriveClassRemote = false;
  std::int64_t FScannedFilestotalSectors = 0, FScannedFilestotalSize = 0;
  std::uint32_t FInCacheTrailingDataStartLba = 0, FInCacheTrailingDataOffset = 0, FInCacheTrailingDataSize = 0;
  bool FHasPrecedentSession = false, FCopyPsVolumeDescription = false;
  bool FCacheSmallFiles = false, FLastSession = true, FIsoLevel1 = false;
  std::uint32_t FMediaMaxLba = 0;
  std::uint32_t FDiscSize = 0, FVideoDVDStartSector = 0, FLayerBreakGap = 0;
  std::int32_t FProposedLayerBreakSector = 0;
  TUDF_Revision FUDF_Rev = UDF_102;
  QString FFileAccessPrefix;
  TStream* FMediaStream = nullptr;
  // The stream the tree read itself from, when it keeps it (ReadIso, IntfReadFileSystem).
  std::shared_ptr<IStream> FMediaIntf;
  std::shared_ptr<TStream> FMediaBase;
  // Trees of the ISO images used as sources; their entries are the sources of files here.
  std::vector<std::unique_ptr<TImageTree>> FIso_Sources;
  QString FSourceRoot, FDestinationRoot;
  // What consecutive lines of a list mostly share: there only while a list is scanned,
  // which removes no folder.
  struct TListScan {
    // Declared, so that clang sees the type as default-constructible inside this class.
    TListScan() {}
    // The destination the previous line went to.
    QString destinationPath;
    TDirEntry* destination = nullptr;
    // The folder of the previous line's source.
    TOpenFolder sourceFolder;
  };
  std::optional<TListScan> FListScan;
  // The real paths of the folders scanned since the tree was cleared: a link to a file
  // outside them is logged.
  std::vector<QByteArray> FChosenFolders;
  bool FScanning = false, FHasHDFiles = false;
  int FScanIndex = 0;
  TFILE_UPDATE_POLICY FDupeFilePolicy = FUP_OLDERORSIZEDIFFER;
  std::uint32_t FPrecedentSessionStartLba = 0, FNewSessionFreeBlocks = 0;
  ECacheStrategy FCacheStrategy = cache_none;
  std::thread::id FMainThread;
  std::int64_t FFileOp_Global_Pos = 0, FFileOp_Global_Max = 0;
  std::mt19937 FSampleRandom{std::random_device{}()};
};

// Why a scan left an entry out, as a clause ("its link target is missing").
const char* ScanProblemText(TSCAN_PROBLEM_KIND kind);

// The program's name and version, put into UDF descriptors.
const char* UdfApplicationText();
