/*
 * Decodes Windows Media video and audio by driving a COM media object through IMediaObject and
 * handing the results out as FFmpeg frames. open creates the object and must agree the input type
 * before the output type, since the video output block reuses the input block's rectangles. send
 * pushes a packet through DecodeOnce, whose read methods append finished frames to FPending, and
 * receive takes them from the front. While FMoreOutput is set, DecodeOnce reads output before
 * offering input. A null or empty packet starts draining, after which an empty queue means end of
 * stream until flush.
 */
#include "media/dmo/DmoDecoder.h"

#include <QString>
#include <algorithm>

#include "media/dmo/DmoFormats.h"
#include "media/dmo/DmoMediaBuffers.h"
#include "media/dmo/DmoModules.h"
#include "media/dmo/DmoTable.h"
#include "media/ff/AvLibraries.h"
#include "media/realaudio/PcmS16.h"
#include "media/registry/AvRegistry.h"

namespace {

// The room the old decode shape gave a call's samples.
constexpr int kAudioRoom = 192000;

void Log(int level, const QString& text) { Avutil().av_log(nullptr, level, "DMODEC: %s\n", text.toUtf8().constData()); }

QString Hr(HRESULT hr) { return QStringLiteral("%1").arg(uint32_t(hr), 8, 16, QLatin1Char('0')).toUpper(); }

// The lowest byte of the tag is the first character, so 0x31435657 reads as WVC1.
QString FourCcText(uint32_t tag) {
  QString text;
  for (int i = 0; i < 4; ++i) text += QChar(char(tag >> (8 * i) & 0xFF));
  return text;
}

QString ErrorName(HRESULT hr) {
  if (hr == E_FAIL) return QStringLiteral("E_FAIL");
  if (hr == DMO_E_INVALIDSTREAMINDEX) return QStringLiteral("DMO_E_INVALIDSTREAMINDEX");
  if (hr == DMO_E_NOTACCEPTING) return QStringLiteral("DMO_E_NOTACCEPTING");
  return QStringLiteral("0x") + Hr(hr);
}

QString CodecName(AVCodecID id) { return QString::fromUtf8(Avcodec().avcodec_get_name(id)); }

// Gives a channel mask with as many bits set as there are channels: 6 channels pick index 5,
// 0x60F. A count outside 1 to 8 gives 0, which tells the caller to keep the layout the frame
// already has.
uint64_t LayoutOf(int channels) {
  static const uint64_t kLayouts[] = {0x4, 0x3, 0x7, 0x33, 0x607, 0x60F, 0x637, 0x63F};
  return channels >= 1 && channels <= 8 ? kLayouts[channels - 1] : 0;
}

// The block must already hold at + sizeof value bytes. Copying bytes puts no alignment demand on
// the address.
template <class T>
void Put(std::vector<uint8_t>& block, size_t at, const T& value) {
  std::memcpy(block.data() + at, &value, sizeof value);
}

}  // namespace

// Undoes a half-finished open, releasing whatever was acquired so far, and passes the code through
// so that a failing step can return in one expression.
int TDmoDecoder::Fail(int code) {
  close();
  return code;
}

