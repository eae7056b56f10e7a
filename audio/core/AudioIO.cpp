/*
 * Stores, links and consumes blocks of samples. Data comes in through Submit_buffer from raw
 * memory or through Submit from another pin; an owning pin copies it behind what it holds, a
 * referencing pin just points at it, and either way the pin is then offered to PostData.
 * SetConsumedSamples drops what a reader has used. ReallocBuffer lays out owned storage by format
 * and channel count, so a change of either goes back through it, and channel pointers fetched
 * earlier may no longer hold.
 */
#include "audio/core/AudioIO.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/core/Speakers.h"
#include "platform/base/QelError.h"

namespace {

// Copies n samples of size bytes between two channels with their own strides.
void CopySamples(uint8_t* dest, int32_t destStride, const uint8_t* src, int32_t srcStride, int32_t n, int size) {
  if (n <= 0) return;
  if (destStride == size && srcStride == size) {
    std::memmove(dest, src, std::size_t(n) * size);
    return;
  }
  for (int32_t i = 0; i < n; ++i)
    std::memcpy(dest + std::ptrdiff_t(i) * destStride, src + std::ptrdiff_t(i) * srcStride, size);
}

void ZeroSamples(uint8_t* dest, int32_t stride, int32_t n, int size) {
  if (n <= 0) return;
  if (stride == size) {
    std::memset(dest, 0, std::size_t(n) * size);
    return;
  }
  for (int32_t i = 0; i < n; ++i) std::memset(dest + std::ptrdiff_t(i) * stride, 0, size);
}

// Callers add in 64 bits, so a sum past INT32_MAX is caught here instead of wrapping: 2000000000
// held plus 200000000 new throws.
int32_t CheckedCount(int64_t n) {
  if (n < 0 || n > INT32_MAX) throw std::bad_alloc();
  return int32_t(n);
}

}  // namespace

void TAudioIO::Assign(const TAudioIO& source) {
  if (&source == this) return;
  AssignChannelMap(source);
  name = source.name;
  // Written directly, since set_format would release an owning pin's storage and end its ownership
  // on a change, and the rebuild below would be skipped.
  FFormat = source.FFormat;
  sample_rate = source.sample_rate;
  relation = source.relation;
  FBufferSize = source.FBufferSize;
  FSampleCount = source.FSampleCount;
  // Storage that no longer matches the copied size would be overrun by the next append.
  if (FOwnBuffer) KeepOwnStorage();
}

void TAudioIO::AssignChannelMap(const TAudioIO& source) {
  if (&source == this) return;
  FChannels.clear();
  for (const auto& from : source.FChannels) {
    auto& to = *FChannels.emplace_back(std::make_unique<TAudioChannelBase>());
    from->AssignTo(to);
  }
  Notify();
}

void TAudioIO::set_format(AUDIO_DATA_FORMAT f) {
  // Released while FFormat still names the old layout. The pin ends up with size 0, no samples and
  // no ownership, so size and ownership must be set again after a change.
  if (FOwnBuffer && f != FFormat) ReallocBuffer(0);
  FFormat = f;
}

void TAudioIO::set_buffer_size(int32_t n) {
  if (FOwnBuffer && n != FBufferSize)
    ReallocBuffer(n);
  else
    FBufferSize = n;
}

void TAudioIO::set_own_buffer(bool v) {
  if (v == FOwnBuffer) return;
  ReallocBuffer(v ? FBufferSize : 0);
  // Needed for size 0, where ReallocBuffer leaves the pin not owning; Reserve can then still grow
  // it.
  FOwnBuffer = v;
}

uint32_t TAudioIO::mask() const {
  uint32_t m = 0;
  for (const auto& c : FChannels) m |= SpeakerInfo(c->fdefinition).mask;
  return m;
}

