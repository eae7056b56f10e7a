/*
 * Plays a source on a worker thread: Execute reads a frame under the source's lock, lets Rebuild
 * set up chain and output when the format differs, and submits the samples to the chain, whose
 * last pin writes them to the output. Handlers are run through the source's main-thread queue.
 * FOutput is shared with callers that ask for the position or interrupt it, so it is replaced
 * under FOutputLock. Start comes first; the destructor joins the thread.
 */
#include "audiosource/source/AudioSourcePlayThread.h"

#include "audio/core/AudioFilterFactory.h"
#include "audio/output/MCI_Out.h"
#include "audiosource/source/MainThreadCall.h"

namespace {
constexpr int kFrameBufferBytes = 6144000;
constexpr int kBlockFrames = 4096;
constexpr int kBlocks = 8;
constexpr uint32_t kSpeakerRequest = 0x1377;
}  // namespace

// The signal is stored before the interrupt, so a worker woken from its wait finds it at the next
// loop test.
void TAudioSourcePlayThread::SetSignal(TPlaySignal s) {
  FSignal = s;
  if (s != PS_IMMEDIAT_STOP) return;
  std::lock_guard lock(FOutputLock);
  if (FOutput) FOutput->Interrupt();
}

TAudioSourcePlayThread::TAudioSourcePlayThread(TAudioSource& Src) : FSrc(Src) {}

TAudioSourcePlayThread::~TAudioSourcePlayThread() { Join(); }

void TAudioSourcePlayThread::Start() {
  FThread = std::thread([this] { Execute(); });
}

void TAudioSourcePlayThread::WaitFinished(std::chrono::milliseconds time) {
  std::unique_lock lock(FFinishLock);
  FFinishedCv.wait_for(lock, time, [this] { return FFinished.load(); });
}

void TAudioSourcePlayThread::Join() {
  if (FThread.joinable()) FThread.join();
}

int64_t TAudioSourcePlayThread::OutputPosition() {
  std::lock_guard lock(FOutputLock);
  return FOutput ? FOutput->AvPlaybackPosition() : -1;
}

void TAudioSourcePlayThread::CloseOutput(TAudioFile_IO* stream) {
  std::unique_ptr<TMCI_Out> old;
  // The chain's tail has to enter the old output before SendLast closes the sequence.
  if (stream && FOutput && stream->Apc().Count() > 0) stream->Apc().Flush(FOutput.get());
  if (FOutput) FOutput->SendLast();
  {
    std::lock_guard lock(FOutputLock);
    old = std::move(FOutput);
  }
  // Destroyed outside the lock, so position queries need not wait while the last blocks play.
  old.reset();  // waits until its blocks have played
}

bool TAudioSourcePlayThread::Rebuild(TAudioFile_IO& stream, const TAvDecodedAudio& decoded) {
  // Closes with the stream that fed the old output, before Build and Clear: it may be this same
  // stream, and clearing its chain first would lose the tail.
  CloseOutput(FOutputStream);
  FOutputStream = nullptr;
  // The handler builds its chain for the samples now decoded.
  stream.Build(decoded);
  FSrc.FMainThread.Run([&] {
    stream.Apc().Clear();
    if (FSrc.OnProcessorChainRequest)
      FSrc.OnProcessorChainRequest(FSrc, stream.Apc(), stream);
    else
      stream.Apc().Add().set_filter_name("TInterleavedAudioReorder");
  });
  TAudioProcessorChain& apc = stream.Apc();
  if (stream.Channels().channel_count() == 0 || apc.Count() == 0) return false;
  TAudioIO& in = *apc.in_pin();
  in.AssignChannelMap(stream.Channels());
  in.set_format(stream.Channels().format());
  in.sample_rate = stream.Channels().sample_rate;
  in.set_own_buffer(false);
  if (!apc.Init()) return false;
  TAudioIO& out = *apc.out_pin();
  out.MCI_Reorder();
  auto output = FSrc.OutputFactory();
  const bool isFloat = out.format() == AD_PCM32F || out.format() == AD_PCM64F;
  if (!output->open(out.sample_rate, out.channel_count(), out.sample_size() * 8, kBlockFrames, kBlocks, kSpeakerRequest,
                    isFloat))
    return false;
  // The sender is the output pointer that Submit and Flush are given. Setting the count to zero
  // empties the pin, so the samples are not written twice.
  out.PostData = [](TAudioSender Sender, TAudioIO& Src) {
    auto* o = static_cast<TMCI_Out*>(const_cast<void*>(Sender));
    o->rawwrite(Src.interleaved_audio_data(), static_cast<int>(Src.sample_bytesize()));
    Src.set_sample_count(0);
  };
  {
    std::lock_guard lock(FOutputLock);
    FOutput = std::move(output);
  }
  FOutputStream = &stream;
  return true;
}

void TAudioSourcePlayThread::Execute() {
  if (FSrc.Read_Initialized()) {
    std::vector<uint8_t> buffer(kFrameBufferBytes);
    while (FSignal == PS_PLAY) {
      TAudioFile_IO* stream = nullptr;
      int bytes = 0;
      {
        std::lock_guard lock(FSrc.FPlayCritS);
        bytes = FSrc.ReadFrame(stream, buffer.data(), kFrameBufferBytes);
      }
      if (bytes <= 0 || !stream) break;
      if (!stream->SelectForPlay()) continue;
      const TAvDecodedAudio& decoded = stream->LastDecoded();
      // The first frame finds no output and therefore builds one as well.
      if ((!FOutput || !stream->Match(decoded)) && !Rebuild(*stream, decoded)) break;
      FSrc.FMainThread.Run([this] {
        if (FSrc.OnPlaybackProgress) FSrc.OnPlaybackProgress(FSrc);
      });
      const int frameBytes = stream->Channels().one_sample_bytesize();
      if (frameBytes <= 0) continue;
      // The count is in sample frames: 4096 bytes of 16-bit stereo are 1024. The source's lock is
      // free here, since this call can wait for a free block.
      stream->Apc().Submit(FOutput.get(), buffer.data(), bytes / frameBytes);
    }
    {
      std::lock_guard lock(FSrc.FPlayCritS);
      if (FOutput) {
        if (FSignal == PS_IMMEDIAT_STOP) {
          FOutput->flush();
        } else {
          if (FOutputStream) FOutputStream->Apc().Flush(FOutput.get());
          FOutput->SendLast();
        }
      }
    }
    std::unique_ptr<TMCI_Out> last;
    {
      std::lock_guard lock(FOutputLock);
      last = std::move(FOutput);
    }
    last.reset();
  }
  {
    // Set under the lock, so a waiter cannot miss the notification between its test and its sleep.
    std::lock_guard lock(FFinishLock);
    FFinished = true;
  }
  FFinishedCv.notify_all();
}
