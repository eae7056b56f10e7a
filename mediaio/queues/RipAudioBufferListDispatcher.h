#pragma once
// Routes decoded-audio packets to the queue of their output stream and tells the
// reader whether to read more.

#include <memory>
#include <vector>

#include "mediaio/queues/RipAudioBufferList.h"

class TRipAudioBufferListDispatcher {
 public:
  // Pushes the packet into the queue of the input stream's output stream (made when
  // missing, with that stream's options); false without an output stream, else the
  // result of Push.
  bool Dispatch(const AVPacket* Pkt, TAV_Input_Stream* InputStream);
  // A new queue for that output index with the dispatcher's MinSize.
  TRipAudioBufferList* AddAudioBuffer(int32_t StreamIndex);
  // The first queue of that output index; null when none.
  TRipAudioBufferList* FindByOutputStreamIndex(int32_t StreamIndex) const;
  // At the end of the input: every queue's chain gives what it holds.
  void Flush();

  int Count() const { return static_cast<int>(FLists.size()); }
  TRipAudioBufferList* AudioBuffer(int Index) const;
  TRipAudioBufferList* FirstBuffer() const { return AudioBuffer(0); }
  TRipAudioBufferList* LastBuffer() const { return AudioBuffer(Count() - 1); }

  int32_t MinSize() const { return FMinSize; }
  // Also every queue's.
  void SetMinSize(int32_t value);
  // False with MinSize 0; otherwise true without a queue or when one is starving.
  bool Starving() const;

 private:
  std::vector<std::unique_ptr<TRipAudioBufferList>> FLists;
  int32_t FMinSize = 0;
};
