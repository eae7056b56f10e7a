/*
 * Implements reference-counted media buffers over a plain memory block, either borrowed or
 * allocated with CoTaskMemAlloc. Objects start with a count of zero, and the factories pass them
 * through Hand, which leaves the caller with one reference.
 */
#include "media/dmo/DmoMediaBuffers.h"

#include <new>

namespace {

// The count goes from 0 to 1 with AddRef, to 2 when QueryInterface succeeds, then back to 1, the
// caller's. If the interface is refused, Release reaches 0 and destroys the buffer.
HRESULT Hand(TDmoMediaBuffer* buffer, const GUID& iid, void** out) {
  if (!buffer) return E_OUTOFMEMORY;
  buffer->AddRef();
  const HRESULT hr = buffer->QueryInterface(iid, out);
  buffer->Release();
  return hr;
}

}  // namespace

HRESULT TDmoMediaBuffer::QueryInterface(const GUID& iid, void** out) {
  if (!out) return E_POINTER;
  if (!(iid == IID_IMediaBuffer) && !(iid == IID_IUnknown)) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  *out = static_cast<IMediaBuffer*>(this);
  return S_OK;
}

uint32_t TDmoMediaBuffer::Release() {
  // Kept in a local because the members are gone after delete.
  const uint32_t left = --FRefCount;
  if (left == 0) delete this;
  return left;
}

HRESULT TDmoMediaBuffer::SetLength(DWORD length) {
  if (length > FMaxLength) return E_INVALIDARG;
  FLength = length;
  return S_OK;
}

HRESULT TDmoMediaBuffer::GetMaxLength(DWORD* max_length) {
  if (!max_length) return E_POINTER;
  *max_length = FMaxLength;
  return S_OK;
}

HRESULT TDmoMediaBuffer::GetBufferAndLength(uint8_t** buffer, DWORD* length) {
  if (!buffer && !length) return E_POINTER;
  if (buffer) *buffer = FData;
  if (length) *length = FLength;
  return S_OK;
}

HRESULT TExternalMemMediaBuffer::CreateBuffer(uint8_t* memory, DWORD max_length, DWORD length, const GUID& iid,
                                              void** out) {
  return Hand(new (std::nothrow) TExternalMemMediaBuffer(memory, max_length, length), iid, out);
}

HRESULT TTmpMemMediaBuffer::CreateBuffer(DWORD max_length, DWORD length, const GUID& iid, void** out) {
  auto* memory = static_cast<uint8_t*>(CoTaskMemAlloc(max_length));
  if (!memory) return E_OUTOFMEMORY;
  auto* buffer = new (std::nothrow) TTmpMemMediaBuffer(memory, max_length, std::min(length, max_length));
  // Without an object no destructor will free the memory, so it is freed here.
  if (!buffer) {
    CoTaskMemFree(memory);
    return E_OUTOFMEMORY;
  }
  return Hand(buffer, iid, out);
}

HRESULT TTmpMemMediaBuffer::CreateAndcopyBuffer(const uint8_t* source, DWORD length, const GUID& iid, void** out) {
  // The length serves as capacity and current length alike, so the copy below fills the buffer
  // exactly.
  const HRESULT hr = CreateBuffer(length, length, iid, out);
  if (hr == S_OK && length) {
    uint8_t* data = nullptr;
    static_cast<IMediaBuffer*>(*out)->GetBufferAndLength(&data, nullptr);
    std::memcpy(data, source, length);
  }
  return hr;
}