int TDmoDecoder::open(const AVCodecParameters& par, const DecoderOptions&) {
  // An earlier stream is torn down first, so open may be called again on the same decoder.
  close();
  FAudio = par.codec_type == AVMEDIA_TYPE_AUDIO;
  // Codec data is required: the audio and video input blocks are both built around it.
  if (!par.extradata || par.extradata_size <= 0) return AVERROR(EINVAL);
  FObject = CreateDmoInstance(par.codec_id);
  if (!FObject) {
    Log(AV_LOG_ERROR, QStringLiteral("don't kown which DMO to use to decode %1").arg(CodecName(par.codec_id)));
    return AVERROR(ENOSYS);
  }
  void* media = nullptr;
  if (const HRESULT hr = FObject->QueryInterface(IID_IMediaObject, &media); hr != S_OK) {
    Log(AV_LOG_ERROR, QStringLiteral("0x%1 getting IMediaObject").arg(Hr(hr)));
    return Fail(hr);
  }
  // FObject and FMedia hold separate references, so close releases both.
  FMedia = static_cast<IMediaObject*>(media);
  bool known = false;
  const uint32_t tag = DmoInputTag(par.codec_id, known);
  // An unknown codec is only logged here: DmoInputTag then returns the WVC1 tag, and the search
  // below decides whether the object takes it.
  if (!known) Log(AV_LOG_ERROR, QStringLiteral("unsupported CodecID %1").arg(CodecName(par.codec_id)));
  DWORD inputs = 0, outputs = 0;
  FMedia->GetStreamCount(&inputs, &outputs);
  Log(AV_LOG_INFO, QStringLiteral("Stream# In=%1, Out=%2").arg(inputs).arg(outputs));
  HRESULT hr = S_OK;
  // Walks the input types of stream 0 until one matches or the object has no more. A match breaks
  // out with hr still S_OK, so another value after the loop means the subtype was not offered.
  for (DWORD i = 0;; ++i) {
    DMO_MEDIA_TYPE offered{};
    hr = FMedia->GetInputType(0, i, &offered);
    if (hr != S_OK) break;
    const bool match = offered.subtype == MediaSubtype(tag);
    // The object allocates the format block inside offered, so each type fetched is freed,
    // matching or not.
    MoFreeMediaType(&offered);
    if (match) break;
  }
  if (hr != S_OK) {
    Log(AV_LOG_ERROR, QStringLiteral("MediaObject can't handle the input subtype (%1)").arg(FourCcText(tag)));
    return Fail(hr);
  }
  // A DMO may not list output types until its input type is set, so SetUpOutput's enumeration
  // relies on this step.
  if (const int err = SetUpInput(par, tag); err < 0) return Fail(err);
  if (const int err = SetUpOutput(par); err < 0) return Fail(err);
  // The size queries need the types set above. FOutputSize then serves as the size of the picture
  // buffer and as the least room worth another audio read.
  DWORD size = 0, lookahead = 0, alignment = 0;
  if (hr = FMedia->GetInputSizeInfo(0, &size, &lookahead, &alignment); hr != S_OK) {
    Log(AV_LOG_ERROR, QStringLiteral("0x%1 getting input size information").arg(Hr(hr)));
    return Fail(hr);
  }
  if (hr = FMedia->GetOutputSizeInfo(0, &FOutputSize, &alignment); hr != S_OK) {
    Log(AV_LOG_ERROR, QStringLiteral("0x%1 getting output size information").arg(Hr(hr)));
    return Fail(hr);
  }
  // Turns the alignment into a mask: 16 gives 15, and an address passes when address & 15 is 0. An
  // alignment of 0 or 1 gives mask 0, which every address passes.
  FOutputAlignMask = alignment ? alignment - 1 : 0;
  FParams = {};
  FParams.name = "DMO";
  FParams.type = FAudio ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO;
  if (FAudio) {
    FParams.sample_rate = FSampleRate;
    FParams.channels = FChannels;
    FParams.sample_fmt = AV_SAMPLE_FMT_S16;
  } else {
    // The sizes locate the planes inside FPicture: at 640x480 the stride is 640, luma takes 307200
    // bytes and each chroma plane 76800.
    FStride = DmoStride(FPixFmt, FWidth);
    if (FPixFmt == AV_PIX_FMT_YUV420P) {
      FLumaSize = size_t(FStride) * size_t(FHeight);
      FChromaSize = FLumaSize / 4;
    }
    // Allocated once per open and released in close with CoTaskMemFree, the matching call.
    FPicture = static_cast<uint8_t*>(CoTaskMemAlloc(FOutputSize));
    if (!FPicture) {
      Log(AV_LOG_ERROR, QStringLiteral("Out of memory, can't allocate %1 bytes for picture").arg(FOutputSize));
      return Fail(AVERROR(ENOMEM));
    }
    if (reinterpret_cast<uintptr_t>(FPicture) & FOutputAlignMask)
      Log(AV_LOG_ERROR, QStringLiteral("Bad picture memory align, need %1, got 0x%2")
                            .arg(FOutputAlignMask + 1)
                            .arg(reinterpret_cast<uintptr_t>(FPicture), 0, 16));
    FParams.width = FWidth;
    FParams.height = FHeight;
    FParams.pix_fmt = FPixFmt;
  }
  // The first buffer after open or flush goes in marked as a sync point; DecodeOnce clears this
  // once the object returns S_OK for it.
  FSyncPending = true;
  return 0;
}

