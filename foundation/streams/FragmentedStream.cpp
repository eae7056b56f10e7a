#include "foundation/streams/FragmentedStream.h"

#include <algorithm>
#include <string>

TFragmented_stream::TFragmented_stream(TStream& aSource_stream, const Tfile_fragment_Array& FF, uint32_t src_lba)
    : FSource_stream(&aSource_stream) {
  for (const auto& fragment : FF) {
    if (fragment.LBA < src_lba)
      throw EQelBadInput("File fragment at sector " + std::to_string(fragment.LBA) +
                         " lies before the start of its source at sector " + std::to_string(src_lba));
    // 64-bit: extents beyond 4 GiB into the source are common on DVD and BD.
    const int64_t org = (int64_t{fragment.LBA} - src_lba) * kSectorSize;
    FFragments.push_back({{org, org + fragment.Len - 1}, {FSize, FSize + fragment.Len - 1}});
    FSize += std::max<int64_t>(fragment.Len, 0);
  }
}

TFragmented_stream::TFragmented_stream(const TRange_Array&) {}

void TFragmented_stream::FindFragment() {
  FCurrent_Fragment = nullptr;
  for (const auto& fragment : FFragments) {
    if (RangeContains(fragment.Dst, FPos)) {
      FSource_stream->Seek(fragment.Org.Start_Pos + (FPos - fragment.Dst.Start_Pos), TSeekOrigin::soBeginning);
      FCurrent_Fragment = &fragment;
      return;
    }
  }
}

int64_t TFragmented_stream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t pos = FPos;
  switch (Origin) {
    case TSeekOrigin::soBeginning: pos = Offset; break;
    case TSeekOrigin::soCurrent: pos = FPos + Offset; break;
    case TSeekOrigin::soEnd: pos = FSize + Offset; break;
  }
  FPos = std::clamp<int64_t>(pos, 0, FSize);
  FindFragment();
  return FPos;
}

void TFragmented_stream::SetSize(int64_t NewSize) {
  if (NewSize == FSize || FFragments.size() != 1) return;
  const int64_t delta = NewSize - FSize;
  FFragments[0].Org.End_Pos += delta;
  FFragments[0].Dst.End_Pos += delta;
  FSize = NewSize;
}

template <class Transfer>
int64_t TFragmented_stream::Run(int64_t Count, Transfer transfer) {
  int64_t total = 0;
  while (Count > 0) {
    if (!FCurrent_Fragment || !RangeContains(FCurrent_Fragment->Dst, FPos)) FindFragment();
    if (!FCurrent_Fragment) break;
    const int64_t n = std::min(Count, FCurrent_Fragment->Dst.End_Pos - FPos + 1);
    if (n <= 0) break;
    const int64_t got = transfer(total, n);
    FPos += got;
    total += got;
    if (got <= 0) break;
    Count -= got;
    if (got < n) break;
  }
  return total;
}

int64_t TFragmented_stream::Read(void* Buffer, int64_t Count) {
  auto* out = static_cast<char*>(Buffer);
  return Run(Count, [&](int64_t done, int64_t n) { return FSource_stream->Read(out + done, n); });
}

int64_t TFragmented_stream::Write(const void* Buffer, int64_t Count) {
  const auto* in = static_cast<const char*>(Buffer);
  return Run(Count, [&](int64_t done, int64_t n) { return FSource_stream->Write(in + done, n); });
}
