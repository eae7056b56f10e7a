/*
 * Delivers the audio of one file in a chosen output format, and previews it. Load opens the file
 * and PrepareRead selects the stream, opens its decoder and builds the processor chain from the
 * output options. Read then pulls: FeedChain decodes a frame into the stream's buffer and submits
 * it to APC until the out pin, together with FCarry, holds enough. FSegmentIn and FSegmentOut
 * count samples since the chain was last built, so that a flush can cut the resampled end to its
 * exact length. Play reopens the file and leaves the reading to the source's thread, which asks
 * for its chain through the same request handler.
 */
#include "audiosource/source/AudioSourceItem.h"

#include <QFileInfo>
#include <QThread>
#include <cmath>
#include <cstring>

#include "audio/core/ChannelMasks.h"
#include "audiosource/source/MainThreadCall.h"
#include "audio/tags/AudioTagParser.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/system/TextHelpers.h"
#include "mediaio/encode/AvEncoderBase.h"
#include "media/ff/AvHelpers.h"
#include "media/ff/CodecIds.h"
#include "mediaio/input/AvInputFile.h"
#include "mediaio/input/AvInputStream.h"
#include "mediaio/output/AudioRecipe.h"
#include "mediaio/queues/RipAudioBufferListDispatcher.h"

namespace {
// Hours are not padded: 3725000000 gives 1:02:05.
QString Hms(int64_t us) {
  const int64_t s = us / 1000000;
  return QString::asprintf("%lld:%02lld:%02lld", static_cast<long long>(s / 3600), static_cast<long long>(s / 60 % 60),
                           static_cast<long long>(s % 60));
}
}  // namespace

// The handlers given to the source look up this item's own events when they are called, so those
// can be set or changed later. They hold a pointer to the item, which must therefore outlive the
// source.
TAudioSourceItem::TAudioSourceItem()
    : FAvAudio(std::make_unique<TAudioSource>()), APC(std::make_unique<TAudioProcessorChain>()) {
  SetOutputProfile("ar=48000,sample_fmt=s16,ac=2");
  FAvAudio->OnPlaybackStart = [this](TAudioSource& s) {
    if (OnPlaybackStart) OnPlaybackStart(s);
  };
  FAvAudio->OnPlaybackEnd = [this](TAudioSource& s) {
    if (OnPlaybackEnd) OnPlaybackEnd(s);
  };
  FAvAudio->OnPlaybackProgress = [this](TAudioSource& s) {
    if (OnPlaybackProgress) OnPlaybackProgress(s);
  };
  FAvAudio->OnProcessorChainRequest = [this](TAudioSource&, TAudioProcessorChain& Apc, TAudioFile_IO& Src) {
    DoProcessorChainRequest(Apc, Src);
  };
}

// The source is destroyed while the rest of the item is whole, because its closing waits for a
// running preview and can still call the handlers bound to this item.
TAudioSourceItem::~TAudioSourceItem() {
  FOutputOptions.clear();
  FAudioBuffers.reset();
  FAvAudio.reset();
  APC.reset();
}

// Replaces the whole set: options missing from the new profile are gone until
// DoProcessorChainRequest adds its defaults.
void TAudioSourceItem::SetOutputProfile(const QString& v) {
  FOutputOptions.clear();
  for (const QString& part : v.split(u',', Qt::SkipEmptyParts)) FOutputOptions << part.trimmed();
}

// Names match without regard to case and the first match wins. An absent option and one with an
// empty value both give an empty string.
QString TAudioSourceItem::Option(const QString& name) const {
  for (const QString& line : FOutputOptions) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) return line.mid(eq + 1).trimmed();
  }
  return {};
}

void TAudioSourceItem::SetOptionDefault(const QString& name, const QString& value) {
  if (Option(name).isEmpty()) FOutputOptions << name + u'=' + value;
}