// Builds the input media type and its format block from the stream's parameters. FInputType only
// points into FInputFormat, so the vector must stay unchanged while the type is in use. Returns 0
// or the HRESULT of the refusal, which is negative for a failure.
int TDmoDecoder::SetUpInput(const AVCodecParameters& par, uint32_t tag) {
  const uint8_t* extra = par.extradata;
  const auto extra_size = size_t(par.extradata_size);
  FInputType = {};
  if (FAudio) {
    FChannels = par.ch_layout.nb_channels;
    FSampleRate = par.sample_rate;
    WAVEFORMATEX wf{};
    wf.wFormatTag = uint16_t(tag);
    wf.nChannels = uint16_t(FChannels);
    wf.nSamplesPerSec = uint32_t(FSampleRate);
    wf.nAvgBytesPerSec = uint32_t(par.bit_rate / 8);
    wf.nBlockAlign = uint16_t(par.block_align);
    wf.wBitsPerSample = uint16_t(par.bits_per_coded_sample);
    // cbSize has 16 bits, so longer codec data is cut at 65535 bytes; the block size and the copy
    // both use the clipped count.
    wf.cbSize = uint16_t(std::min<size_t>(extra_size, 0xFFFF));
    FInputFormat.assign(sizeof wf + wf.cbSize, 0);
    Put(FInputFormat, 0, wf);
    std::memcpy(FInputFormat.data() + sizeof wf, extra, wf.cbSize);
    FInputType.majortype = MEDIATYPE_Audio;
    FInputType.bFixedSizeSamples = 1;
    FInputType.lSampleSize = uint32_t(par.block_align);
    FInputType.formattype = FORMAT_WaveFormatEx;
  } else {
    FWidth = par.width;
    FHeight = par.height;
    VIDEOINFOHEADER vih{};
    vih.rcSource = vih.rcTarget = RECT{0, 0, FWidth, FHeight};
    uint32_t compression = 0;
    // Offset 16 of a BITMAPINFOHEADER is biCompression. The codec data counts as a whole header
    // only if it has at least 40 bytes and this field equals the tag.
    if (extra_size >= 40) std::memcpy(&compression, extra + 16, 4);
    // The header starts at offset 48 of a VIDEOINFOHEADER. With at least 40 bytes of codec data
    // the block is large enough for vih, whose empty header the copy then overwrites.
    if (extra_size >= 40 && compression == tag) {
      // The codec data is a whole BITMAPINFOHEADER already.
      FInputFormat.assign(48 + extra_size, 0);
      Put(FInputFormat, 0, vih);
      std::memcpy(FInputFormat.data() + 48, extra, extra_size);
      // Whatever size the stream's header carries, biSize is set to the bare 40-byte header;
      // further codec data simply follows it.
      Put(FInputFormat, 48, uint32_t(40));
    } else {
      // VC-1 data opening with the start code prefix 00 00 01 gets one zero byte in front, left
      // there by the zero fill of assign. With 20 bytes of codec data the block is 88 + 1 + 20 =
      // 109 bytes.
      const bool vc1_start =
          par.codec_id == AV_CODEC_ID_VC1 && extra_size >= 3 && !extra[0] && !extra[1] && extra[2] == 1;
      vih.bmiHeader.biSize = 40;
      vih.bmiHeader.biWidth = FWidth;
      vih.bmiHeader.biHeight = FHeight;
      vih.bmiHeader.biCompression = tag;
      FInputFormat.assign(sizeof vih + (vc1_start ? 1 : 0) + extra_size, 0);
      Put(FInputFormat, 0, vih);
      std::memcpy(FInputFormat.data() + sizeof vih + (vc1_start ? 1 : 0), extra, extra_size);
    }
    FInputType.majortype = MEDIATYPE_Video;
    FInputType.bTemporalCompression = 1;
    FInputType.lSampleSize = 1;
    FInputType.formattype = FORMAT_VideoInfo;
    Log(AV_LOG_INFO, QStringLiteral("Video input %1").arg(FourCcText(tag)));
  }
  FInputType.subtype = MediaSubtype(tag);
  FInputType.cbFormat = uint32_t(FInputFormat.size());
  FInputType.pbFormat = FInputFormat.data();
  if (const HRESULT hr = FMedia->SetInputType(0, &FInputType, 0); hr != S_OK) {
    Log(AV_LOG_ERROR, QStringLiteral("0x%1 Rejected the input format (%2)").arg(Hr(hr), FourCcText(tag)));
    return hr;
  }
  return 0;
}

