/*
 * Runs the DMO calling protocol on top of an FFmpeg codec context. SetInputType opens the decoder,
 * SetOutputType picks the picture format for video, then ProcessInput sends packets and
 * ProcessOutput hands out what was decoded. Between the two sits a single frame, FFrame with
 * FHaveFrame: Pending fills it, and while it is held no input is accepted. A picture leaves in one
 * call, while an audio frame may take several, with FSampleAt marking the place. Only the
 * reference count is atomic, so calls on one object must not overlap.
 */
#include "media/dmo/FfMediaObject.h"

#include <algorithm>
#include <new>

#include "media/dmo/DmoFormats.h"
#include "media/ff/AvLibraries.h"
#include "media/realaudio/PcmS16.h"

namespace {

// Samples per channel in the output size reported for audio: stereo gives 2048 * 2 * 2 = 8192
// bytes. A longer frame goes out in parts.
constexpr uint32_t kAudioBlockSamples = 2048;

DMO_MEDIA_TYPE BareType(const GUID& major, const GUID& subtype) {
  DMO_MEDIA_TYPE t{};
  t.majortype = major;
  t.subtype = subtype;
  return t;
}

}  // namespace

// Returns null when the object cannot be allocated. The count starts at zero, so the caller must
// take a reference before anything calls Release.
IMediaObject* FfMediaObject::Create(std::vector<uint32_t> tags) {
  return new (std::nothrow) FfMediaObject(std::move(tags));
}

FfMediaObject::~FfMediaObject() = default;

HRESULT FfMediaObject::QueryInterface(const GUID& iid, void** out) {
  if (!out) return E_POINTER;
  if (!(iid == IID_IMediaObject) && !(iid == IID_IUnknown)) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  *out = static_cast<IMediaObject*>(this);
  return S_OK;
}

uint32_t FfMediaObject::Release() {
  const uint32_t left = --FRefCount;
  // The object may be gone after this line, hence the count kept in a local.
  if (left == 0) delete this;
  return left;
}

HRESULT FfMediaObject::GetStreamCount(DWORD* inputs, DWORD* outputs) {
  if (!inputs || !outputs) return E_POINTER;
  *inputs = *outputs = 1;
  return S_OK;
}

HRESULT FfMediaObject::GetInputType(DWORD stream, DWORD index, DMO_MEDIA_TYPE* type) {
  if (stream) return DMO_E_INVALIDSTREAMINDEX;
  if (index >= FTags.size()) return DMO_E_NO_MORE_ITEMS;
  // A null type is allowed: the call then only tells whether the index exists.
  if (type) {
    // Tags below 0x10000 are wave format tags, such as 0x161; a FourCC of four letters is far
    // above that.
    const bool audio = FTags[index] < 0x10000;
    *type = BareType(audio ? MEDIATYPE_Audio : MEDIATYPE_Video, MediaSubtype(FTags[index]));
  }
  return S_OK;
}

HRESULT FfMediaObject::GetOutputType(DWORD stream, DWORD index, DMO_MEDIA_TYPE* type) {
  if (stream) return DMO_E_INVALIDSTREAMINDEX;
  if (!FContext) return DMO_E_TYPE_NOT_SET;
  if (FAudio) {
    if (index > 0) return DMO_E_NO_MORE_ITEMS;
    if (type) *type = BareType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM);
    return S_OK;
  }
  // What a Windows Media decoder offers: planar and packed YUV, then RGB.
  static const uint32_t kOffered[] = {0, 1, 2, 4, 5, 6, 8, 9};
  // The index counts along kOffered, not along the format rows: index 3 gives row 4.
  if (index >= std::size(kOffered)) return DMO_E_NO_MORE_ITEMS;
  if (type) *type = BareType(MEDIATYPE_Video, DmoVideoOutputFormats()[kOffered[index]].subtype);
  return S_OK;
}