void TAudioIO::set_mask(uint32_t m) {
  FChannels.clear();
  for (int speaker = 0; speaker < kSpeakerCount; ++speaker) {
    const TSpeakerInfo& info = SpeakerInfo(speaker);
    if (!(m & (1u << speaker)) || info.mask == 0) continue;
    auto& c = *FChannels.emplace_back(std::make_unique<TAudioChannelBase>());
    c.fdefinition = uint8_t(speaker);
    c.name = QString::fromLatin1(info.name);
  }
  Notify();
}

int TAudioIO::front_channel_count() const {
  return int(std::count_if(FChannels.begin(), FChannels.end(), [](auto& c) { return SpeakerIsFront(c->fdefinition); }));
}
int TAudioIO::side_channel_count() const {
  return int(std::count_if(FChannels.begin(), FChannels.end(), [](auto& c) { return SpeakerIsSide(c->fdefinition); }));
}
int TAudioIO::back_channel_count() const {
  return int(std::count_if(FChannels.begin(), FChannels.end(), [](auto& c) { return SpeakerIsBack(c->fdefinition); }));
}
int TAudioIO::lfe_channel_count() const {
  return int(std::count_if(FChannels.begin(), FChannels.end(), [](auto& c) { return SpeakerIsLfe(c->fdefinition); }));
}

TAudioChannelBase& TAudioIO::AddChannel(int speaker) {
  auto& c = *FChannels.emplace_back(std::make_unique<TAudioChannelBase>());
  c.fdefinition = uint8_t(speaker);
  c.name = QString::fromLatin1(SpeakerInfo(speaker).name);
  Notify();
  return c;
}

void TAudioIO::DeleteChannel(int index) {
  (void)FChannels.at(index);  // out of range throws
  FChannels.erase(FChannels.begin() + index);
  Notify();
}

void TAudioIO::ClearChannels() {
  FChannels.clear();
  Notify();
}

TAudioChannelBase* TAudioIO::FindChannel(int speaker) const {
  for (const auto& c : FChannels)
    if (c->fdefinition == speaker) return c.get();
  return nullptr;
}

// Runs after a change of the channel list. An owning pin needs storage for the new count, a
// referencing interleaved pin needs new offsets and strides; planar channels that refer elsewhere
// hold their own pointers and stay as they are.
void TAudioIO::Notify() {
  if (FOwnBuffer)
    KeepOwnStorage();
  else if (!planar())
    AssignPositions();
}

void TAudioIO::KeepOwnStorage() {
  // An owning pin stays owning, even with room for no samples yet.
  ReallocBuffer(FBufferSize);
  FOwnBuffer = true;
}

void TAudioIO::AssignPositions() {
  const int size = sample_size();
  const int count = channel_count();
  // Channel k starts k samples into the frame and steps a whole frame: 16-bit stereo gives starts
  // 0 and 2 and a stride of 4 bytes.
  for (int k = 0; k < count; ++k) {
    FChannels[k]->sample_buffer = FFrames ? FFrames + std::ptrdiff_t(k) * size : nullptr;
    FChannels[k]->sample_offset = size * count;
  }
}

void TAudioIO::MCI_Reorder() {
  Sort([](const TAudioChannelBase& a, const TAudioChannelBase& b) { return int(a.fdefinition) - int(b.fdefinition); });
}

void TAudioIO::AC3_Reorder() {
  Sort([](const TAudioChannelBase& a, const TAudioChannelBase& b) {
    return int(SpeakerInfo(a.fdefinition).ac3_key) - int(SpeakerInfo(b.fdefinition).ac3_key);
  });
}

void TAudioIO::OGG_Reorder() {
  Sort([](const TAudioChannelBase& a, const TAudioChannelBase& b) {
    return int(SpeakerInfo(a.fdefinition).ogg_key) - int(SpeakerInfo(b.fdefinition).ogg_key);
  });
}