// Fixes the output: 16-bit PCM at the input's rate and channel count for audio, or the best ranked
// format on offer for video. The video branch sets FPixFmt, on which open bases the stride and
// plane sizes, so it has to run before them.
int TDmoDecoder::SetUpOutput(const AVCodecParameters&) {
  FOutputType = {};
  if (FAudio) {
    WAVEFORMATEX wf{};
    wf.wFormatTag = 1;
    wf.nChannels = uint16_t(FChannels);
    wf.nSamplesPerSec = uint32_t(FSampleRate);
    // A block is one sample for each channel: 6 channels give 12 bytes, and at 48000 Hz that makes
    // 576000 bytes a second.
    wf.nBlockAlign = uint16_t(2 * FChannels);
    wf.nAvgBytesPerSec = uint32_t(FSampleRate) * uint32_t(FChannels) * 2;
    wf.wBitsPerSample = 16;
    FOutputFormat.assign(sizeof wf, 0);
    Put(FOutputFormat, 0, wf);
    FOutputType.majortype = MEDIATYPE_Audio;
    FOutputType.subtype = MEDIASUBTYPE_PCM;
    FOutputType.bFixedSizeSamples = 1;
    FOutputType.lSampleSize = wf.nBlockAlign;
    FOutputType.formattype = FORMAT_WaveFormatEx;
  } else {
    const auto rows = DmoVideoOutputFormats();
    // Starting one past the last row means none found. Only rows ranked above best are compared,
    // so a later offer can only improve it: NV12 (3) then I420 (0) ends at 0, while YUY2 (2) then
    // NV12 stays at 2.
    size_t best = rows.size();
    DWORD inputs = 0, outputs = 0;
    FMedia->GetStreamCount(&inputs, &outputs);
    for (DWORD stream = 0; stream < outputs; ++stream)
      for (DWORD i = 0;; ++i) {
        DMO_MEDIA_TYPE offered{};
        if (FMedia->GetOutputType(stream, i, &offered) != S_OK) break;
        if (offered.majortype == MEDIATYPE_Video)
          for (size_t r = 0; r < best; ++r)
            if (rows[r].subtype == offered.subtype) best = r;
        MoFreeMediaType(&offered);
      }
    if (best == rows.size()) {
      Log(AV_LOG_ERROR, QStringLiteral("No compatible format found for video output"));
      return AVERROR(ENOSYS);
    }
    const TDmoPixFmt& row = rows[best];
    VIDEOINFOHEADER vih{};
    std::memcpy(&vih, FInputFormat.data(), 32);  // rcSource and rcTarget
    vih.bmiHeader.biSize = 40;
    vih.bmiHeader.biWidth = FWidth;
    // A negative height asks for rows from top to bottom, the order in which ReadVideoOutput
    // copies them.
    vih.bmiHeader.biHeight = -FHeight;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = uint16_t(row.bits);
    vih.bmiHeader.biCompression = row.fourcc;
    // Bits round up to whole bytes per pixel, so a 12-bit format counts as 2 bytes: 640x480 gives
    // 614400.
    vih.bmiHeader.biSizeImage = uint32_t(FWidth * FHeight * ((row.bits + 7) / 8));
    FOutputFormat.assign(sizeof vih, 0);
    Put(FOutputFormat, 0, vih);
    FOutputType.majortype = MEDIATYPE_Video;
    FOutputType.subtype = row.subtype;
    FOutputType.bFixedSizeSamples = 1;
    FOutputType.lSampleSize = vih.bmiHeader.biSizeImage;
    FOutputType.formattype = FORMAT_VideoInfo;
    FPixFmt = row.pix_fmt;
    Log(AV_LOG_INFO, QStringLiteral("Video output %1").arg(FourCcText(row.fourcc)));
  }
  FOutputType.cbFormat = uint32_t(FOutputFormat.size());
  FOutputType.pbFormat = FOutputFormat.data();
  if (const HRESULT hr = FMedia->SetOutputType(0, &FOutputType, 0); hr != S_OK) {
    Log(AV_LOG_ERROR, QStringLiteral("0x%1 setting output").arg(Hr(hr)));
    return hr;
  }
  return 0;
}

