#pragma once
// A file that lies in several extents on a medium or in an image (the sector extents of a file
// entry) as one contiguous stream over the medium's stream, which it does not own.
//
// It must be the only user of its source while it is in use: inside one fragment the
// source is assumed to stand where the last transfer left it.

#include "foundation/streams/Ranges.h"
#include "foundation/streams/Stream.h"

class TFragmented_stream : public TStream {
 public:
  static constexpr int64_t kSectorSize = 2048;

  // The fragments in the order given, each contributing its Len bytes; src_lba is the
  // sector at which the source stream starts. Raises EQelBadInput for a fragment that
  // starts before src_lba.
  TFragmented_stream(TStream& aSource_stream, const Tfile_fragment_Array& FF, uint32_t src_lba);
  // An empty stream (no source, no fragments).
  explicit TFragmented_stream(const TRange_Array& Ranges);

  TStream* Source_stream() const { return FSource_stream; }
  const TRange_Shift_Array& Fragments() const { return FFragments; }

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t GetSize() override { return FSize; }
  // Only a stream of exactly one fragment can be resized.
  void SetSize(int64_t NewSize) override;

 private:
  void FindFragment();
  template <class Transfer>
  int64_t Run(int64_t Count, Transfer transfer);

  TRange_Shift_Array FFragments;
  const TRange_Shift* FCurrent_Fragment = nullptr;
  TStream* FSource_stream = nullptr;
  int64_t FPos = 0;
  int64_t FSize = 0;
};
