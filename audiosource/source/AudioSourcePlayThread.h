#pragma once
// The preview of an audio source: decodes the selected stream, runs it through the
// stream's chain into the sound output, and rebuilds chain and output when the
// decoded format changes.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/output/MCI_Out.h"
#include "audiosource/source/AudioSource.h"

class TAudioSourcePlayThread {
 public:
  explicit TAudioSourcePlayThread(TAudioSource& Src);
  ~TAudioSourcePlayThread();

  void Start();
  // Set under the source's lock. An immediate stop also interrupts the output, so that
  // a thread waiting for a free block ends at once.
  void SetSignal(TPlaySignal s);
  bool Finished() const { return FFinished; }
  void WaitFinished(std::chrono::milliseconds time);
  void Join();
  // Microseconds played by the current output; -1 when there is none.
  int64_t OutputPosition();

 private:
  void Execute();
  // Closes the old output and builds the chain and output for the stream's new format.
  bool Rebuild(TAudioFile_IO& stream, const TAvDecodedAudio& decoded);
  void CloseOutput(TAudioFile_IO* stream);

  TAudioSource& FSrc;
  std::atomic<TPlaySignal> FSignal{PS_PLAY};
  std::atomic<bool> FFinished{false};
  std::mutex FFinishLock;
  std::condition_variable FFinishedCv;
  std::mutex FOutputLock;  // guards FOutput against position queries
  std::unique_ptr<TMCI_Out> FOutput;
  TAudioFile_IO* FOutputStream = nullptr;
  std::thread FThread;
};