// Takes one step and returns the bytes consumed. 0 means the packet was not taken, because output
// was read instead or because the step failed; send tells progress from standstill by FPending and
// FMoreOutput.
int TDmoDecoder::DecodeOnce(const AVPacket& packet) {
  if (!FMedia || packet.size <= 0) return 0;
  ++FInputCount;
  DWORD status = 0;
  if (const HRESULT hr = FMedia->GetInputStatus(0, &status); hr != S_OK) {
    Log(AV_LOG_ERROR, QStringLiteral("0x%1 getting input status").arg(Hr(hr)));
    return 0;
  }
  if (!(status & DMO_INPUT_STATUSF_ACCEPT_DATA) || FMoreOutput) {
    // Output first; the same packet comes again.
    if (FAudio)
      ReadAudioOutput(packet.pts);
    else
      ReadVideoOutput(packet);
    return 0;
  }
  void* wrapped = nullptr;
  const auto size = DWORD(packet.size);
  // The packet's memory is wrapped, not copied, and its current length is set to the full size.
  if (const HRESULT hr = TExternalMemMediaBuffer::CreateBuffer(packet.data, size, size, IID_IMediaBuffer, &wrapped);
      hr != S_OK) {
    Log(AV_LOG_ERROR, QStringLiteral("0x%1 creating data buffer of %2 bytes").arg(Hr(hr)).arg(size));
    return 0;
  }
  auto* buffer = static_cast<IMediaBuffer*>(wrapped);
  const HRESULT hr = FMedia->ProcessInput(0, buffer, FSyncPending ? DMO_INPUT_DATA_BUFFERF_SYNCPOINT : 0, 0, 0);
  // The length is read back before Release, which may destroy the buffer. It equals the packet
  // size unless the object changed it through SetLength.
  DWORD consumed = size;
  buffer->GetBufferAndLength(nullptr, &consumed);
  buffer->Release();
  if (hr == S_OK) {
    FSyncPending = false;
    if (FAudio)
      ReadAudioOutput(packet.pts);
    else
      ReadVideoOutput(packet);
    return int(consumed);
  }
  // S_FALSE means the input was accepted but there is no output to collect, so it is not logged. A
  // failed packet is also reported as fully consumed, which keeps send from offering it again.
  if (hr != S_FALSE)
    Log(AV_LOG_ERROR,
        QStringLiteral("%1 processing frame # %2 of %3 bytes").arg(ErrorName(hr)).arg(FInputCount).arg(size));
  return packet.size;
}

