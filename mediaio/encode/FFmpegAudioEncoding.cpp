/*
 * Handles the audio half of an output stream: it sizes the buffers, obtains one frame of
 * interleaved samples per turn, brings them into the encoder's format and passes them on.
 * PrepareAudioFrames must run on an opened codec, whose frame size it reads. Big-endian 16-bit PCM
 * bypasses the encoder and goes to the muxer directly. Fsamples_written is the clock for time
 * stamps on both ways, while Fcurrent_frame counts turns, including skipped ones.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "mediaio/encode/AvEncoderBase.h"
#include "mediaio/encode/EncoderTestSignals.h"
#include "mediaio/encode/FFmpegOutputStream.h"
#include "mediaio/encode/TickMeter.h"
#include "media/ff/AvLibraries.h"
#include "mediaio/input/AvSampleConverter.h"

namespace {

// Frames of sample_rate / frame_size seconds that cover the duration: a last partial
// frame counts, so the source's tail is encoded.
int64_t FramesCovering(double seconds, int sample_rate, int frame_size) {
  // Written as a negation so that a NaN duration gives 0 as well.
  if (!(seconds > 0) || frame_size <= 0) return 0;
  // One second at 44100 Hz in frames of 1152 is 38.28, so 39 frames. The small subtraction keeps a
  // quotient of 60.0000000001 from costing a 61st frame.
  return static_cast<int64_t>(std::ceil(seconds * sample_rate / frame_size - 1e-9));
}

}  // namespace

void TFFmpegOutputStream::PrepareAudioFrames() {
  AVCodecContext* c = Fcontext.get();
  // Codecs without a frame size (PCM) take frames of 80 samples.
  Fframe_size = c->frame_size > 1 ? c->frame_size : 80;
  Fframe_time = AVRational{Fframe_size, c->sample_rate};
  const int channels = c->ch_layout.nb_channels;
  // Room for one full frame in the caller's packed format: 1152 stereo 16-bit samples take 4608
  // bytes.
  Fsample_buffer.assign(static_cast<size_t>(Fframe_size) * channels * AvBytesPerSample(Fsample_fmt), 0);
  Ftotal_frames = FramesCovering(FAvEncoder->duration(), c->sample_rate, Fframe_size);
  // Counts whole frames, so it can exceed the request: 39 frames of 1152 at 44100 Hz last about
  // 1.019 seconds.
  Fduration = static_cast<double>(Ftotal_frames) * Fframe_size / c->sample_rate;
  // Fframe stays null here, and that is how EncodeAudio and encode_last_frame recognise the raw
  // path.
  if (Fcodec->id == AV_CODEC_ID_PCM_S16BE) return;  // muxed as delivered, no encoder frames
  Fframe = MakeAvFrame();
  Fframe->format = c->sample_fmt;
  Fframe->nb_samples = Fframe_size;
  Fframe->sample_rate = c->sample_rate;
  if (Avutil().av_channel_layout_copy(&Fframe->ch_layout, &c->ch_layout) < 0 ||
      Avutil().av_frame_get_buffer(Fframe.get(), 0) < 0)
    throw EQelError("out of memory for an audio frame");
}

bool TFFmpegOutputStream::EncodeAudio() {
  int size = audio_size();
  bool have_audio = true;
  {
    TTickMeter meter(render_ticks);
    if (FAvEncoder->OnAudio) {
      FAvEncoder->OnAudio(FAvEncoder, nullptr, this, Fsample_buffer.data(), size, have_audio);
    } else if (Fsample_fmt == AV_SAMPLE_FMT_S16) {
      FillTestTone(reinterpret_cast<int16_t*>(Fsample_buffer.data()), Fframe_size, Fcontext->ch_layout.nb_channels,
                   Fcontext->sample_rate, Fsamples_written);
    } else {
      std::fill(Fsample_buffer.begin(), Fsample_buffer.end(), 0);
    }
  }
  bool ok = true;
  if (have_audio) {
    const int block = Fcontext->ch_layout.nb_channels * AvBytesPerSample(Fsample_fmt);
    // The event may have changed size, so it is held within the buffer and cut to whole sample
    // frames: 4606 bytes of 16-bit stereo become 4604.
    size = std::clamp(size, 0, audio_size());
    size -= size % block;
    if (size > 0) ok = Fframe ? FillAudioFrame(size / block) && Encode(Fframe.get()) : MuxPcmBuffer(size / block);
    ++Fframes_written;
  }
  if (!ok) ++Ffailed_frames;
  // Advances even for a skipped or failed frame, otherwise the stream would ask for the same one
  // again.
  ++Fcurrent_frame;
  // The encoder is drained as soon as the stream is complete; RunLoop's later call then finds
  // Fflushed set.
  if (completed() && !encode_last_frame()) ok = false;
  return ok;
}

// The caller's interleaved samples into the encoder's frame, planar or not.
bool TFFmpegOutputStream::FillAudioFrame(int samples) {
  const TAvutilEntries& util = Avutil();
  AVFrame* f = Fframe.get();
  // A short frame may have lowered the count. It is restored first because making the frame
  // writable can allocate a new buffer of that size.
  f->nb_samples = Fframe_size;
  if (util.av_frame_make_writable(f) < 0) return false;
  const int channels = f->ch_layout.nb_channels;
  const auto out = static_cast<AVSampleFormat>(f->format);
  if (out == Fsample_fmt) {
    std::memcpy(f->data[0], Fsample_buffer.data(), static_cast<size_t>(samples) * channels * AvBytesPerSample(out));
  } else {
    // Only borrows the sample buffer, so there is nothing to free.
    AVFrame view{};
    view.format = Fsample_fmt;
    view.nb_samples = samples;
    view.ch_layout.nb_channels = channels;
    view.data[0] = Fsample_buffer.data();
    std::vector<uint8_t> converted;
    if (AvSampleFormatIsPlanar(out)) {
      const AVSampleFormat packed = util.av_get_packed_sample_fmt(out);
      // One conversion per channel with a single-entry map yields that channel's samples in a row,
      // which is just what a plane holds. extended_data also reaches channels beyond the eight
      // pointers in data.
      for (int ch = 0; ch < channels; ++ch) {
        converted.clear();
        if (!ConvertAvSamples(view, TAvChannelMap{ch}, packed, converted)) return false;
        std::memcpy(f->extended_data[ch], converted.data(), converted.size());
      }
    } else {
      if (!ConvertAvSamples(view, IdentityChannelMap(channels), out, converted)) return false;
      std::memcpy(f->data[0], converted.data(), converted.size());
    }
  }
  // With 500 samples of 1152, the frame is either shortened to 500 or filled up with 652 samples
  // of silence.
  if (samples < Fframe_size) {
    // A short last frame: encoders that take one get it as it is, the others padded.
    if (Fcodec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
      f->nb_samples = samples;
    else
      util.av_samples_set_silence(f->extended_data, samples, Fframe_size - samples, channels, out);
  }
  f->pts = Fsamples_written;
  // Padding counts too, so the clock follows what the encoder received.
  Fsamples_written += f->nb_samples;
  return true;
}

// Big-endian 16-bit PCM arrives in its final byte order and goes to the muxer as it is.
bool TFFmpegOutputStream::MuxPcmBuffer(int samples) {
  const int bytes = samples * Fcontext->ch_layout.nb_channels * 2;
  if (Avcodec().av_new_packet(Fpacket.get(), bytes) < 0) return false;
  std::memcpy(Fpacket->data, Fsample_buffer.data(), static_cast<size_t>(bytes));
  // Nothing is reordered, so both stamps are the same sample position.
  Fpacket->pts = Fpacket->dts = Fsamples_written;
  Fpacket->duration = samples;
  Fsamples_written += samples;
  return WritePacket(Fpacket.get());
}
