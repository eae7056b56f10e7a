#pragma once
// The suite's own stream interfaces (not the operating system's). Interface objects
// are shared: whoever holds a std::shared_ptr keeps the object alive.

#include <QString>
#include <cstdint>
#include <memory>

#include "foundation/streams/Ranges.h"
#include "foundation/streams/Stream.h"

// Names the file behind an object (a file stream, a cluster).
class IFileName {
 public:
  virtual ~IFileName() = default;
  // The folder, with a trailing "/".
  virtual QString GetPath() = 0;
  virtual QString GetFileName() = 0;
};

// The skipped zones of a zone stream.
class IZones {
 public:
  virtual ~IZones() = default;
  virtual int GetZoneCount() = 0;
  virtual bool GetZone(int index, TRange& range) = 0;
  // Copies zones first.. into ranges (room for count); answers how many.
  virtual int GetZones(int first, int count, TRange* ranges) = 0;
  virtual void AddZone(const TRange& range) = 0;
  virtual void AddZones(const TRange* ranges, int count) = 0;
  virtual int GetMagnetSize() = 0;
  virtual void SetMagnetSize(int value) = 0;
};

class IStream;

// Sees the bytes passing through an IStream.
class IStreamHook {
 public:
  virtual ~IStreamHook() = default;
  virtual void AfterRead(IStream& stream, int64_t position, const void* buffer, int64_t count) = 0;
  virtual void BeforeWrite(IStream& stream, int64_t position, const void* buffer, int64_t count) = 0;
};

class IStream {
 public:
  virtual ~IStream() = default;
  virtual int RegisterHook(std::shared_ptr<IStreamHook> hook) = 0;
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual void ReadBuffer(void* buffer, int64_t count) = 0;
  virtual void WriteBuffer(const void* buffer, int64_t count) = 0;
  virtual int64_t CopyFrom(const std::shared_ptr<IStream>& source, int64_t count) = 0;
  virtual int64_t GetPosition() = 0;
  virtual void SetPosition(int64_t value) = 0;
  virtual int64_t GetSize() = 0;
  virtual void SetSize64(int64_t value) = 0;
  // The stream to read and write with. It shares ownership of this interface object,
  // so it stays valid however many are handed out.
  virtual std::shared_ptr<TStream> GetBaseStream() = 0;
  // The zones when the stream is a zone stream, else none.
  virtual std::shared_ptr<IZones> Zones() = 0;
  virtual std::shared_ptr<IStreamHook> Hook() = 0;
};
