#pragma once
// A media object of our own in place of a Windows Media decoder DMO: it takes the input
// types of its library's codecs, decodes with FFmpeg's decoder, and gives top-down
// pictures in the output format set (with the decoder's row strides) or signed 16-bit
// samples, marking the output incomplete while more of it waits.

#include <atomic>
#include <vector>

#include "media/dmo/ComLite.h"
#include "media/ff/AvOwners.h"

class FfMediaObject final : public IMediaObject {
 public:
  // tags: the input subtypes' first fields this library takes.
  static IMediaObject* Create(std::vector<uint32_t> tags);

  HRESULT QueryInterface(const GUID& iid, void** out) override;
  uint32_t AddRef() override { return ++FRefCount; }
  uint32_t Release() override;
  HRESULT GetStreamCount(DWORD* inputs, DWORD* outputs) override;
  HRESULT GetInputType(DWORD stream, DWORD index, DMO_MEDIA_TYPE* type) override;
  HRESULT GetOutputType(DWORD stream, DWORD index, DMO_MEDIA_TYPE* type) override;
  HRESULT SetInputType(DWORD stream, const DMO_MEDIA_TYPE* type, DWORD flags) override;
  HRESULT SetOutputType(DWORD stream, const DMO_MEDIA_TYPE* type, DWORD flags) override;
  HRESULT GetInputSizeInfo(DWORD stream, DWORD* size, DWORD* lookahead, DWORD* alignment) override;
  HRESULT GetOutputSizeInfo(DWORD stream, DWORD* size, DWORD* alignment) override;
  HRESULT Flush() override;
  HRESULT Discontinuity(DWORD stream) override;
  HRESULT GetInputStatus(DWORD stream, DWORD* flags) override;
  HRESULT ProcessInput(DWORD stream, IMediaBuffer* buffer, DWORD flags, int64_t time, int64_t length) override;
  HRESULT ProcessOutput(DWORD flags, DWORD count, DMO_OUTPUT_DATA_BUFFER* buffers, DWORD* status) override;

 private:
  explicit FfMediaObject(std::vector<uint32_t> tags) : FTags(std::move(tags)) {}
  ~FfMediaObject();
  bool Pending();
  HRESULT WritePicture(IMediaBuffer& buffer);
  HRESULT WriteSamples(IMediaBuffer& buffer);

  std::atomic<uint32_t> FRefCount{0};
  std::vector<uint32_t> FTags;
  TAvCodecContextPtr FContext;
  bool FAudio = false;
  int FWidth = 0, FHeight = 0, FChannels = 0;
  int FOutput = -1;  // the output format row
  TAvFramePtr FFrame;
  bool FHaveFrame = false;
  int FSampleAt = 0;  // samples of FFrame already handed out
};
