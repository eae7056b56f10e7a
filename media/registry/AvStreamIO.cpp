/*
 * Puts a TStream behind an AVIOContext: FFmpeg calls the static callbacks with the object's
 * address as opaque, and they forward to the stream. Stream exceptions become AVERROR(EIO) on the
 * way back.
 */
#include "media/registry/AvStreamIO.h"

#include <exception>

#include "media/ff/AvLibraries.h"

TAvStreamIO::TAvStreamIO(std::unique_ptr<TStream> stream, bool writable, int buffer_size) : FStream(std::move(stream)) {
  const TAvutilEntries& util = Avutil();
  const TAvformatEntries& format = Avformat();
  // Must come from av_malloc, since FFmpeg may free or reallocate the buffer itself.
  auto* buffer = static_cast<unsigned char*>(util.av_malloc(static_cast<size_t>(buffer_size)));
  if (!buffer) throw EQelError("out of memory for a media I/O buffer");
  FContext =
      format.avio_alloc_context(buffer, buffer_size, writable ? 1 : 0, this, Read, writable ? Write : nullptr, Seek);
  if (!FContext) {
    // The destructor does not run when a constructor throws, so the buffer is freed here.
    util.av_free(buffer);
    throw EQelError("out of memory for a media I/O context");
  }
}

TAvStreamIO::~TAvStreamIO() {
  // FFmpeg may have replaced the buffer: free the one the context holds now.
  Avutil().av_freep(&FContext->buffer);
  // Frees the context alone, which is why the buffer had to go first.
  Avformat().avio_context_free(&FContext);
}

// No exception may cross FFmpeg's C frames.
int TAvStreamIO::Read(void* opaque, uint8_t* buffer, int size) {
  try {
    const int64_t n = static_cast<TAvStreamIO*>(opaque)->FStream->Read(buffer, size);
    // FFmpeg expects AVERROR_EOF at the end, not a count of 0.
    return n > 0 ? static_cast<int>(n) : AVERROR_EOF;
  } catch (const std::exception&) {
    return AVERROR(EIO);
  }
}

int TAvStreamIO::Write(void* opaque, uint8_t* buffer, int size) {
  try {
    return static_cast<int>(static_cast<TAvStreamIO*>(opaque)->FStream->Write(buffer, size));
  } catch (const std::exception&) {
    return AVERROR(EIO);
  }
}

int64_t TAvStreamIO::Seek(void* opaque, int64_t offset, int whence) {
  TStream& s = *static_cast<TAvStreamIO*>(opaque)->FStream;
  try {
    // AVSEEK_FORCE is a flag added to whence, so it is masked off before the comparison.
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE: return s.GetSize();
      case SEEK_SET: return s.Seek(offset, TSeekOrigin::soBeginning);
      case SEEK_CUR: return s.Seek(offset, TSeekOrigin::soCurrent);
      case SEEK_END: return s.Seek(offset, TSeekOrigin::soEnd);
      default: return -1;
    }
  } catch (const std::exception&) {
    return AVERROR(EIO);
  }
}
