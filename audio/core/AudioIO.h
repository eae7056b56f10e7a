#pragma once
// A pin: a block of samples with its format, rate and speaker-named channels. It either
// owns its sample storage (appends copy into it) or refers to samples that live
// elsewhere (valid only until that memory changes).

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "audio/core/AlignedBuffer.h"
#include "audio/core/AudioChannel.h"
#include "audio/core/AudioFormats.h"

class TAudioIO;

// Who pushes a block; passed through the chain untouched.
using TAudioSender = const void*;
using TPostAudioDataEvent = std::function<void(TAudioSender Sender, TAudioIO& Src)>;
// Negative, zero or positive, as for a sort.
using TAudioIoSortCompare = std::function<int(const TAudioChannelBase& a, const TAudioChannelBase& b)>;

class TAudioIO {
 public:
  TAudioIO() = default;
  TAudioIO(const TAudioIO&) = delete;
  TAudioIO& operator=(const TAudioIO&) = delete;
  virtual ~TAudioIO() = default;

  // The description of source: channel list (name and speaker), name, format, rate,
  // relation and the two counts. An owning pin keeps storage of buffer_size samples.
  virtual void Assign(const TAudioIO& source);
  // Replaces the channel list by a copy of the source's (name and speaker only).
  void AssignChannelMap(const TAudioIO& source);

  QString name;
  int32_t sample_rate = 0;
  CHANNEL_RELATION relation = CHR_NONE;
  TPostAudioDataEvent PostData;

  AUDIO_DATA_FORMAT format() const { return FFormat; }
  // An owning pin drops its storage first when the format changes.
  void set_format(AUDIO_DATA_FORMAT f);
  int32_t buffer_size() const { return FBufferSize; }
  void set_buffer_size(int32_t n);
  bool own_buffer() const { return FOwnBuffer; }
  void set_own_buffer(bool v);
  int32_t sample_count() const { return FSampleCount; }
  // Filters set the count of what they wrote or took; never above buffer_size on an
  // owning pin.
  void set_sample_count(int32_t n) { FSampleCount = n; }
  // The frame buffer of an interleaved pin (owned or referenced); null for planar pins.
  uint8_t* interleaved_audio_data() const { return FFrames; }

  // OR of the channels' mask bits; setting it rebuilds the channel list in ascending
  // bit order (reserved bits add nothing).
  uint32_t mask() const;
  void set_mask(uint32_t m);
  int front_channel_count() const;
  int side_channel_count() const;
  int back_channel_count() const;
  int lfe_channel_count() const;
  int sample_size() const { return AudioSampleSize(FFormat); }
  bool planar() const { return AudioFormatIsPlanar(FFormat); }
  int one_sample_bytesize() const { return sample_size() * channel_count(); }
  int64_t sample_bytesize() const { return int64_t(one_sample_bytesize()) * FSampleCount; }
  int64_t buffer_bytesize() const { return int64_t(one_sample_bytesize()) * FBufferSize; }

  // The channel list.
  int channel_count() const { return int(FChannels.size()); }
  TAudioChannelBase& channel(int index) const { return *FChannels.at(index); }
  TAudioChannelBase& AddChannel(int speaker);
  void DeleteChannel(int index);
  void ClearChannels();
  // The first channel with that speaker, or null.
  TAudioChannelBase* FindChannel(int speaker) const;
  bool HasSpeaker(int speaker) const { return FindChannel(speaker) != nullptr; }

  // Reorder the channel list; the samples do not move. Interleaved channels take the
  // frame positions of their new list places.
  void MCI_Reorder();  // by speaker index (waveOut order)
  void AC3_Reorder();
  void OGG_Reorder();
  void DTS_Reorder() {}
  void Sort(const TAudioIoSortCompare& compare);
  // One speaker per channel in list order; interleaved positions as after Sort.
  void Apply_Order(const std::vector<uint8_t>& order);

  // The only place that allocates: storage for n samples per channel, contents kept.
  virtual void ReallocBuffer(int32_t n);
  // Refers to n samples at data (planar: the channels' blocks one after another).
  virtual void UseExternalBuffer(uint8_t* data, int32_t n);

  // Owning pin: appends n samples (planar: one block per channel, one after another);
  // otherwise refers to them. Posts even when n is 0. Returns n.
  int32_t Submit_buffer(TAudioSender Sender, const void* data, int32_t n);
  // Takes every sample of src (src is left with none), then posts.
  void Submit(TAudioSender Sender, TAudioIO& src);
  // Appends n zero samples to an owning pin; returns the new sample_count.
  int32_t FillSamples(int32_t n);
  // Drops the first n samples; false, with nothing changed, unless 1 <= n <= sample_count.
  bool SetConsumedSamples(int32_t n);
  // Calls PostData when it is set and the pin holds samples.
  void Post(TAudioSender Sender);

  // Grows an owning pin to hold at least n samples.
  void Reserve(int64_t n);

 private:
  void Notify();
  void KeepOwnStorage();
  void AssignPositions();
  void ReferenceSilence(TAudioChannelBase& channel, int32_t n);

  AUDIO_DATA_FORMAT FFormat = AD_RAWDATA;
  int32_t FBufferSize = 0;
  int32_t FSampleCount = 0;
  bool FOwnBuffer = false;
  std::vector<std::unique_ptr<TAudioChannelBase>> FChannels;
  TAlignedBuffer FInterleaved;  // owned frames of an interleaved pin
  uint8_t* FFrames = nullptr;
  TAlignedBuffer FSilence;  // what unmatched channels of a referencing pin read
};