// A negative choice means the first stream, one too high the last: with three streams, -1 gives 0
// and 7 gives 2. Without streams the result is -1.
int32_t TAudioSourceItem::StreamIndex() const {
  const int count = FAvAudio->StreamCount();
  if (FStreamIndex < 0 && count > 0) return 0;
  return std::clamp(FStreamIndex, count > 0 ? 0 : -1, count - 1);
}

// The number is kept as given and limited when used, so a choice too high for one file can still
// apply to the next one loaded.
void TAudioSourceItem::SetStreamIndex(int32_t v) {
  FStreamIndex = v;
  const int chosen = StreamIndex();
  for (int i = 0; i < FAvAudio->StreamCount(); ++i) FAvAudio->Streams(i).SetSelectForPlay(i == chosen);
}

// Builds a chain that works in 32-bit float between its two converters: resampler, mixer and frame
// chopper are added where needed. A 44100 Hz source with six channels and the default options gets
// converter, resampler, mixer, converter. It serves both this item's APC and the chain of a
// preview.
void TAudioSourceItem::DoProcessorChainRequest(TAudioProcessorChain& Apc, TAudioFile_IO& Src_Stream) {
  SetOptionDefault("ac", "2");
  SetOptionDefault("sample_fmt", "s16");
  SetOptionDefault("ar", "48000");
  const TAudioIO& src = Src_Stream.Channels();
  const int32_t srcRate = src.sample_rate;
  const int srcChannels = src.channel_count();
  // The decoder's speakers; a stream that names none has those of its channel count.
  const uint32_t srcMask = src.mask() != 0 ? src.mask() : SpeakerMaskOfChannelCount(srcChannels, 0x3);
  // Text that is no number gives 0, and here 0 or less means keeping the rate or channel count of
  // the source.
  const int32_t rate = Option("ar").toInt();
  const int channels = Option("ac").toInt();
  uint32_t mask = srcMask;
  // Nothing to do but narrow 32-bit samples: they are truncated as they are decoded, as
  // on every other road, rather than rounded through floating point.
  const AVCodecParameters* par =
      Src_Stream.FileStream() && Src_Stream.FileStream()->st ? Src_Stream.FileStream()->st->codecpar : nullptr;
  const bool s32 = par && (par->format == AV_SAMPLE_FMT_S32 || par->format == AV_SAMPLE_FMT_S32P);
  const bool narrowOnly = s32 && OutputFormatOfName(Option("sample_fmt")) == AD_PCM16LE &&
                          (rate <= 0 || rate == srcRate) && (channels <= 0 || channels == srcChannels);
  FAvAudio->SetNarrowS32ToS16(narrowOnly);
  Apc.Clear();
  AddAudioStage(Apc, "TAudioformatConverter", AD_LINEAR32F, mask, srcRate);
  if (rate > 0 && rate != srcRate) AddAudioStage(Apc, "TAudioResampler", AD_LINEAR32F, mask, rate);
  const int32_t outRate = rate > 0 ? rate : srcRate;
  if (channels > 0 && channels != srcChannels) {
    // From here on the mask names the output speakers, so the chopper and the last converter are
    // set up for the mixed channels.
    mask = SpeakerMaskOfChannelCount(channels, 0x3);
    AddAudioStage(Apc, "TMatrixMixer", AD_LINEAR32F, mask, outRate);
  }
  // The chopper stands behind the resampler and mixer because an encoder's frame size counts
  // samples at the output rate. A codec without such a size gives 0 and adds no stage.
  if (const int frame = FrameSizeOfCodec(CodecIdFromName(Option("codec"))))
    AddAudioStage(Apc, "TFrameChopper", AD_LINEAR32F, mask, outRate, FrameChopperParameterLines(frame));
  AddAudioStage(Apc, "TAudioformatConverter", OutputFormatOfName(Option("sample_fmt")), mask, outRate);
  // FFmpeg's decoders and encoders keep channels in ascending speaker-bit order, the
  // order of a pin after set_mask: no codec-specific reordering is needed.
  TAudioIO& in = *Apc.in_pin();
  // With narrowing on, the samples arrive as 16-bit already. Declaring the source format here
  // would make FeedChain take the first frame for a change of format.
  in.set_format(narrowOnly ? AD_PCM16LE : src.format());
  in.sample_rate = srcRate;
  in.set_mask(srcMask);
  in.set_own_buffer(false);
}

