/*
 * Keeps one decoded-audio queue per output stream and passes each packet to the queue whose index
 * matches its input stream's output. Queues are made on the first packet for an output and owned
 * here; the minimum size is shared by them all and decides when the dispatcher reports starving.
 */
#include "mediaio/queues/RipAudioBufferListDispatcher.h"

#include <algorithm>

#include "mediaio/input/AvInputStream.h"
#include "media/model/OutputStreamDescriptor.h"

bool TRipAudioBufferListDispatcher::Dispatch(const AVPacket* Pkt, TAV_Input_Stream* InputStream) {
  const TBase_OutputStream* output = InputStream ? InputStream->output_V3stream() : nullptr;
  if (!output) return false;
  TRipAudioBufferList* list = FindByOutputStreamIndex(output->Index());
  if (!list) {
    list = AddAudioBuffer(output->Index());
    // Set before Push, which builds the chain from them; later packets reuse the queue without
    // reading the options again.
    list->SetOptions(output->options());
  }
  return list->Push(Pkt, InputStream);
}

TRipAudioBufferList* TRipAudioBufferListDispatcher::AddAudioBuffer(int32_t StreamIndex) {
  auto list = std::make_unique<TRipAudioBufferList>();
  list->SetOutputStreamIndex(StreamIndex);
  list->SetMinSize(FMinSize);
  FLists.push_back(std::move(list));
  // The pointer survives later additions, since the vector moves only the owning pointers.
  return FLists.back().get();
}

TRipAudioBufferList* TRipAudioBufferListDispatcher::FindByOutputStreamIndex(int32_t StreamIndex) const {
  auto it = std::find_if(FLists.begin(), FLists.end(),
                         [StreamIndex](const auto& list) { return list->OutputStreamIndex() == StreamIndex; });
  return it == FLists.end() ? nullptr : it->get();
}

void TRipAudioBufferListDispatcher::Flush() {
  for (const auto& list : FLists) list->Flush();
}

TRipAudioBufferList* TRipAudioBufferListDispatcher::AudioBuffer(int Index) const {
  // The range check also serves LastBuffer, which asks for index -1 when there are no queues.
  return Index >= 0 && Index < Count() ? FLists[static_cast<size_t>(Index)].get() : nullptr;
}

void TRipAudioBufferListDispatcher::SetMinSize(int32_t value) {
  FMinSize = value;
  for (const auto& list : FLists) list->SetMinSize(value);
}

bool TRipAudioBufferListDispatcher::Starving() const {
  // Without this, an empty dispatcher would starve even with a minimum of 0.
  if (FMinSize == 0) return false;
  return FLists.empty() || std::any_of(FLists.begin(), FLists.end(), [](const auto& list) { return list->Starving(); });
}
