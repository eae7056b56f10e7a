#pragma once
// Enumerations and events shared by the image tree, its entries and the image stream.

#include <cstdint>
#include <functional>

class QString;

class QObject;
class TDirEntry;
class TFileEntry;

enum ECacheStrategy { cache_none, cache_cond, cache_all };

// What went wrong with a source file; the handler answers true to correct and go on.
enum TFILE_PROBLEM_KIND { FPK_CANNOT_OPEN = 1, FPK_BIGGER = 2, FPK_SMALLER = 3 };

// Why a scan left an entry out.
enum TSCAN_PROBLEM_KIND {
  SPK_DANGLING_LINK,     // a symbolic link whose target is missing
  SPK_SPECIAL_FILE,      // a FIFO, socket or device node
  SPK_UNREADABLE_DIR,    // a folder that cannot be listed
  SPK_UNREADABLE_ENTRY,  // an entry whose details cannot be read
  SPK_FOLDER_LINK,       // a link to a folder, not followed
  SPK_HIDDEN_FILE,       // a hidden file, left out by the settings
  SPK_SYSTEM_FILES       // the running system's own files (/proc, /sys): a folder or a file
};

// Build progress opcodes.
enum TBUILD_IMAGE_OP : std::uint8_t {
  BIO_SCAN_STARTED = 1,
  BIO_FOLDER_ENTERED = 2,
  BIO_FILE_ADDED = 3,
  BIO_SCAN_ENDED = 4,
  BIO_BUILD_STARTED = 5,
  BIO_WRITING_STARTS = 6,
  BIO_CACHE_COPY_STARTS = 7,
  BIO_CACHE_PROGRESS = 8,
  BIO_BUILD_ENDED = 255
};

// The settings of a comparison with files on disk.
enum ECompareSetting : std::uint8_t {
  COMPSETTING_LOG_ALL_DIFF = 0x01,
  COMPSETTING_ABORT_IF_DIFF = 0x02,
  COMPSETTING_FULL_COMPARE = 0x04,
  COMPSETTING_IGNORE_SIZE = 0x08,
};
using ECompareSettings = std::uint8_t;

// What a file operation (extraction, verification, comparison) passes to its progress
// in place of the bytes done when a file fails.
enum TFileOpCode : std::int64_t {
  FOC_SOURCE_MISSING = -1,
  FOC_MEDIA_UNREADABLE = -2,
  FOC_SOURCE_UNREADABLE = -3,
  FOC_CONTENT_DIFFERS = -4,
  FOC_SIZE_DIFFERS = -5,
};

// OpOk false asks the operation to stop.
using TFileOpEvent =
    std::function<void(QObject* Sender, const TFileEntry* File, std::int64_t LocalPos, std::int64_t LocalMax,
                       std::int64_t GlobalPos, std::int64_t GlobalMax, bool& OpOk)>;
using TBuildProgressEvent = std::function<void(QObject* Sender, int CurrentValue, TBUILD_IMAGE_OP OpCode)>;
using TFileErrorEvent = std::function<bool(QObject* Sender, TFILE_PROBLEM_KIND Kind, TFileEntry* File)>;
using TScanProblemEvent = std::function<void(QObject* Sender, TSCAN_PROBLEM_KIND Kind, const QString& Path)>;
using TFileDirEnumerationEvent =
    std::function<void(QObject* Sender, TDirEntry* CurDir, TFileEntry* CurFile, bool& OkToContinue)>;