void TAudioIO::Sort(const TAudioIoSortCompare& compare) {
  if (FChannels.size() < 2) return;
  std::sort(FChannels.begin(), FChannels.end(), [&](const auto& a, const auto& b) { return compare(*a, *b) < 0; });
  // Planar channels take their sample pointers along when the list is sorted; interleaved ones
  // read by list place and need new offsets.
  if (!planar()) AssignPositions();
}

// Relabels channels without moving any: with 6 entries for 2 channels only the first 2 are used,
// and channels past a short order keep their speaker.
void TAudioIO::Apply_Order(const std::vector<uint8_t>& order) {
  const std::size_t n = std::min(order.size(), FChannels.size());
  for (std::size_t k = 0; k < n; ++k) {
    FChannels[k]->fdefinition = order[k];
    FChannels[k]->name = QString::fromLatin1(SpeakerInfo(order[k]).name);
  }
  if (!planar()) AssignPositions();
}

void TAudioIO::ReallocBuffer(int32_t n) {
  if (n < 0) throw std::bad_alloc();
  const std::size_t size = std::size_t(sample_size());
  if (planar()) {
    FInterleaved.Release();
    FFrames = nullptr;
    for (auto& c : FChannels) {
      c->FStorage.Resize(std::size_t(n) * size);
      c->sample_buffer = c->FStorage.data();
      c->sample_offset = int32_t(size);
    }
  } else {
    for (auto& c : FChannels) c->FStorage.Release();
    FInterleaved.Resize(std::size_t(n) * size * FChannels.size());
    FFrames = FInterleaved.data();
    AssignPositions();
  }
  FSilence.Release();
  FBufferSize = n;
  // Ownership follows the size; KeepOwnStorage and set_own_buffer restore it where a pin must own
  // room for zero samples.
  FOwnBuffer = n > 0;
  FSampleCount = std::min(FSampleCount, n);
}

void TAudioIO::UseExternalBuffer(uint8_t* data, int32_t n) {
  // Must come first: it rewrites the channel pointers that are set below.
  if (FOwnBuffer) ReallocBuffer(0);
  const int size = sample_size();
  if (planar()) {
    for (std::size_t k = 0; k < FChannels.size(); ++k) {
      FChannels[k]->sample_buffer = data + std::ptrdiff_t(k) * n * size;
      FChannels[k]->sample_offset = size;
    }
  } else {
    FFrames = data;
    AssignPositions();
  }
  FOwnBuffer = false;
  FSampleCount = n;
}

void TAudioIO::Reserve(int64_t n) {
  const int32_t needed = CheckedCount(n);
  // Grows to exactly the count asked for and never shrinks; a referencing pin is left alone.
  if (FOwnBuffer && FBufferSize < needed) ReallocBuffer(needed);
}

int32_t TAudioIO::Submit_buffer(TAudioSender Sender, const void* data, int32_t n) {
  if (n < 0) throw EQelError("negative sample count submitted to an audio pin");
  auto* bytes = static_cast<uint8_t*>(const_cast<void*>(data));
  if (FOwnBuffer) {
    // May move the storage, so the write addresses are worked out afterwards.
    Reserve(int64_t(FSampleCount) + n);
    const int size = sample_size();
    if (planar()) {
      for (std::size_t k = 0; k < FChannels.size(); ++k)
        CopySamples(FChannels[k]->sample_buffer + std::ptrdiff_t(FSampleCount) * size, size,
                    bytes + std::ptrdiff_t(k) * n * size, size, n, size);
    } else if (n > 0) {
      std::memcpy(FFrames + std::ptrdiff_t(FSampleCount) * one_sample_bytesize(), bytes,
                  std::size_t(n) * one_sample_bytesize());
    }
    FSampleCount += n;
  } else {
    // Replaces the block referred to before rather than adding to it, and keeps the caller's
    // pointer, so the memory must outlast its use.
    UseExternalBuffer(bytes, n);
  }
  // Called directly, not through Post, so that an empty block reaches the listener too.
  if (PostData) PostData(Sender, *this);
  return n;
}

