#pragma once
// Reads a source stream but serves chosen byte zones from a fill value or a callback
// instead of the source (unreadable areas of a disc, areas to be blanked). Bytes the
// source fails to deliver are supplied in the same way.
//
// The stream must be the only user of its source while it is in use: it relies on the
// source's position staying where it left it.

#include <functional>
#include <memory>

#include "foundation/streams/Ranges.h"
#include "foundation/streams/StreamInterfaces.h"

class TSkipped_zones_Stream;
// Fills size bytes of buffer with the data of position data_pos.
using TGetSkippedDataEvent =
    std::function<void(TSkipped_zones_Stream& Sender, int64_t data_pos, void* buffer, int64_t size)>;

class TSkipped_zones_Stream : public TStream {
 public:
  TSkipped_zones_Stream(TStream& aSource_stream, const TRange_Array& aSkippedZones);
  TSkipped_zones_Stream(std::unique_ptr<TStream> aSource_stream, const TRange_Array& aSkippedZones);

  TStream& Source_stream() const { return *FSource_stream; }
  int Zone_Count() const { return static_cast<int>(FZones.size()); }
  const TRange_Array& Zones() const { return FZones; }
  uint32_t FillValue() const { return FFillValue; }
  // Only the low byte is used.
  void SetFillValue(uint32_t value) { FFillValue = value; }
  void SetOnGetData(TGetSkippedDataEvent handler) { FOnGetData = std::move(handler); }
  int Magnet_size() const { return FMagnet_size; }
  // Applies to zones added later.
  void SetMagnet_size(int value) { FMagnet_size = value; }

  void AddZone(const TRange& Range);
  void AddZones(const TRange* Ranges, int Count);
  void ClearZones();

  int64_t Read(void* Buffer, int64_t Count) override;
  // Never writes past the source's size; bytes aimed at a zone are dropped.
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t GetSize() override { return FSource_stream->GetSize(); }
  void SetSize(int64_t NewSize) override { FSource_stream->SetSize(NewSize); }

 private:
  int64_t ZoneStep(int64_t count, bool& inZone, int64_t pos);
  void GetSkippedData(void* buffer, int64_t size, int64_t data_pos);

  TStream* FSource_stream;
  std::unique_ptr<TStream> FOwnedSource;
  TRange_Array FZones;
  TGetSkippedDataEvent FOnGetData;
  uint32_t FFillValue = 0;
  size_t FcurZone = 0;
  int FMagnet_size = 0;
};

// The zones of a zone stream as an interface.
class TZones : public IZones {
 public:
  explicit TZones(TSkipped_zones_Stream& stream) : FStream(stream) {}
  int GetZoneCount() override { return FStream.Zone_Count(); }
  bool GetZone(int index, TRange& range) override;
  int GetZones(int first, int count, TRange* ranges) override;
  void AddZone(const TRange& range) override { FStream.AddZone(range); }
  void AddZones(const TRange* ranges, int count) override { FStream.AddZones(ranges, count); }
  int GetMagnetSize() override { return FStream.Magnet_size(); }
  void SetMagnetSize(int value) override { FStream.SetMagnet_size(value); }

 private:
  TSkipped_zones_Stream& FStream;
};