// Gathers what the object has ready into one PCM block, over as many ProcessOutput calls as that
// takes, and queues it as a single frame stamped with pts. Without samples no frame is queued.
void TDmoDecoder::ReadAudioOutput(int64_t pts) {
  std::vector<uint8_t> pcm(kAudioRoom);
  size_t at = 0;
  // Goes on while the object reports more and at least FOutputSize bytes of room remain. If the
  // room runs out first, FMoreOutput stays set and the next DecodeOnce fetches the rest.
  do {
    const auto left = DWORD(pcm.size() - at);
    // The write position moves with each pass, so alignment is tested again. With a mask of 15 and
    // an aligned start, position 1000 leaves 1000 & 15 = 8, so that pass uses a temporary buffer
    // and copies from it.
    const bool aligned = !(reinterpret_cast<uintptr_t>(pcm.data() + at) & FOutputAlignMask);
    void* made = nullptr;
    const HRESULT created =
        aligned ? TExternalMemMediaBuffer::CreateBuffer(pcm.data() + at, left, 0, IID_IMediaBuffer, &made)
                : TTmpMemMediaBuffer::CreateBuffer(left, 0, IID_IMediaBuffer, &made);
    if (created != S_OK) {
      Log(AV_LOG_ERROR, QStringLiteral("0x%1 creating audio output buffer of %2 bytes").arg(Hr(created)).arg(left));
      break;
    }
    auto* buffer = static_cast<IMediaBuffer*>(made);
    DMO_OUTPUT_DATA_BUFFER out{buffer, 0, 0, 0};
    DWORD status = 0;
    const HRESULT hr = FMedia->ProcessOutput(0, 1, &out, &status);
    if (hr == S_OK) {
      uint8_t* data = nullptr;
      DWORD length = 0;
      if (buffer->GetBufferAndLength(&data, &length) != S_OK) {
        Log(AV_LOG_ERROR, QStringLiteral("0x%1 getting audio output data").arg(Hr(E_POINTER)));
        length = 0;
      }
      // Keeps the copy and the position within the room left, whatever length the buffer reports.
      length = std::min(length, left);
      if (!aligned) std::memcpy(pcm.data() + at, data, length);
      at += length;
      FMoreOutput = out.dwStatus & DMO_OUTPUT_DATA_BUFFERF_INCOMPLETE;
    } else {
      if (hr == E_POINTER) Log(AV_LOG_ERROR, QStringLiteral("Invalid pointer processing audio output"));
      if (hr == E_INVALIDARG) Log(AV_LOG_ERROR, QStringLiteral("Invalid arg processing audio output"));
      if (hr == E_FAIL) Log(AV_LOG_ERROR, QStringLiteral("E_FAIL processing output of frame %1").arg(FInputCount));
      // Cleared so that the next DecodeOnce offers input instead of repeating the read. Samples
      // from earlier passes are still delivered.
      FMoreOutput = false;
    }
    buffer->Release();
    if (hr != S_OK) break;
  } while (FMoreOutput && pcm.size() - at >= FOutputSize);
  // Drops a trailing partial sample group: with 6 channels a group is 12 bytes, so 1000 bytes
  // become 996. The max keeps the divisor above zero.
  const size_t frame_bytes = 2 * size_t(std::max(FChannels, 1));
  pcm.resize(at / frame_bytes * frame_bytes);
  if (pcm.empty()) return;
  TAvFramePtr frame = MakeAvFrame();
  if (MakeS16Frame(frame.get(), pcm, FChannels, FSampleRate, pts) < 0) return;
  if (const uint64_t mask = LayoutOf(FChannels))
    frame->ch_layout = AVChannelLayout{AV_CHANNEL_ORDER_NATIVE, FChannels, {mask}, nullptr};
  FPending.push_back(std::move(frame));
}