// Builds the new context aside and moves it into FContext only after it has opened; on an early
// return the local owner frees it. The steps depend on their order: the tag selects the codec, the
// format block fills the context, and the codec data must be in place before avcodec_open2 reads
// it.
HRESULT FfMediaObject::SetInputType(DWORD stream, const DMO_MEDIA_TYPE* type, DWORD) {
  if (stream) return DMO_E_INVALIDSTREAMINDEX;
  if (!type || !type->pbFormat) return E_POINTER;
  // Only the first field of the subtype is looked at; it holds the tag.
  const uint32_t tag = type->subtype.data1;
  if (std::find(FTags.begin(), FTags.end(), tag) == FTags.end()) return DMO_E_INVALIDTYPE;
  const AVCodec* codec = Avcodec().avcodec_find_decoder(DmoCodecOfTag(tag));
  if (!codec) return DMO_E_INVALIDTYPE;
  TAvCodecContextPtr context(Avcodec().avcodec_alloc_context3(codec));
  if (!context) return E_OUTOFMEMORY;
  const uint8_t* extra = nullptr;
  size_t extra_size = 0;
  if (type->formattype == FORMAT_WaveFormatEx && type->cbFormat >= sizeof(WAVEFORMATEX)) {
    WAVEFORMATEX wf;
    // Copied out because the block is plain bytes with no promise of alignment; the size was
    // checked just before.
    std::memcpy(&wf, type->pbFormat, sizeof wf);
    FAudio = true;
    FChannels = wf.nChannels;
    context->sample_rate = int(wf.nSamplesPerSec);
    // The format block gives a channel count but no speaker positions.
    context->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
    context->ch_layout.nb_channels = wf.nChannels;
    context->bit_rate = int64_t(wf.nAvgBytesPerSec) * 8;
    context->block_align = wf.nBlockAlign;
    context->bits_per_coded_sample = wf.wBitsPerSample;
    extra = type->pbFormat + sizeof wf;
    // cbSize is only a claim, so it is cut to what the block holds: 10 claimed with 4 bytes left
    // gives 4.
    extra_size = std::min<size_t>(wf.cbSize, type->cbFormat - sizeof wf);
  } else if (type->formattype == FORMAT_VideoInfo && type->cbFormat >= sizeof(VIDEOINFOHEADER)) {
    VIDEOINFOHEADER vih;
    std::memcpy(&vih, type->pbFormat, sizeof vih);
    FAudio = false;
    FWidth = context->width = vih.bmiHeader.biWidth;
    // A negative height marks top-down rows in a Windows bitmap header; the decoder needs the
    // plain size.
    FHeight = context->height = std::abs(vih.bmiHeader.biHeight);
    extra = type->pbFormat + sizeof vih;
    extra_size = type->cbFormat - sizeof vih;
    // The zero placed before VC-1's start code is not part of the codec data.
    if (tag == FourCcCode("WVC1") && extra_size >= 4 && !extra[0] && !extra[1] && !extra[2] && extra[3] == 1) {
      // For example 0 0 0 1 0x0F becomes 0 0 1 0x0F, which starts with the start code itself.
      ++extra;
      --extra_size;
    }
    // With both sides at the limit and four bytes a pixel, a picture takes 16384 * 16384 * 4 =
    // 1073741824 bytes, which still fits a DWORD.
    if (FWidth <= 0 || FHeight <= 0 || FWidth > 16384 || FHeight > 16384) return DMO_E_INVALIDTYPE;
  } else {
    return DMO_E_INVALIDTYPE;
  }
  if (extra_size) {
    // FFmpeg may read past the end of codec data, so it needs zeroed padding that extradata_size
    // leaves out. The memory must come from FFmpeg's allocator because the context frees it.
    context->extradata = static_cast<uint8_t*>(Avutil().av_mallocz(extra_size + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!context->extradata) return E_OUTOFMEMORY;
    std::memcpy(context->extradata, extra, extra_size);
    context->extradata_size = int(extra_size);
  }
  if (Avcodec().avcodec_open2(context.get(), codec, nullptr) < 0) return DMO_E_INVALIDTYPE;
  // Opening may change the channel count, and the output sizes follow the decoder's.
  if (FAudio) FChannels = context->ch_layout.nb_channels;
  FContext = std::move(context);
  FFrame = MakeAvFrame();
  FHaveFrame = false;
  // An output row chosen earlier no longer holds: video needs a new SetOutputType before any
  // output, audio does not.
  FOutput = -1;
  return S_OK;
}

HRESULT FfMediaObject::SetOutputType(DWORD stream, const DMO_MEDIA_TYPE* type, DWORD) {
  if (stream) return DMO_E_INVALIDSTREAMINDEX;
  if (!type) return E_POINTER;
  if (!FContext) return DMO_E_TYPE_NOT_SET;
  if (FAudio) return type->subtype == MEDIASUBTYPE_PCM ? S_OK : DMO_E_INVALIDTYPE;
  const auto rows = DmoVideoOutputFormats();
  // FOutput keeps the row's index for GetOutputSizeInfo and WritePicture. NV12 is turned down
  // since WritePicture lays out either one packed plane or three separate ones, not an interleaved
  // chroma plane.
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].subtype == type->subtype && rows[i].fourcc != FourCcCode("NV12") &&
        rows[i].pix_fmt != AV_PIX_FMT_RGB8) {
      FOutput = int(i);
      return S_OK;
    }
  return DMO_E_INVALIDTYPE;
}

HRESULT FfMediaObject::GetInputSizeInfo(DWORD stream, DWORD* size, DWORD* lookahead, DWORD* alignment) {
  if (stream) return DMO_E_INVALIDSTREAMINDEX;
  if (!size || !lookahead || !alignment) return E_POINTER;
  *size = *lookahead = 0;
  *alignment = 1;
  return S_OK;
}