void TAudioIO::ReferenceSilence(TAudioChannelBase& channel, int32_t n) {
  const std::size_t bytes = std::size_t(n) * sample_size();
  // All unmatched channels share this block. Resize may move it, but one Submit passes the same n
  // throughout, so pointers given out earlier in that call stay valid.
  if (FSilence.size() < bytes) FSilence.Resize(bytes);
  channel.sample_buffer = FSilence.data();
  channel.sample_offset = sample_size();
}

void TAudioIO::Submit(TAudioSender Sender, TAudioIO& src) {
  const int32_t n = src.FSampleCount;
  const int size = src.sample_size();
  if (FOwnBuffer) {
    if (size != sample_size()) throw EQelError("audio pins of different sample sizes linked");
    // Room is rounded up to a multiple of 8 samples, 1001 giving 1008, while the count below grows
    // by n alone.
    Reserve(int64_t((n + 7) / 8) * 8 + FSampleCount);
    for (auto& c : FChannels) {
      uint8_t* dest = c->sample_buffer + std::ptrdiff_t(FSampleCount) * c->sample_offset;
      // A speaker the source lacks gets silence, not what the buffer held before.
      if (const TAudioChannelBase* from = src.FindChannel(c->fdefinition))
        CopySamples(dest, c->sample_offset, from->sample_buffer, from->sample_offset, n, size);
      else
        ZeroSamples(dest, c->sample_offset, n, size);
    }
    FSampleCount += n;
  } else {
    FSampleCount = n;
    FFrames = src.FFrames;
    for (auto& c : FChannels) {
      if (const TAudioChannelBase* from = src.FindChannel(c->fdefinition)) {
        c->sample_buffer = from->sample_buffer;
        c->sample_offset = from->sample_offset;
      } else {
        ReferenceSilence(*c, n);
      }
    }
  }
  // Emptied before posting, so a listener that refills an owning src starts at its front. A
  // referencing pin still points into that memory, so its block is good only until then.
  src.FSampleCount = 0;
  Post(Sender);
}

int32_t TAudioIO::FillSamples(int32_t n) {
  // Checked before ownership, so a request for nothing does not throw on a referencing pin.
  if (n <= 0) return FSampleCount;
  if (!FOwnBuffer) throw EQelError("zero samples appended to an audio pin that owns no storage");
  Reserve(int64_t(FSampleCount) + n);
  for (auto& c : FChannels)
    ZeroSamples(c->sample_buffer + std::ptrdiff_t(FSampleCount) * c->sample_offset, c->sample_offset, n, sample_size());
  FSampleCount += n;
  return FSampleCount;
}

bool TAudioIO::SetConsumedSamples(int32_t n) {
  if (n < 1 || n > FSampleCount) return false;
  const int32_t left = FSampleCount - n;
  if (!FOwnBuffer) {
    // Referenced samples belong to someone else: step past them instead of moving them.
    for (auto& c : FChannels) c->sample_buffer += std::ptrdiff_t(n) * c->sample_offset;
    if (FFrames) FFrames += std::ptrdiff_t(n) * one_sample_bytesize();
  } else if (planar()) {
    for (auto& c : FChannels)
      std::memmove(c->sample_buffer, c->sample_buffer + std::ptrdiff_t(n) * sample_size(),
                   std::size_t(left) * sample_size());
  } else if (left > 0) {
    // The ranges overlap when more is left than dropped, as with 1000 held and 300 taken, where
    // 700 move down; hence memmove.
    std::memmove(FFrames, FFrames + std::ptrdiff_t(n) * one_sample_bytesize(),
                 std::size_t(left) * one_sample_bytesize());
  }
  FSampleCount = left;
  return true;
}

void TAudioIO::Post(TAudioSender Sender) {
  if (PostData && FSampleCount > 0) PostData(Sender, *this);
}
