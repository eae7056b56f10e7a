#include "foundation/streams/SkippedZonesStream.h"

#include <algorithm>
#include <cstring>

TSkipped_zones_Stream::TSkipped_zones_Stream(TStream& aSource_stream, const TRange_Array& aSkippedZones)
    : FSource_stream(&aSource_stream), FZones(aSkippedZones) {
  NormalizeRanges(FZones, 0);
}

TSkipped_zones_Stream::TSkipped_zones_Stream(std::unique_ptr<TStream> aSource_stream, const TRange_Array& aSkippedZones)
    : FSource_stream(aSource_stream.get()), FOwnedSource(std::move(aSource_stream)), FZones(aSkippedZones) {
  NormalizeRanges(FZones, 0);
}

void TSkipped_zones_Stream::AddZone(const TRange& Range) { AddZones(&Range, 1); }

void TSkipped_zones_Stream::AddZones(const TRange* Ranges, int Count) {
  if (Ranges && Count > 0) FZones.insert(FZones.end(), Ranges, Ranges + Count);
  NormalizeRanges(FZones, FMagnet_size);
  FcurZone = 0;
}

void TSkipped_zones_Stream::ClearZones() {
  FZones.clear();
  FcurZone = 0;
}

int64_t TSkipped_zones_Stream::Seek(int64_t Offset, TSeekOrigin Origin) {
  FcurZone = 0;
  return FSource_stream->Seek(Offset, Origin);
}

int64_t TSkipped_zones_Stream::ZoneStep(int64_t count, bool& inZone, int64_t pos) {
  int64_t n = std::min(count, FSource_stream->GetSize() - pos);
  inZone = false;
  while (FcurZone < FZones.size() && RangeEndsBefore(FZones[FcurZone], pos)) ++FcurZone;
  if (FcurZone >= FZones.size()) return n;
  const TRange& zone = FZones[FcurZone];
  if (RangeStartsAfter(zone, pos)) return std::min(n, zone.Start_Pos - pos);
  inZone = true;
  return std::min(n, zone.End_Pos - pos + 1);
}

void TSkipped_zones_Stream::GetSkippedData(void* buffer, int64_t size, int64_t data_pos) {
  if (FOnGetData)
    FOnGetData(*this, data_pos, buffer, size);
  else
    std::memset(buffer, static_cast<int>(FFillValue & 0xFF), static_cast<size_t>(size));
}

int64_t TSkipped_zones_Stream::Read(void* Buffer, int64_t Count) {
  auto* out = static_cast<char*>(Buffer);
  int64_t total = 0;
  while (Count > 0) {
    const int64_t pos = FSource_stream->GetPosition();
    bool inZone = false;
    const int64_t n = ZoneStep(Count, inZone, pos);
    if (n <= 0) break;
    int64_t got = 0;
    if (inZone) {
      GetSkippedData(out, n, pos);
      FSource_stream->Seek(n, TSeekOrigin::soCurrent);
      got = n;
    } else {
      got = std::max<int64_t>(FSource_stream->Read(out, n), 0);
    }
    if (got < n) {
      const int64_t missing = n - got;
      GetSkippedData(out + got, missing, FSource_stream->GetPosition());
      FSource_stream->Seek(missing, TSeekOrigin::soCurrent);
      got = n;
    }
    total += got;
    Count -= got;
    out += got;
  }
  return total;
}

int64_t TSkipped_zones_Stream::Write(const void* Buffer, int64_t Count) {
  const auto* in = static_cast<const char*>(Buffer);
  int64_t total = 0;
  while (total < Count) {
    const int64_t pos = FSource_stream->GetPosition();
    bool inZone = false;
    const int64_t n = ZoneStep(Count - total, inZone, pos);
    if (n <= 0) break;
    int64_t got = n;
    if (inZone)
      FSource_stream->Seek(n, TSeekOrigin::soCurrent);
    else
      got = FSource_stream->Write(in, n);
    total += got;
    if (got < n) break;
    in += got;
  }
  return total;
}

bool TZones::GetZone(int index, TRange& range) {
  if (index < 0 || index >= FStream.Zone_Count()) return false;
  range = FStream.Zones()[static_cast<size_t>(index)];
  return true;
}

int TZones::GetZones(int first, int count, TRange* ranges) {
  const int zoneCount = FStream.Zone_Count();
  if (first >= zoneCount) return zoneCount - first;
  if (first < 0) first = 0;
  const int last = std::min(first + std::max(count, 0), zoneCount);
  for (int i = first; i < last; ++i) ranges[i - first] = FStream.Zones()[static_cast<size_t>(i)];
  return last - first;
}