HRESULT FfMediaObject::GetOutputSizeInfo(DWORD stream, DWORD* size, DWORD* alignment) {
  if (stream) return DMO_E_INVALIDSTREAMINDEX;
  if (!size || !alignment) return E_POINTER;
  if (!FContext || (!FAudio && FOutput < 0)) return DMO_E_TYPE_NOT_SET;
  *size = FAudio ? DWORD(kAudioBlockSamples * 2 * std::max(FChannels, 1))
                 : DWORD(DmoPictureSize(DmoVideoOutputFormats()[size_t(FOutput)], FWidth, FHeight));
  *alignment = 1;
  return S_OK;
}

// Drops what the decoder and FFrame hold but keeps both types. FSampleAt must return to zero, or
// the next audio frame would lose its beginning.
HRESULT FfMediaObject::Flush() {
  if (FContext) Avcodec().avcodec_flush_buffers(FContext.get());
  if (FFrame) Avutil().av_frame_unref(FFrame.get());
  FHaveFrame = false;
  FSampleAt = 0;
  return S_OK;
}

HRESULT FfMediaObject::Discontinuity(DWORD stream) {
  if (stream) return DMO_E_INVALIDSTREAMINDEX;
  if (!FContext) return DMO_E_TYPE_NOT_SET;
  // A null packet starts draining: the delayed frames come out through Pending, and the decoder
  // takes no more packets until Flush.
  Avcodec().avcodec_send_packet(FContext.get(), nullptr);
  return S_OK;
}

// Tries to fetch a frame unless one is already held, so repeated calls lose nothing. Any failure
// of avcodec_receive_frame, be it a lack of input, the end or an error, reads as no frame.
bool FfMediaObject::Pending() {
  if (!FHaveFrame && FContext) FHaveFrame = Avcodec().avcodec_receive_frame(FContext.get(), FFrame.get()) == 0;
  return FHaveFrame;
}

// Asking can itself decode, since Pending may pull the next frame. Input is accepted only when
// none is waiting.
HRESULT FfMediaObject::GetInputStatus(DWORD stream, DWORD* flags) {
  if (stream) return DMO_E_INVALIDSTREAMINDEX;
  if (!flags) return E_POINTER;
  *flags = FContext && !Pending() ? DMO_INPUT_STATUSF_ACCEPT_DATA : 0;
  return S_OK;
}

HRESULT FfMediaObject::ProcessInput(DWORD stream, IMediaBuffer* buffer, DWORD, int64_t, int64_t) {
  if (stream) return DMO_E_INVALIDSTREAMINDEX;
  if (!buffer) return E_POINTER;
  if (!FContext) return DMO_E_TYPE_NOT_SET;
  // The waiting frame has to be taken with ProcessOutput first, as there is room for just one.
  if (Pending()) return DMO_E_NOTACCEPTING;
  uint8_t* data = nullptr;
  DWORD length = 0;
  if (buffer->GetBufferAndLength(&data, &length) != S_OK || !length) return E_INVALIDARG;
  TAvPacketPtr packet = MakeAvPacket();
  // The packet gets its own padded copy, so the caller's buffer is free again after the call.
  if (Avcodec().av_new_packet(packet.get(), int(length)) < 0) return E_OUTOFMEMORY;
  std::memcpy(packet->data, data, length);
  const int sent = Avcodec().avcodec_send_packet(FContext.get(), packet.get());
  if (sent == AVERROR(EAGAIN)) return DMO_E_NOTACCEPTING;
  return sent < 0 ? E_FAIL : S_OK;
}

