/*
 * Keeps the audio chain of an output stream in step with its source. check_audio compares the
 * source's format with the one last seen; on a difference it flushes and drops the old chain, has
 * SetupAudioProcessor fill a new one, initialises it and connects it to PostAudioData.
 * init_conversion clears the remembered format, so the next check builds a chain.
 */
#include "mediaio/output/AvOutputStream.h"

#include "audio/core/ChannelMasks.h"
#include "foundation/log/Log.h"
#include "media/ff/AvLibraries.h"
#include "mediaio/output/AudioRecipe.h"

namespace {

QString SourceFormatText(int32_t rate, int32_t channels, AVSampleFormat format) {
  // "none" stands in when FFmpeg is not loaded or has no name for the format.
  const char* name = AvLibrariesLoaded() ? Avutil().av_get_sample_fmt_name(format) : nullptr;
  return Format(QStringLiteral("%.1f khz, %d Ch., %s samples"), {rate / 1000.0, channels, name ? name : "none"});
}

}  // namespace

TAV_output_stream::TAV_output_stream(TCollection* Collection) : Tbase_output_stream(Collection) {}

// Members are destroyed in reverse order of declaration, which would end PostAudioData before the
// chain. The explicit reset lets the chain go while everything else still exists.
TAV_output_stream::~TAV_output_stream() { audio_processor.reset(); }

void TAV_output_stream::init_conversion() {
  encoder_opened = false;
  encoding_needed = false;
  submitted_frames = 0;
  iframe_number = 0;
  encoded_frames = 0;
  out_next_pts = 0;
  one_output_frame_duration = 0;
  in_original_delay = 0;
  gap_delta = 0;
  aud_sample_count = 0;
  // Zero rate and channels match no real source, so the first check_audio reports a change. The
  // sample type alone could not do that, as S16 is a common source format.
  current_sample_rate = 0;
  current_channel_count = 0;
  current_sample_type = AV_SAMPLE_FMT_S16;
}

bool TAV_output_stream::Audioformat_changed(int32_t sample_rate, int32_t channel_count,
                                            AVSampleFormat sample_type) const {
  return sample_rate != current_sample_rate || channel_count != current_channel_count ||
         sample_type != current_sample_type;
}

bool TAV_output_stream::check_audio(const AVStream& source) {
  const AVCodecParameters& par = *source.codecpar;
  const auto format = static_cast<AVSampleFormat>(par.format);
  // With an unchanged format the answer is whether a chain exists. After a failed Init the same
  // source therefore gets false again, without a new attempt.
  if (!Audioformat_changed(par.sample_rate, par.ch_layout.nb_channels, format)) return audio_processor != nullptr;
  if (audio_processor) {
    // The flush comes before the current_ fields are updated, so a PostAudioData handler that
    // reads them still sees the format its samples came from.
    audio_processor->Flush(this);
    AddToLogFmt(LK_INFO, QStringLiteral("Audio format changed in stream #%d: was \"%s\" -> now \"%s\""),
                {source.index, SourceFormatText(current_sample_rate, current_channel_count, current_sample_type),
                 SourceFormatText(par.sample_rate, par.ch_layout.nb_channels, format)});
    audio_processor.reset();
  }
  current_sample_rate = par.sample_rate;
  current_channel_count = par.ch_layout.nb_channels;
  current_sample_type = format;
  auto chain = std::make_unique<TAudioProcessorChain>();
  SetupAudioProcessor(nullptr, *chain, par);
  // On failure the local chain is destroyed here and audio_processor stays empty.
  if (!chain->Init()) return false;
  chain->out_pin()->PostData = PostAudioData;
  audio_processor = std::move(chain);
  return true;
}

// Converts to 32-bit float first and to the encoder's format last; the stages between work in
// float and are added only when needed. A 44.1 kHz 5.1 source for boosted stereo AC-3 gets
// converter, resampler, mixer, compressor, chopper, converter.
void TAV_output_stream::SetupAudioProcessor(TAudioSender, TAudioProcessorChain& APC,
                                            const AVCodecParameters& source) const {
  APC.Clear();
  const int32_t channels = source.ch_layout.nb_channels;
  // The mask in FFmpeg's layout union is valid only for the native order; for others 0 is passed
  // along with the channel count.
  const uint32_t source_mask =
      SpeakerMaskOfLayout(source.ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? source.ch_layout.u.mask : 0, channels, 0);
  uint32_t mask = source_mask;
  int32_t rate = source.sample_rate;
  AddAudioStage(APC, QStringLiteral("TAudioformatConverter"), AD_LINEAR32F, mask, rate);
  if (rate != 48'000) {
    rate = 48'000;
    AddAudioStage(APC, QStringLiteral("TAudioResampler"), AD_LINEAR32F, mask, rate);
  }
  // Compares counts, not speakers: a source with the right number of channels keeps its own mask.
  if (channels != Fchannels) {
    mask = SpeakerMaskOfChannelCount(Fchannels, 0);
    AddAudioStage(APC, QStringLiteral("TMatrixMixer"), AD_LINEAR32F, mask, rate);
  }
  if (Faudio_boost > 0)
    AddAudioStage(APC, QStringLiteral("TAudioCompressor"), AD_LINEAR32F, mask, rate,
                  CompressorParameterLines(CompressorCurveLevel(Faudio_boost), 20'000));
  // MP3 and AAC are not listed here, unlike in FrameSizeOfCodec, so they get no chopper.
  const int frame_size = Fcodec_id == AV_CODEC_ID_MP2   ? 1152
                         : Fcodec_id == AV_CODEC_ID_AC3 ? 1536
                         : Fcodec_id == AV_CODEC_ID_DTS ? 512
                                                        : 0;
  if (frame_size)
    AddAudioStage(APC, QStringLiteral("TFrameChopper"), AD_LINEAR32F, mask, rate,
                  FrameChopperParameterLines(frame_size));
  const AUDIO_DATA_FORMAT out_format = AudioDataFormatOf(Fsample_fmt);
  if (out_format == AD_RAWDATA) AddToLog(LK_WARNING, QStringLiteral("Audio format for output: RAW data"));
  AddAudioStage(APC, QStringLiteral("TAudioformatConverter"), out_format, mask, rate);

  // The input pin describes the source itself, so it takes source_mask and source.sample_rate;
  // mask and rate may by now hold the values after mixing and resampling.
  TAudioIO& in = *APC.in_pin();
  const AUDIO_DATA_FORMAT in_format = AudioDataFormatOf(static_cast<AVSampleFormat>(source.format));
  if (in_format == AD_RAWDATA) AddToLog(LK_WARNING, QStringLiteral("Audio format for input: RAW data"));
  in.set_format(in_format);
  in.set_mask(source_mask);
  in.sample_rate = source.sample_rate;
  in.set_own_buffer(false);
}
