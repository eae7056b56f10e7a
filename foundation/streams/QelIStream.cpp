#include "foundation/streams/QelIStream.h"

#include "foundation/streams/SkippedZonesStream.h"

std::shared_ptr<TQelIStream> TQelIStream::Create(std::unique_ptr<TStream> AStream) {
  TStream* stream = AStream.get();
  return std::make_shared<TQelIStream>(Tag{}, stream, std::move(AStream));
}

std::shared_ptr<TQelIStream> TQelIStream::Create(TStream& AStream) {
  return std::make_shared<TQelIStream>(Tag{}, &AStream, nullptr);
}

int TQelIStream::RegisterHook(std::shared_ptr<IStreamHook> hook) {
  FHook = std::move(hook);
  return 0;
}

int64_t TQelIStream::Read(void* buffer, int64_t count) {
  const int64_t got = FStream->Read(buffer, count);
  if (FHook) FHook->AfterRead(*this, FStream->GetPosition() - got, buffer, got);
  return got;
}

int64_t TQelIStream::Write(const void* buffer, int64_t count) {
  if (FHook) FHook->BeforeWrite(*this, FStream->GetPosition(), buffer, count);
  return FStream->Write(buffer, count);
}

std::shared_ptr<TStream> TQelIStream::GetBaseStream() {
  if (!FHook) return std::shared_ptr<TStream>(shared_from_this(), FStream);
  return std::make_shared<THookedStream>(shared_from_this());
}

std::shared_ptr<IZones> TQelIStream::Zones() {
  auto* zones = dynamic_cast<TSkipped_zones_Stream*>(FStream);
  if (!zones) return nullptr;
  return std::make_shared<TZones>(*zones);
}

QString TQelIStream::GetPath() {
  auto* named = dynamic_cast<IFileName*>(FStream);
  return named ? named->GetPath() : QString();
}

QString TQelIStream::GetFileName() {
  auto* named = dynamic_cast<IFileName*>(FStream);
  return named ? named->GetFileName() : QString();
}
