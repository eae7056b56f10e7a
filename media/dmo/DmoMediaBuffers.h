#pragma once
// The two media buffers that carry memory across a DMO call: one over memory the
// caller owns (nothing freed), one that allocates its own. Reference counts are atomic
// and a buffer frees itself when the last reference goes.

#include <atomic>

#include "media/dmo/ComLite.h"

class TDmoMediaBuffer : public IMediaBuffer {
 public:
  HRESULT QueryInterface(const GUID& iid, void** out) override;
  uint32_t AddRef() override { return ++FRefCount; }
  uint32_t Release() override;
  HRESULT SetLength(DWORD length) override;
  HRESULT GetMaxLength(DWORD* max_length) override;
  HRESULT GetBufferAndLength(uint8_t** buffer, DWORD* length) override;

 protected:
  TDmoMediaBuffer(uint8_t* data, DWORD max_length, DWORD length)
      : FLength(length), FMaxLength(max_length), FData(data) {}
  virtual ~TDmoMediaBuffer() = default;

  std::atomic<uint32_t> FRefCount{0};
  DWORD FLength, FMaxLength;
  uint8_t* FData;
};

class TExternalMemMediaBuffer final : public TDmoMediaBuffer {
 public:
  // The interface asked for (one reference) at out; E_OUTOFMEMORY or E_NOINTERFACE.
  static HRESULT CreateBuffer(uint8_t* memory, DWORD max_length, DWORD length, const GUID& iid, void** out);

 private:
  using TDmoMediaBuffer::TDmoMediaBuffer;
};

class TTmpMemMediaBuffer final : public TDmoMediaBuffer {
 public:
  static HRESULT CreateBuffer(DWORD max_length, DWORD length, const GUID& iid, void** out);
  static HRESULT CreateAndcopyBuffer(const uint8_t* source, DWORD length, const GUID& iid, void** out);

 private:
  using TDmoMediaBuffer::TDmoMediaBuffer;
  ~TTmpMemMediaBuffer() override { CoTaskMemFree(FData); }
};