HRESULT FfMediaObject::WritePicture(IMediaBuffer& buffer) {
  const TDmoPixFmt& row = DmoVideoOutputFormats()[size_t(FOutput)];
  const AVFrame& f = *FFrame;
  uint8_t* out = nullptr;
  DWORD room = 0;
  if (buffer.GetBufferAndLength(&out, nullptr) != S_OK || buffer.GetMaxLength(&room) != S_OK) return E_POINTER;
  const size_t size = DmoPictureSize(row, FWidth, FHeight);
  // The buffer is laid out for the size from the input type, so a frame of another size is refused
  // rather than cropped or scaled.
  if (size > room || f.width != FWidth || f.height != FHeight) return E_FAIL;
  const int stride = DmoStride(row.pix_fmt, FWidth);
  uint8_t* planes[4] = {out, nullptr, nullptr, nullptr};
  int strides[4] = {stride, 0, 0, 0};
  if (row.pix_fmt == AV_PIX_FMT_YUV420P) {
    // With a stride of 64 and 48 rows, luma takes 3072 bytes, the first chroma plane starts at
    // 3072 and the second at 3840. YV12 puts V before U, hence the swapped plane numbers.
    const size_t luma = size_t(stride) * size_t(FHeight);
    const bool yv12 = row.fourcc == FourCcCode("YV12");
    planes[yv12 ? 2 : 1] = out + luma;
    planes[yv12 ? 1 : 2] = out + luma + luma / 4;
    strides[1] = strides[2] = stride / 2;
  }
  if (f.format == AV_PIX_FMT_YUV420P && row.pix_fmt == AV_PIX_FMT_YUV420P) {
    for (int p = 0; p < 3; ++p) {
      // Chroma width rounds up and height rounds down: 65 gives 33 and 49 gives 24. At a stride of
      // 64 and 49 rows, luma / 4 is 784 bytes, room for 24 chroma rows of 32 but not for 25.
      const int w = p ? (FWidth + 1) / 2 : FWidth, h = p ? FHeight / 2 : FHeight;
      for (int y = 0; y < h; ++y)
        std::memcpy(planes[p] + ptrdiff_t(y) * strides[p], f.data[p] + ptrdiff_t(y) * f.linesize[p], size_t(w));
    }
  } else {
    if (!ScalerLoaded()) return E_FAIL;
    // Source and target size are equal, so only the pixel format changes. The context serves one
    // picture and is freed below.
    SwsContext* sws = Swscale().sws_getContext(FWidth, FHeight, AVPixelFormat(f.format), FWidth, FHeight, row.pix_fmt,
                                               SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!sws) return E_FAIL;
    Swscale().sws_scale(sws, f.data, f.linesize, 0, FHeight, planes, strides);
    Swscale().sws_freeContext(sws);
  }
  return buffer.SetLength(DWORD(size));
}

HRESULT FfMediaObject::WriteSamples(IMediaBuffer& buffer) {
  uint8_t* out = nullptr;
  DWORD room = 0;
  if (buffer.GetBufferAndLength(&out, nullptr) != S_OK || buffer.GetMaxLength(&room) != S_OK) return E_POINTER;
  // The frame's samples from FSampleAt on, as many as the buffer holds.
  AVFrame view = *FFrame;
  // At least one, because the count divides below.
  const int channels = std::max(FChannels, 1);
  const int bps = Avutil().av_get_bytes_per_sample(AVSampleFormat(view.format));
  const bool planar = Avutil().av_sample_fmt_is_planar(AVSampleFormat(view.format));
  uint8_t* shifted[AV_NUM_DATA_POINTERS] = {};
  // Planar audio has one pointer per channel, packed audio a single one for all channels. At
  // FSampleAt 1000, planar float moves each pointer by 4000 bytes, and packed 16-bit stereo moves
  // its one pointer by 1000 * 2 * 2 = 4000.
  for (int c = 0; c < (planar ? channels : 1) && c < AV_NUM_DATA_POINTERS; ++c)
    shifted[c] = view.extended_data[c] + size_t(FSampleAt) * size_t(bps) * size_t(planar ? 1 : channels);
  // The view is a shallow copy that borrows the samples; FFrame still owns them, so only FFrame is
  // unreferenced.
  view.extended_data = shifted;
  view.nb_samples -= FSampleAt;
  const uint32_t written = WriteS16(view, out, room);
  // Bytes back to samples per channel: 8192 bytes of stereo are 2048.
  FSampleAt += int(written / (2 * uint32_t(channels)));
  if (FSampleAt >= FFrame->nb_samples) {
    Avutil().av_frame_unref(FFrame.get());
    FHaveFrame = false;
    FSampleAt = 0;
  }
  return buffer.SetLength(written);
}

HRESULT FfMediaObject::ProcessOutput(DWORD, DWORD count, DMO_OUTPUT_DATA_BUFFER* buffers, DWORD* status) {
  if (!buffers || count != 1 || !buffers[0].pBuffer) return E_POINTER;
  if (status) *status = 0;
  buffers[0].dwStatus = 0;
  if (!FContext || (!FAudio && FOutput < 0)) return DMO_E_TYPE_NOT_SET;
  // S_FALSE is no error: the decoder needs more input first.
  if (!Pending()) return S_FALSE;
  HRESULT hr;
  if (FAudio) {
    hr = WriteSamples(*buffers[0].pBuffer);
  } else {
    hr = WritePicture(*buffers[0].pBuffer);
    // The picture is dropped even when writing it failed; otherwise it would block further input.
    Avutil().av_frame_unref(FFrame.get());
    FHaveFrame = false;
  }
  // Sees either the rest of the audio frame or a newly decoded one. The flag asks the caller to
  // fetch again before sending more.
  if (hr == S_OK && Pending()) buffers[0].dwStatus |= DMO_OUTPUT_DATA_BUFFERF_INCOMPLETE;
  return hr;
}
