#pragma once
// The façade over Debian's FFmpeg 5.1. The libraries are opened at run time, so a
// program whose FFmpeg is missing still starts; media features then fail with the
// reason the load gave. FFmpeg's log lines go to the suite's log.
//
// Not carried over from the Windows build: the stack-aligning call wrappers (the
// x86-64 ABI keeps the stack aligned), the allocator hook (buffers shared with FFmpeg
// are av_malloc'd and av_free'd), and the lock manager (FFmpeg locks internally).

#include <QString>
#include <memory>
#include <string>

#include "media/ff/AvEntries.h"
#include "platform/base/QelError.h"

// Media features asked for while the libraries are not loaded.
class EMediaUnavailable : public EQelError {
 public:
  using EQelError::EQelError;
  ~EMediaUnavailable() override;
};

// Opens shared libraries and finds their names; tests replace it.
class IAvLibraryLoader {
 public:
  virtual ~IAvLibraryLoader() = default;
  // Null with error set when the library cannot be opened.
  virtual void* Open(const char* soname, std::string& error) = 0;
  virtual void* Symbol(void* handle, const char* name) = 0;
};

// Installs a loader (null: the system's dlopen) and forgets what was loaded, so the
// next LoadAvLibraries loads again. Libraries once opened are never closed.
void SetAvLibraryLoader(std::unique_ptr<IAvLibraryLoader> loader);

// Loads avutil, avcodec and avformat (then the scaler when asked), checks their major
// versions and logs the outcome: "libavutil failed to load - <reason>" and so on. True
// when the three FFmpeg libraries are loaded; the scaler's outcome only adds a warning.
// Loading again when loaded does nothing.
bool LoadAvLibraries(bool with_scaler);
bool AvLibrariesLoaded();
bool ScalerLoaded();
// Why the last load failed; empty after a successful one.
QString AvLoadError();
// "libavutil 57.28.100, libavcodec 59.37.100, libavformat 59.27.100".
QString AvVersionsText();

// The bound entries; EMediaUnavailable with the load error when not loaded.
const TAvutilEntries& Avutil();
const TAvcodecEntries& Avcodec();
const TAvformatEntries& Avformat();
const TSwscaleEntries& Swscale();