// Fetches one picture into FPicture and queues a frame made from it. When the object returns
// anything but S_OK, nothing is queued.
void TDmoDecoder::ReadVideoOutput(const AVPacket& packet) {
  // NV12 goes through temporary memory because its chroma has to be rearranged; the other formats
  // are written straight into FPicture.
  const bool nv12 = FOutputType.subtype == MediaSubtype(FourCcCode("NV12"));
  void* made = nullptr;
  const HRESULT created =
      nv12 ? TTmpMemMediaBuffer::CreateBuffer(FOutputSize, 0, IID_IMediaBuffer, &made)
           : TExternalMemMediaBuffer::CreateBuffer(FPicture, FOutputSize, 0, IID_IMediaBuffer, &made);
  if (created != S_OK) {
    Log(AV_LOG_ERROR,
        QStringLiteral("0x%1 creating video output buffer of %2 bytes").arg(Hr(created)).arg(FOutputSize));
    return;
  }
  auto* buffer = static_cast<IMediaBuffer*>(made);
  DMO_OUTPUT_DATA_BUFFER out{buffer, 0, 0, 0};
  DWORD status = 0;
  const HRESULT hr = FMedia->ProcessOutput(0, 1, &out, &status);
  if (hr == E_FAIL) Log(AV_LOG_ERROR, QStringLiteral("E_FAIL processing output of frame %1").arg(FOutputCount));
  if (hr == S_OK && nv12) {
    // Luma as it is; the interleaved chroma split into its two planes.
    uint8_t* data = nullptr;
    buffer->GetBufferAndLength(&data, nullptr);
    std::memcpy(FPicture, data, FLumaSize);
    const uint8_t* uv = data + FLumaSize;
    // Each chroma row holds cw byte pairs: a 640-byte row yields 320 bytes for each plane. The
    // result is laid out like I420, so the plane selection below needs no case for NV12.
    const int cw = FStride / 2, ch = FHeight / 2;
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x) {
        FPicture[FLumaSize + size_t(y) * size_t(cw) + size_t(x)] = uv[size_t(y) * size_t(FStride) + 2 * size_t(x)];
        FPicture[FLumaSize + FChromaSize + size_t(y) * size_t(cw) + size_t(x)] =
            uv[size_t(y) * size_t(FStride) + 2 * size_t(x) + 1];
      }
  }
  // Settled before the early return, so a failed call clears it and input can be offered again.
  FMoreOutput = hr == S_OK && (out.dwStatus & DMO_OUTPUT_DATA_BUFFERF_INCOMPLETE);
  buffer->Release();
  if (hr != S_OK) return;
  ++FOutputCount;
  // The picture buffer is reused by the next call: the frame gets its own copy.
  TAvFramePtr frame = MakeAvFrame();
  frame->format = FPixFmt;
  frame->width = FWidth;
  frame->height = FHeight;
  if (Avutil().av_frame_get_buffer(frame.get(), 0) < 0) return;
  const bool yv12 = FOutputType.subtype == MediaSubtype(FourCcCode("YV12"));
  // The copy loop stops at the first null plane, which leaves packed formats with just one. YV12
  // stores V before U, so its chroma pointers are swapped to match the frame's plane order.
  const uint8_t* planes[3] = {FPicture, nullptr, nullptr};
  if (FPixFmt == AV_PIX_FMT_YUV420P) {
    planes[yv12 ? 2 : 1] = FPicture + FLumaSize;
    planes[yv12 ? 1 : 2] = FPicture + FLumaSize + FChromaSize;
  }
  // Rows are copied one at a time because the frame's linesize can differ from the picture's
  // stride; the smaller of the two bounds each copy.
  const int rows[3] = {FHeight, FHeight / 2, FHeight / 2};
  const int widths[3] = {FStride, FStride / 2, FStride / 2};
  for (int p = 0; p < 3 && planes[p]; ++p)
    for (int y = 0; y < rows[p]; ++y)
      std::memcpy(frame->data[p] + ptrdiff_t(y) * frame->linesize[p], planes[p] + ptrdiff_t(y) * widths[p],
                  size_t(std::min(widths[p], frame->linesize[p])));
  // Video frames are stamped with the dts of the packet in hand, where audio uses its pts. While
  // draining, this is AV_NOPTS_VALUE.
  frame->pts = frame->best_effort_timestamp = packet.dts;
  frame->pkt_dts = packet.dts;
  frame->pkt_pos = packet.pos;
  FPending.push_back(std::move(frame));
}

