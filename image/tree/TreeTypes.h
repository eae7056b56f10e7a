#pragma once
// Enumerations and events shared by the image tree, its entries and the image stream.

#include <cstdint>
#include <functional>

class QObject;
class TDirEntry;
class TFileEntry;

enum ECacheStrategy { cache_none, cache_cond, cache_all };

enum TFILE_UPDATE_POLICY {
  FUP_OLDERORSIZEDIFFER,
  FUP_ALWAYS,
  FUP_NEVER,
  FUP_SIZEDIFFER,
  FUP_OLDER,
  FUP_DATEDIFFER,
  FUP_SIZEORDATEDIFFER,
  FUP_SIZEANDDATEDIFFER,
  FUP_ASK
};

// What went wrong with a source file; the handler answers true to correct and go on.
enum TFILE_PROBLEM_KIND { FPK_CANNOT_OPEN = 1, FPK_BIGGER = 2, FPK_SMALLER = 3 };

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

using TBuildProgressEvent = std::function<void(QObject* Sender, int CurrentValue, TBUILD_IMAGE_OP OpCode)>;
using TFileErrorEvent = std::function<bool(QObject* Sender, TFILE_PROBLEM_KIND Kind, TFileEntry* File)>;
using TFileDirEnumerationEvent =
    std::function<void(QObject* Sender, TDirEntry* CurDir, TFileEntry* CurFile, bool& OkToContinue)>;
