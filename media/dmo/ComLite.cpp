/*
 * Defines the identifiers declared in the header, the task allocator and the two media-type
 * helpers. A media type owns its format block, which MoCopyMediaType allocates with CoTaskMemAlloc
 * and MoFreeMediaType gives back with CoTaskMemFree. The pUnk reference is released on freeing and
 * not carried over on copying.
 */
#include "media/dmo/ComLite.h"

#include <cstdlib>

const GUID IID_IUnknown{0x00000000, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const GUID IID_IClassFactory{0x00000001, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const GUID IID_IMediaBuffer{0x59EFF8B9, 0x938C, 0x4A26, {0x82, 0xF2, 0x95, 0xCB, 0x84, 0xCD, 0xC8, 0x37}};
const GUID IID_IMediaObject{0xD8AD0F58, 0x5494, 0x4102, {0x97, 0xC5, 0xEC, 0x79, 0x8E, 0x59, 0xBC, 0xF4}};
// The first character is the lowest byte, so "vids" gives 0x73646976 as the first field.
const GUID MEDIATYPE_Video = MediaSubtype(FourCcCode("vids"));
const GUID MEDIATYPE_Audio = MediaSubtype(FourCcCode("auds"));
const GUID FORMAT_VideoInfo{0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
const GUID FORMAT_WaveFormatEx{0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
const GUID MEDIASUBTYPE_RGB8{0xE436EB7A, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const GUID MEDIASUBTYPE_RGB565{0xE436EB7B, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const GUID MEDIASUBTYPE_RGB555{0xE436EB7C, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const GUID MEDIASUBTYPE_RGB24{0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const GUID MEDIASUBTYPE_RGB32{0xE436EB7E, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const GUID MEDIASUBTYPE_PCM = MediaSubtype(1);

// The size is rounded up to a multiple of the alignment and 32 more bytes are added: 40 becomes
// 96, and 0 becomes 32.
void* CoTaskMemAlloc(size_t size) {
  // Pictures and sample blocks: 32-byte aligned, as the decoders' SIMD code likes.
  return std::aligned_alloc(32, (size + 31) / 32 * 32 + 32);
}

void CoTaskMemFree(void* block) { std::free(block); }

HRESULT MoFreeMediaType(DMO_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  CoTaskMemFree(type->pbFormat);
  // Cleared so that a second call frees and releases nothing.
  type->pbFormat = nullptr;
  type->cbFormat = 0;
  if (type->pUnk) type->pUnk->Release();
  type->pUnk = nullptr;
  return S_OK;
}

HRESULT MoCopyMediaType(DMO_MEDIA_TYPE* to, const DMO_MEDIA_TYPE* from) {
  if (!to || !from) return E_POINTER;
  *to = *from;
  // Both pointers are dropped before allocating, so a failed copy does not share from's block. A
  // block that to held earlier is not freed here.
  to->pUnk = nullptr;
  to->pbFormat = nullptr;
  if (from->cbFormat) {
    to->pbFormat = static_cast<uint8_t*>(CoTaskMemAlloc(from->cbFormat));
    if (!to->pbFormat) return E_OUTOFMEMORY;
    std::memcpy(to->pbFormat, from->pbFormat, from->cbFormat);
  }
  return S_OK;
}