// The channel map is assigned after the request, which sets the pin's mask anew. The chain is not
// initialised here; callers run APC->Init afterwards.
void TAudioSourceItem::InitChainForStream(TAudioFile_IO& stream) {
  DoProcessorChainRequest(*APC, stream);
  APC->in_pin()->AssignChannelMap(stream.Channels());
}

// Readies decoder and chain and forgets the counts and leftovers of an earlier read. It does not
// move the read position. FPlayStream is looked up anew because opening the file replaces the
// stream objects.
bool TAudioSourceItem::PrepareRead() {
  FInitialized = FAvAudio->InitRead(StreamIndex());
  if (!FInitialized) return false;
  FPlayStream = nullptr;
  for (int i = 0; i < FAvAudio->StreamCount(); ++i)
    if (FAvAudio->Streams(i).SelectForPlay()) FPlayStream = &FAvAudio->Streams(i);
  if (!FPlayStream) return FInitialized = false;
  InitChainForStream(*FPlayStream);
  FInitialized = APC->Init();
  FEndReached = false;
  FSegmentIn = FSegmentOut = 0;
  FDecodedSeconds = 0;
  FCarry.clear();
  return FInitialized;
}

// Rebuilds the chain from the present options, for use after the output profile changed; output
// not yet read is discarded.
bool TAudioSourceItem::DoFilterUpdateRequest() {
  PrepareRead();
  FFilterUpdateRequested = FInitialized && APC->Init();
  return FFilterUpdateRequested;
}

// The file name is cleared first and set again on success, so after a failure it is empty and
// FLoadError holds the reason. Missing tags do not make loading fail.
bool TAudioSourceItem::Load(const QString& aAudioFileName, bool aLoadTags) {
  FFileName.clear();
  FInitialized = false;
  const auto failed = [this](const QString& why) {
    FLoadError = why;
    return false;
  };
  const QFileInfo info(aAudioFileName);
  if (!info.isFile()) return failed(QStringLiteral("the file does not exist"));
  FAvAudio->Close();
  FAvAudio->FileCluster().Clear();
  FAvAudio->FileCluster().AddFileAtom(aAudioFileName);
  FFileSize = info.size();
  if (FFileSize == 0) return failed(QStringLiteral("the file is empty"));
  if (!FAvAudio->Open()) {
    const int code = FAvAudio->Last_Error();
    return failed(code < -1 ? QStringLiteral("no media format takes it (%1)").arg(AvErrorText(code))
                            : QStringLiteral("no media format takes it"));
  }
  if (!FAvAudio->HasAudio()) return failed(QStringLiteral("it holds no audio stream"));
  // Opening created new stream objects with nothing selected, so the kept choice is applied to
  // them.
  SetStreamIndex(FStreamIndex);
  if (!PrepareRead()) return failed(QStringLiteral("its audio stream cannot be decoded"));
  FLoadError.clear();
  FContainsAudio = FAvAudio->HasAudio();
  if (FContainsAudio) {
    FFileName = aAudioFileName;
    FFriendlyName = info.fileName();
    FAvDuration = FAvAudio->Duration();
    Fbitrate = FAvAudio->StreamCount() > 0 ? FAvAudio->Streams(0).bitrate() : 0;
    // Microseconds as a fraction of a day of 86400 seconds: twelve hours give 0.5.
    FDt_Duration = static_cast<double>(FAvDuration) / 86400000000.0;
    AudioTag.MaxStreamIndex = FAvAudio->StreamCount() - 1;
    // Has to come last, since ReadTags uses the file name, size, duration and bit rate set above.
    FHasTag = aLoadTags && ReadTags();
  }
  return true;
}