// Takes a packet only when the frame queue is empty, so after EAGAIN the caller must empty it
// through receive. One call may queue several frames, since DecodeOnce is repeated while output
// stands in the packet's way.
int TDmoDecoder::send(const AVPacket* packet) {
  if (!FMedia) return AVERROR(EINVAL);
  if (!packet || packet->size == 0) {
    // The end of the input: what the DMO still holds comes out before the end.
    if (!FDraining && FMedia->Discontinuity(0) == S_OK) {
      AVPacket end{};
      end.pts = end.dts = end.pos = AV_NOPTS_VALUE;
      // SIZE_MAX differs from the real queue size, so at least one read is made. The first read
      // that adds no frame ends the loop.
      for (size_t before = SIZE_MAX; before != FPending.size();) {
        before = FPending.size();
        if (FAudio)
          ReadAudioOutput(AV_NOPTS_VALUE);
        else
          ReadVideoOutput(end);
      }
    }
    FDraining = true;
    return 0;
  }
  if (!FPending.empty()) return AVERROR(EAGAIN);
  // A call that consumes nothing delivered output or nothing at all; the packet is
  // offered again while output comes, then dropped.
  for (int round = 0; round < 64; ++round) {
    const size_t before = FPending.size();
    if (DecodeOnce(*packet) > 0) return 0;
    // Neither a new frame nor a promise of more: the packet is given up and still reported as
    // taken.
    if (FPending.size() == before && !FMoreOutput) return 0;
  }
  return 0;
}

// Hands over the oldest frame by moving its references, without copying samples. An empty queue
// means end of stream only once draining has begun; before that, more input is needed.
int TDmoDecoder::receive(AVFrame* frame) {
  if (FPending.empty()) return FDraining ? AVERROR_EOF : AVERROR(EAGAIN);
  // av_frame_move_ref overwrites its target, so whatever the caller's frame still holds is
  // released first.
  Avutil().av_frame_unref(frame);
  Avutil().av_frame_move_ref(frame, FPending.front().get());
  FPending.pop_front();
  return 0;
}

// Drops queued frames and pending output but keeps the agreed media types, so decoding can resume
// without another open, even after draining.
void TDmoDecoder::flush() {
  if (FMedia) FMedia->Flush();
  FInputCount = FOutputCount = 0;
  FSyncPending = true;
  FMoreOutput = false;
  FPending.clear();
  FDraining = false;
}

// Runs from open, Fail and the destructor too, so it has to accept a partly opened or already
// closed decoder: the pointers are tested and then nulled, and CoTaskMemFree ignores null.
void TDmoDecoder::close() {
  if (FMedia) FMedia->Flush();
  if (FMedia) FMedia->Release();
  if (FObject) FObject->Release();
  FMedia = nullptr;
  FObject = nullptr;
  CoTaskMemFree(FPicture);
  FPicture = nullptr;
  FInputFormat.clear();
  FOutputFormat.clear();
  // Reset together with the vectors, since pbFormat pointed into them.
  FInputType = FOutputType = {};
  FPending.clear();
  FMoreOutput = FDraining = false;
  FInputCount = FOutputCount = 0;
}

void RegisterDmoDecoders() {
  const auto record = [](const char* name, AVCodecID id) {
    TAvComponent r{EFFMPEG_REGISTER_TYPE::FFRT_CODEC, name, {id}};
    // Each call of the factory makes a new decoder, with its own object and frame queue.
    r.make_decoder = [] { return std::make_unique<TDmoDecoder>(); };
    return r;
  };
  static const TAvComponent kRecords[] = {record("WMV3 DMO", AV_CODEC_ID_WMV3),
                                          record("WVP2 DMO", AV_CODEC_ID_VC1IMAGE),
                                          record("VC1 DMO", AV_CODEC_ID_VC1),
                                          record("MSS2 DMO", AV_CODEC_ID_MSS2),
                                          record("WMA1 DMO", AV_CODEC_ID_WMAV1),
                                          record("WMA Pro DMO", AV_CODEC_ID_WMAPRO),
                                          record("WMA Lossless DMO", AV_CODEC_ID_WMALOSSLESS),
                                          record("wma speech DMO", AV_CODEC_ID_WMAVOICE)};
  RegisterDmoModules();
  // FFmpeg decodes all of these natively; these serve only when it cannot.
  for (const TAvComponent& r : kRecords) RegisterAvComponent(r, false);
}
