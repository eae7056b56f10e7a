#pragma once
// TQelIStream: the suite's IStream over any stream, with an optional hook that sees
// each read and write. THookedStream: the way back, an IStream seen as a TStream.

#include <memory>

#include "foundation/streams/StreamInterfaces.h"

class TQelIStream : public IStream, public IFileName, public std::enable_shared_from_this<TQelIStream> {
 public:
  // Made only as shared objects: the streams handed out by GetBaseStream share them.
  static std::shared_ptr<TQelIStream> Create(std::unique_ptr<TStream> AStream);
  static std::shared_ptr<TQelIStream> Create(TStream& AStream);

  int RegisterHook(std::shared_ptr<IStreamHook> hook) override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override { return FStream->Seek(offset, origin); }
  void ReadBuffer(void* buffer, int64_t count) override { FStream->ReadBuffer(buffer, count); }
  void WriteBuffer(const void* buffer, int64_t count) override { FStream->WriteBuffer(buffer, count); }
  // Copies nothing.
  int64_t CopyFrom(const std::shared_ptr<IStream>&, int64_t) override { return 0; }
  int64_t GetPosition() override { return FStream->GetPosition(); }
  void SetPosition(int64_t value) override { FStream->SetPosition(value); }
  int64_t GetSize() override { return FStream->GetSize(); }
  void SetSize64(int64_t value) override { FStream->SetSize(value); }
  // The wrapped stream itself, or with a hook a THookedStream through this interface.
  std::shared_ptr<TStream> GetBaseStream() override;
  std::shared_ptr<IZones> Zones() override;
  std::shared_ptr<IStreamHook> Hook() override { return FHook; }

  QString GetPath() override;
  QString GetFileName() override;

 private:
  struct Tag {};

 public:
  TQelIStream(Tag, TStream* stream, std::unique_ptr<TStream> owned) : FStream(stream), FOwnedStream(std::move(owned)) {}

 private:
  TStream* FStream;
  std::unique_ptr<TStream> FOwnedStream;
  std::shared_ptr<IStreamHook> FHook;
};

class THookedStream : public TStream {
 public:
  explicit THookedStream(std::shared_ptr<IStream> Source) : FSource(std::move(Source)) {}

  int64_t Read(void* Buffer, int64_t Count) override { return FSource->Read(Buffer, Count); }
  int64_t Write(const void* Buffer, int64_t Count) override { return FSource->Write(Buffer, Count); }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override { return FSource->Seek(Offset, Origin); }
  int64_t GetSize() override { return FSource->GetSize(); }
  void SetSize(int64_t NewSize) override { FSource->SetSize64(NewSize); }

 private:
  std::shared_ptr<IStream> FSource;
};