// Duration and bit rate are filled in before the parser is asked for a tag, so they can be present
// although the result is false. Without a stream bit rate the average is taken from the file size:
// 4800000 bytes over 300 seconds give 128000.
bool TAudioSourceItem::ReadTags() {
  try {
    TAudioTagParser parser;
    parser.SetFilename(FFileName);
    AudioTag.Duration = FAvDuration;
    AudioTag.Duration_Dt = FDt_Duration;
    AudioTag.DurationStr = Hms(FAvDuration);
    AudioTag.BitRate = Fbitrate > 0 ? Fbitrate
                       : FAvDuration > 0
                           ? static_cast<int32_t>(std::llround(static_cast<double>(FFileSize) * 8000000.0 /
                                                               static_cast<double>(FAvDuration)))
                           : 0;
    AudioTag.BitRateStr = QString::number(AudioTag.BitRate / 1000) + " kbps";
    if (!parser.HasTag()) return false;
    AudioTag.Artist = parser.PropAsString("artist");
    AudioTag.Title = parser.PropAsString("title");
    AudioTag.Album = parser.PropAsString("album");
    AudioTag.Year = parser.PropAsString("year");
    AudioTag.Settings = parser.PropAsString("settings");
    AudioTag.Genre = parser.PropAsString("genre");
    AudioTag.Comment = parser.PropAsString("comments");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Moves one decoded frame into the chain. True means that reading can go on, even if this step
// produced no output; false means that the end was dealt with earlier or a changed chain could not
// be initialised.
bool TAudioSourceItem::FeedChain() {
  TAudioFile_IO* stream = nullptr;
  bool got = FAvAudio->ReadFrame(stream);
  if (!got) {
    if (FEndReached) return false;
    // The end: what the decoder holds back, then what the chain's stages hold (the
    // resampler's tail, a chopper's last frame), so that no track loses its end.
    FEndReached = true;
    if (FPlayStream && FAvAudio->DrainDecoder(*FPlayStream)) {
      TAudioIO& io = FPlayStream->Channels();
      FSegmentIn += io.sample_count();
      if (io.sample_rate > 0) FDecodedSeconds += static_cast<double>(io.sample_count()) / io.sample_rate;
      APC->Submit(this, io.interleaved_audio_data(), io.sample_count());
      io.set_sample_count(0);
    }
    FlushChainToLength();
    return true;
  }
  // A frame of another stream is passed over, and true lets the caller ask again.
  if (stream != FPlayStream) return true;
  TAudioIO& io = stream->Channels();
  if (io.channel_count() != APC->in_pin()->channel_count() || io.sample_rate != APC->in_pin()->sample_rate ||
      io.format() != APC->in_pin()->format()) {
    // The decoder changed its format: the chain follows; what it held is delivered first.
    FlushChainToLength();
    TAudioIO& old = *APC->out_pin();
    const uint8_t* held = old.interleaved_audio_data();
    // Rebuilding clears the chain, so its finished output is saved in FCarry, which Read empties
    // first. Samples read from there are not counted in FSegmentOut, so the new segment starts at
    // 0.
    FCarry.insert(FCarry.end(), held, held + old.sample_bytesize());
    FSegmentOut = 0;
    InitChainForStream(*stream);
    if (!APC->Init()) return false;
  }
  FSegmentIn += io.sample_count();
  // Seconds are added up frame by frame at the rate of each frame, so the total stays right when
  // the rate changes within the file.
  if (io.sample_rate > 0) FDecodedSeconds += static_cast<double>(io.sample_count()) / io.sample_rate;
  APC->Submit(this, io.interleaved_audio_data(), io.sample_count());
  // ReadFrame appends to this buffer; without emptying it the same samples would be submitted
  // again with the next frame.
  io.set_sample_count(0);
  return true;
}

// An empty result means that nothing was noticed. Ask after reading to the end, since a read
// broken off early looks like a file that is too short.
QString TAudioSourceItem::ReadProblem() const {
  QStringList problems;
  const uint32_t failed = FPlayStream ? FPlayStream->FileStream()->nb_frames_failed : 0;
  if (failed > 0) problems << QStringLiteral("%1 packet(s) could not be decoded").arg(failed);
  const int32_t read = FAvAudio->LastReadResult();
  if (read < 0 && read != AVERROR_EOF) problems << QStringLiteral("reading stopped: %1").arg(AvErrorText(read));
  // A duration guessed from the bit rate can be far off; one read from the file is not.
  const int64_t decoded = DecodedDuration();
  // The shortfall allowed is 0.5 s or 2 percent of the duration, whichever is more: 0.5 s for a
  // file of 10 s, 6 s for one of 300 s.
  if (!FAvAudio->DurationEstimated() && decoded + std::max<int64_t>(500000, FAvDuration / 50) < FAvDuration)
    problems << QStringLiteral("it ends after %1 s of the %2 s the file gives")
                    .arg(static_cast<double>(decoded) / 1e6, 0, 'f', 2)
                    .arg(static_cast<double>(FAvDuration) / 1e6, 0, 'f', 2);
  return problems.join(QStringLiteral("; "));
}

// Flushes the stages and, where the rate changed, cuts surplus samples off the end. 1000 samples
// from 44100 to 48000 Hz should give 1088; with 600 delivered and 500 held, 12 are too many and
// 488 stay. A result that is too short is not padded.
void TAudioSourceItem::FlushChainToLength() {
  TAudioIO& in = *APC->in_pin();
  TAudioIO& out = *APC->out_pin();
  APC->Flush(this);
  if (in.sample_rate > 0 && out.sample_rate != in.sample_rate) {
    const int64_t length = (FSegmentIn * out.sample_rate + in.sample_rate / 2) / in.sample_rate;
    const int64_t excess = FSegmentOut + out.sample_count() - length;
    if (excess > 0) out.set_sample_count(static_cast<int32_t>(std::max<int64_t>(0, out.sample_count() - excess)));
  }
  // With 488 samples held the count starts at -488 and is back at 0 when Read has taken them.
  FSegmentOut = -out.sample_count();  // what is still held belongs to the segment that ended
  FSegmentIn = 0;
}

// Returns bytes in whole sample frames: with 4 bytes per frame, a Size of 4098 yields at most
// 4096. Less than asked for means that the end was reached, a stop was requested or the chain
// failed.
int TAudioSourceItem::Read(uint8_t* Buffer, int Size) {
  if (!FInitialized || !APC->out_pin()) return 0;
  const int frameBytes = APC->out_pin()->one_sample_bytesize();
  if (frameBytes <= 0) return 0;
  const int wanted = Size / frameBytes;
  auto held = [&] { return static_cast<int>(FCarry.size()) / frameBytes + APC->out_pin()->sample_count(); };
  while (!FStopRequest && held() < wanted && FeedChain()) {
  }
  int done = 0;
  // The carried samples were decoded before those on the pin, so they go out first.
  if (!FCarry.empty()) {
    const int n = std::min(wanted, static_cast<int>(FCarry.size()) / frameBytes);
    std::memcpy(Buffer, FCarry.data(), static_cast<size_t>(n) * frameBytes);
    FCarry.erase(FCarry.begin(), FCarry.begin() + static_cast<ptrdiff_t>(n) * frameBytes);
    done = n;
  }
  TAudioIO& pin = *APC->out_pin();
  const int frames = std::min(wanted - done, pin.sample_count());
  if (frames > 0) {
    std::memcpy(Buffer + static_cast<size_t>(done) * frameBytes, pin.interleaved_audio_data(),
                static_cast<size_t>(frames) * static_cast<size_t>(frameBytes));
    pin.SetConsumedSamples(frames);
    FSegmentOut += frames;
    done += frames;
  }
  return done * frameBytes;
}

// Bypasses the chain: the samples have the decoder's interleaved format, named by the stream's
// LastDecoded, not that of the output profile.
int TAudioSourceItem::ReadFrame(TAudioFile_IO*& Stream, uint8_t* Data_buff, int data_size) {
  return FAvAudio->ReadFrame(Stream, Data_buff, data_size);
}

int64_t TAudioSourceItem::Seek(int64_t AtPos) { return FAvAudio->do_seek(AtPos); }

bool TAudioSourceItem::Playing() {
  FPlaying = FAvAudio->Playing();
  return FPlaying;
}

// A running preview is stopped first. Reopening the file makes the new one start at the beginning,
// and PrepareRead then selects the stream again and opens its decoder.
bool TAudioSourceItem::Play(bool WaitUntilFinished) {
  FStopRequest = false;
  if (FAvAudio->Playing()) {
    FAvAudio->Stop(true);
    while (FAvAudio->Playing()) {
      // The play thread may be waiting for work on the main thread, so that work has to run while
      // this loop blocks the caller.
      PumpMainThread();
      QThread::msleep(1);
    }
  }
  if (!FAvAudio->Open() || !PrepareRead()) return false;
  const bool started = FAvAudio->Play();
  if (started && WaitUntilFinished)
    while (FAvAudio->Playing()) {
      QThread::msleep(1);
      PumpMainThread();
    }
  return started;
}

bool TAudioSourceItem::Stop(bool WaitUntilFinished) {
  if (!FAvAudio->Playing()) return false;
  // This flag also ends the feeding loop in Read; Play clears it.
  FStopRequest = true;
  FAvAudio->Stop(true);
  if (WaitUntilFinished)
    while (FAvAudio->Playing()) {
      PumpMainThread();
      QThread::msleep(1);
    }
  return true;
}

bool TAudioSourceItem::Close() { return FAvAudio->Close(); }

// Minutes are not carried into hours: 3725 seconds give 62:05.
QString TAudioSourceItem::DurationAsString() const {
  const int64_t s = FAvDuration / 1000000;
  return QString::asprintf("%.1d:%.2d", static_cast<int>(s / 60), static_cast<int>(s % 60));
}

// With tags the lines come from AudioTag, otherwise duration and bit rate come from the loaded
// file.
QString TAudioSourceItem::HTMLHint() const {
  const QString title = QString("<IND x=\"4\"><IMG src=\"idx:0\" align=\"middle\"><B>  %1</B>").arg(FFriendlyName);
  QString body;
  auto line = [&body](const char* format, const QString& value) {
    // An empty value leaves out its line. The text is localised before the value is put in, so the
    // lookup sees the fixed text with its %s.
    if (!value.isEmpty()) body += LocaliseText(format).replace(QLatin1String("%s"), value);
  };
  if (FHasTag) {
    line("<b>Artist</b><IND x=\"120\">: %s<br>", AudioTag.Artist);
    line("<b>Title</b><IND x=\"120\">: %s<br>", AudioTag.Title);
    line("<b>Album</b><IND x=\"120\">: %s<br>", AudioTag.Album);
    line("<b>Year</b><IND x=\"120\">: %s<br>", AudioTag.Year);
    line("<b>Duration</b><IND x=\"120\">: %s<br>", AudioTag.DurationStr);
    line("<b>Bitrate</b><IND x=\"120\">: %s<br>", AudioTag.BitRateStr);
    line("<b>Settings</b><IND x=\"120\">: %s<br>", AudioTag.Settings);
  } else {
    const int64_t s = FAvDuration / 1000000;
    line("<b>Duration</b><IND x=\"120\">: %s<br>",
         QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                           static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60)));
    line("<b>Bitrate</b><IND x=\"120\">: %s<br>", QString::asprintf("%d Kb/s", Fbitrate / 1000));
  }
  return ReplaceBracedNames(
      LocaliseText("{hint_title,hint_body}{hint_title}<hr><br><FONT color=\"#0000FF\"></FONT>{hint_body}"),
      {title, body});
}
