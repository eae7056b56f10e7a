#pragma once
// The little of COM and the DMO runtime that the Windows Media decoders speak, written
// for this program: GUIDs, result codes, IUnknown, IClassFactory, IMediaBuffer and
// IMediaObject with the calls the decoder makes, the media-type records and the task
// allocator. Both sides of every call are ours, so the method order is our own.

#include <cstdint>
#include <cstring>

using HRESULT = int32_t;
using DWORD = uint32_t;

constexpr HRESULT S_OK = 0, S_FALSE = 1;
constexpr HRESULT E_FAIL = int32_t(0x80004005u), E_POINTER = int32_t(0x80004003u), E_INVALIDARG = int32_t(0x80070057u),
                  E_OUTOFMEMORY = int32_t(0x8007000Eu), E_NOINTERFACE = int32_t(0x80004002u),
                  CLASS_E_CLASSNOTAVAILABLE = int32_t(0x80040111u);
constexpr HRESULT DMO_E_INVALIDSTREAMINDEX = int32_t(0x80040201u), DMO_E_INVALIDTYPE = int32_t(0x80040202u),
                  DMO_E_TYPE_NOT_SET = int32_t(0x80040203u), DMO_E_NOTACCEPTING = int32_t(0x80040204u),
                  DMO_E_NO_MORE_ITEMS = int32_t(0x80040206u);

constexpr DWORD DMO_INPUT_STATUSF_ACCEPT_DATA = 1;
constexpr DWORD DMO_INPUT_DATA_BUFFERF_SYNCPOINT = 1;
constexpr DWORD DMO_OUTPUT_DATA_BUFFERF_INCOMPLETE = 0x01000000;

struct GUID {
  uint32_t data1;
  uint16_t data2, data3;
  uint8_t data4[8];
  bool operator==(const GUID& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

// {xxxxxxxx-0000-0010-8000-00AA00389B71}: a media subtype named by a FourCC or wave tag.
constexpr GUID MediaSubtype(uint32_t first) { return {first, 0, 0x10, {0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71}}; }
constexpr uint32_t FourCcCode(const char (&c)[5]) {
  return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
         uint32_t(uint8_t(c[3])) << 24;
}

extern const GUID IID_IUnknown, IID_IClassFactory, IID_IMediaBuffer, IID_IMediaObject;
extern const GUID MEDIATYPE_Video, MEDIATYPE_Audio, FORMAT_VideoInfo, FORMAT_WaveFormatEx;
// The uncompressed RGB subtypes of DirectShow.
extern const GUID MEDIASUBTYPE_RGB24, MEDIASUBTYPE_RGB32, MEDIASUBTYPE_RGB8, MEDIASUBTYPE_RGB555, MEDIASUBTYPE_RGB565,
    MEDIASUBTYPE_PCM;

class IUnknown {
 public:
  virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
 public:
  virtual HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** out) = 0;

 protected:
  ~IClassFactory() = default;
};

class IMediaBuffer : public IUnknown {
 public:
  virtual HRESULT SetLength(DWORD length) = 0;
  virtual HRESULT GetMaxLength(DWORD* max_length) = 0;
  virtual HRESULT GetBufferAndLength(uint8_t** buffer, DWORD* length) = 0;

 protected:
  ~IMediaBuffer() = default;
};

#pragma pack(push, 1)
struct WAVEFORMATEX {
  uint16_t wFormatTag, nChannels;
  uint32_t nSamplesPerSec, nAvgBytesPerSec;
  uint16_t nBlockAlign, wBitsPerSample, cbSize;
};
struct BITMAPINFOHEADER {
  uint32_t biSize;
  int32_t biWidth, biHeight;
  uint16_t biPlanes, biBitCount;
  uint32_t biCompression, biSizeImage;
  int32_t biXPelsPerMeter, biYPelsPerMeter;
  uint32_t biClrUsed, biClrImportant;
};
struct RECT {
  int32_t left, top, right, bottom;
};
struct VIDEOINFOHEADER {
  RECT rcSource, rcTarget;
  uint32_t dwBitRate, dwBitErrorRate;
  int64_t AvgTimePerFrame;
  BITMAPINFOHEADER bmiHeader;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18 && sizeof(BITMAPINFOHEADER) == 40 && sizeof(VIDEOINFOHEADER) == 88);

struct DMO_MEDIA_TYPE {
  GUID majortype, subtype;
  int32_t bFixedSizeSamples, bTemporalCompression;
  uint32_t lSampleSize;
  GUID formattype;
  IUnknown* pUnk;
  uint32_t cbFormat;
  uint8_t* pbFormat;
};

struct DMO_OUTPUT_DATA_BUFFER {
  IMediaBuffer* pBuffer;
  DWORD dwStatus;
  int64_t rtTimestamp, rtTimelength;
};

class IMediaObject : public IUnknown {
 public:
  virtual HRESULT GetStreamCount(DWORD* inputs, DWORD* outputs) = 0;
  virtual HRESULT GetInputType(DWORD stream, DWORD index, DMO_MEDIA_TYPE* type) = 0;
  virtual HRESULT GetOutputType(DWORD stream, DWORD index, DMO_MEDIA_TYPE* type) = 0;
  virtual HRESULT SetInputType(DWORD stream, const DMO_MEDIA_TYPE* type, DWORD flags) = 0;
  virtual HRESULT SetOutputType(DWORD stream, const DMO_MEDIA_TYPE* type, DWORD flags) = 0;
  virtual HRESULT GetInputSizeInfo(DWORD stream, DWORD* size, DWORD* lookahead, DWORD* alignment) = 0;
  virtual HRESULT GetOutputSizeInfo(DWORD stream, DWORD* size, DWORD* alignment) = 0;
  virtual HRESULT Flush() = 0;
  // The input so far is complete: what the object holds back comes out.
  virtual HRESULT Discontinuity(DWORD stream) = 0;
  virtual HRESULT GetInputStatus(DWORD stream, DWORD* flags) = 0;
  virtual HRESULT ProcessInput(DWORD stream, IMediaBuffer* buffer, DWORD flags, int64_t time, int64_t length) = 0;
  virtual HRESULT ProcessOutput(DWORD flags, DWORD count, DMO_OUTPUT_DATA_BUFFER* buffers, DWORD* status) = 0;

 protected:
  ~IMediaObject() = default;
};

using TDllGetClassObject = HRESULT (*)(const GUID& clsid, const GUID& iid, void** out);

void* CoTaskMemAlloc(size_t size);
void CoTaskMemFree(void* block);
// Frees the format block of a media type (not the record).
HRESULT MoFreeMediaType(DMO_MEDIA_TYPE* type);
// Copies a media type with a format block of its own.
HRESULT MoCopyMediaType(DMO_MEDIA_TYPE* to, const DMO_MEDIA_TYPE* from);
