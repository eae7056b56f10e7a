#pragma once
// One audio file of a project as the programs see it: probed (duration, bit rate,
// streams, tags), previewed, read as converted PCM in the layout a profile asks for
// ("ar=44100,sample_fmt=s16,ac=2" for audio CDs) and encoded to a new file.

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "audio/core/AudioProcessorChain.h"
#include "audiosource/source/AudioSource.h"

class TAvEncoderBase;
class TAv_input_file;
class TRipAudioBufferListDispatcher;
class TAudioSourceItem;

struct TAudioItemTag {
  QString Title, Artist;
  int64_t Duration = 0;  // microseconds
  long double Duration_Dt = 0;
  QString DurationStr;
  int32_t MaxStreamIndex = 0;
  int32_t StreamIndex = 0;
  QString Album, Year, BitRateStr;
  int32_t BitRate = 0;
  QString Settings, Genre, Comment;
};

// (Sender, progress, var Cancelled, Node)
using TMP3ConversionProgress =
    std::function<void(TAudioSourceItem& Sender, long double progress, bool& Cancelled, void* Node)>;
using TItemNotifyEvent = std::function<void(TAudioSource& Sender)>;

class TAudioSourceItem {
 public:
  TAudioSourceItem();
  ~TAudioSourceItem();
  TAudioSourceItem(const TAudioSourceItem&) = delete;
  TAudioSourceItem& operator=(const TAudioSourceItem&) = delete;

  bool Load(const QString& aAudioFileName, bool aLoadTags);
  // Why the last Load returned false ("the file is empty", FFmpeg's reason...).
  const QString& LoadError() const { return FLoadError; }
  bool PrepareRead();
  // Up to Size bytes of converted, interleaved samples; 0 at the end. Size is a whole
  // number of output sample frames.
  int Read(uint8_t* Buffer, int Size);
  // The playing time decoded since the file was loaded, in microseconds.
  int64_t DecodedDuration() const { return static_cast<int64_t>(FDecodedSeconds * 1e6); }
  // Once Read returned 0: what went wrong on the way (decoding errors, a read error, an
  // end well before the duration the file gives); empty when nothing did.
  QString ReadProblem() const;
  int ReadFrame(TAudioFile_IO*& Stream, uint8_t* Data_buff, int data_size);
  int64_t Seek(int64_t AtPos);
  // True when a preview was started.
  bool Play(bool WaitUntilFinished);
  bool Stop(bool WaitUntilFinished);
  // aStreamIndex is not used: the item's StreamIndex is.
  bool Encode(const QString& aOutputFileName, const QString& aProfile, int aStreamIndex, void* aNode);
  bool CancelEncoding();
  bool Close();
  bool DoFilterUpdateRequest();
  QString HTMLHint() const;
  // The chain recipe of the option list for a decoded stream.
  void DoProcessorChainRequest(TAudioProcessorChain& Apc, TAudioFile_IO& Src_Stream);

  const QString& FileName() const { return FFileName; }
  void SetFileName(const QString& v) { FFileName = v; }
  const QString& FriendlyName() const { return FFriendlyName; }
  QString DurationAsString() const;
  int64_t Duration() const { return FAvDuration; }
  double Dt_Duration() const { return FDt_Duration; }
  TAudioSource& AvAudio() { return *FAvAudio; }
  int64_t FileSize() const { return FFileSize; }
  void SetFileSize(int64_t v) { FFileSize = v; }
  bool ContainsAudio() const { return FContainsAudio; }
  bool HasTag() const { return FHasTag; }
  int32_t BitRate() const { return Fbitrate; }
  int32_t SampleRate() const { return FSampleRate; }
  void* Node() const { return FNode; }
  int64_t PlayBackPosition() const { return FAvAudio->Playback_position(); }
  void SetPlayBackPosition(int64_t v) { FAvAudio->SetPlayback_position(v); }
  int64_t StartTimeInPlaylist = 0, EndTimeInPlaylist = 0;
  int32_t LinearGain() const { return FLinearGain; }
  void SetLinearGain(int32_t v) { FLinearGain = v > 36 ? 36 : v; }
  uint32_t Color = 0xFFFFFF;  // RGB, white
  int32_t StreamIndex() const;
  void SetStreamIndex(int32_t v);
  bool Initialized() const { return FInitialized; }
  bool UseResampleFilter = false, UseMatrixMixerFilter = false, UseAudioCompressorFilter = false,
       UseAudioformatConverterFilter = false;
  bool Playing();
  QString OutputProfile() const { return FOutputOptions.join(u','); }
  void SetOutputProfile(const QString& v);
  int64_t Mci_Playback_Position() { return FAvAudio->Mci_Playback_Position(); }
  TAudioProcessorChain& Chain() { return *APC; }

  TAudioItemTag AudioTag;
  void* Data = nullptr;
  TItemNotifyEvent OnPlaybackStart, OnPlaybackEnd, OnPlaybackProgress;
  TMP3ConversionProgress OnMP3ConversionProgress;

 private:
  bool ReadTags();
  QString Option(const QString& name) const;
  void SetOptionDefault(const QString& name, const QString& value);
  void InitChainForStream(TAudioFile_IO& stream);
  bool FeedChain();
  // Flushes the chain and drops what its flush gives past the input's length at the
  // output rate (a resampler's ringing beyond the last input sample).
  void FlushChainToLength();
  bool EncoderAudio(int stream_index, uint8_t* buffer, int audio_size);

  QString FFileName, FFriendlyName;
  bool FContainsAudio = false, FHasTag = false;
  int32_t Fbitrate = 0;
  int32_t FSampleRate = 0;
  int64_t FAvDuration = 0;
  void* FNode = nullptr;
  double FDt_Duration = 0;
  std::atomic<bool> FStopRequest{false};
  bool FFilterUpdateRequested = false;
  bool FPlaying = false;
  std::unique_ptr<TAudioSource> FAvAudio;
  std::unique_ptr<TAudioProcessorChain> APC;
  TAudioFile_IO* FPlayStream = nullptr;
  bool FInitialized = false;
  bool FEndReached = false;
  // Sample frames of the current chain: fed at the source's rate, and handed out.
  int64_t FSegmentIn = 0, FSegmentOut = 0;
  double FDecodedSeconds = 0;
  QString FLoadError;
  // Converted bytes of a chain that a format change replaced, handed out first.
  std::vector<uint8_t> FCarry;
  int32_t FLinearGain = 0;
  int64_t FFileSize = 0;
  int32_t FStreamIndex = -1;
  QStringList FOutputOptions;
  std::unique_ptr<TRipAudioBufferListDispatcher> FAudioBuffers;
  std::unique_ptr<TAv_input_file> InFile;
  std::unique_ptr<TAvEncoderBase> FEnc;
  std::atomic<TAvEncoderBase*> FRunningEncoder{nullptr};
};
