#pragma once
// One media file read for its audio: its audio streams listed, the decoders of the
// streams chosen for reading, frames decoded with a playback position in microseconds,
// seeking, and a preview of the chosen stream through the sound output in a thread of
// its own.

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "audiosource/source/AudioFileIO.h"
#include "audiosource/source/MainThreadCall.h"
#include "foundation/streams/FileCluster.h"
#include "media/ff/AvOwners.h"
#include "mediaio/input/AvDecodedAudio.h"

class TAv_input_file;
class TAudioSource;
class TAudioSourcePlayThread;
class TMCI_Out;
class QTimer;

using TAudioNotifyEvent = std::function<void(TAudioSource& Sender)>;
// (Sender, Apc, Src_Stream)
using TAudioProcessorChainRequestEvent =
    std::function<void(TAudioSource& Sender, TAudioProcessorChain& Apc, TAudioFile_IO& Src_Stream)>;
// Opens the sound output of a preview; tests give one over a device of their own.
using TAudioOutputFactory = std::function<std::unique_ptr<TMCI_Out>()>;

enum TPlaySignal : uint8_t { PS_PLAY, PS_STOP, PS_IMMEDIAT_STOP };

class TAudioSource {
 public:
  TAudioSource();
  ~TAudioSource();
  TAudioSource(const TAudioSource&) = delete;
  TAudioSource& operator=(const TAudioSource&) = delete;

  // The first file of the cluster; empty when none.
  QString FileName() const;
  // Closes, then names the files of Text split at "|", each trimmed and without one
  // pair of surrounding double quotes; empty parts are skipped.
  void SetFileName(const QString& Text);
  TFileCluster& FileCluster() { return FFileCluster; }

  bool find_file_format();
  bool Open();
  // The playing time in microseconds of an open input file: the container's, else that
  // of its first audio stream that gives one, else 0.
  static int64_t PlayingTimeOf(const TAv_input_file& input);
  // False when it was not open.
  bool Close();
  bool Open_Decoders();
  bool Close_Decoders();
  // Selects the audio stream of that number (stream 0 when out of range) and opens its
  // decoder; True at once when decoders are open.
  bool InitRead(int audiostream_index);
  bool InitRead();
  // Seeks to at_pos microseconds; the position reached (µs), or 0 after a failure.
  int64_t do_seek(int64_t at_pos);

  // Queue form: decodes the next frame of a selected stream into its Channels buffer.
  bool ReadFrame(TAudioFile_IO*& Stream);
  // Buffer form: decodes the next packet's frames into Data_buff; the bytes written,
  // 0 at the end. The stream's LastDecoded names their format.
  int ReadFrame(TAudioFile_IO*& Stream, uint8_t* Data_buff, int data_size);
  // At the end of the file: what the decoder of the stream still holds, into its buffer.
  bool DrainDecoder(TAudioFile_IO& Stream);

  // True when a preview was started (or runs already).
  bool Play();
  // False when no preview runs; Instant drops the queued sound.
  bool Stop(bool Instant);
  bool Playing();
  int64_t Playback_position() const { return Fplayback_position; }
  void SetPlayback_position(int64_t v);
  int64_t Mci_Playback_Position();

  int StreamCount() const { return static_cast<int>(FStreams.size()); }
  TAudioFile_IO& Streams(int i) const { return *FStreams[static_cast<size_t>(i)]; }
  // The description of a container stream; "Not a valid stream" when it is none.
  QString StreamDescription(int ContainerIndex) const;
  bool Opened() const { return FOpened; }
  bool Read_Initialized() const { return FRead_Initialized; }
  bool HasAudio() const { return FHasAudio; }
  bool HasVideo() const { return FHasVideo; }
  bool HasSubTitle() const { return FHasSubtitle; }
  bool HasData() const { return FHasData; }
  bool HasUnKnown() const { return FHasUnknown; }
  int64_t Duration() const { return FDuration; }
  int64_t AccurateDuration() const { return FAccurate_Duration; }
  int32_t Last_Error() const { return FLast_Error; }
  // The demuxer's last result: AVERROR_EOF once a file was read to its clean end.
  int32_t LastReadResult() const;
  // The duration was guessed from the bit rate and the file size, not read from the file.
  bool DurationEstimated() const;

  // Signed 32-bit frames are narrowed to 16 bits as they are decoded, by truncation as
  // every other road narrows them, for a reader that wants nothing else changed.
  void SetNarrowS32ToS16(bool v) { FNarrowS32ToS16 = v; }

  TAudioNotifyEvent OnPlaybackStart, OnPlaybackEnd, OnPlaybackProgress;
  TAudioProcessorChainRequestEvent OnProcessorChainRequest;
  TAudioOutputFactory OutputFactory;

 private:
  friend class TAudioSourcePlayThread;
  bool ReadPacket(TAudioFile_IO*& Stream, AVPacket*& Pkt);
  void SetPacketPosition(const AVPacket& Pkt, const TAudioFile_IO& Stream);
  void RunPendingSeek();
  void AppendToBuffer(TAudioFile_IO& Stream, const TAvDecodedAudio& Chunk);
  // Joins a play thread that has finished and fires OnPlaybackEnd (main thread).
  void ReapPlayThread();
  void WaitForPlayThread();

  TFileCluster FFileCluster;
  std::vector<std::unique_ptr<TAudioFile_IO>> FStreams;
  std::unique_ptr<TAv_input_file> FInput;
  int32_t FLast_Error = 0;
  int64_t FAccurate_Duration = 0;
  int64_t FDuration = 0;
  bool FOpened = false, FRead_Initialized = false;
  bool FHasAudio = false, FHasVideo = false, FHasSubtitle = false, FHasData = false, FHasUnknown = false;
  std::atomic<int64_t> Fplayback_position{0};
  int64_t Fseek_position = 0;
  bool Fseek_pending = false;
  std::vector<TAudioFile_IO*> FStreamsTable;
  TAudioFile_IO* FSt = nullptr;
  int64_t FLastValidPts = 0;
  int64_t FSamplesSinceLastValidPts = 0;
  int32_t FLastFrameSize = 0;
  std::vector<TAvDecodedAudio> FChunks;
  TAvPacketPtr FPkt;
  bool FDrained = false;
  bool FNarrowS32ToS16 = false;
  TAvDecodedAudio FNarrowed;
  std::unique_ptr<TAudioSourcePlayThread> FPlayThread;
  std::mutex FPlayCritS;
  // The play thread's main-thread work, served by a timer while a preview runs.
  TMainThreadQueue FMainThread;
  std::unique_ptr<QTimer> FServeTimer;
};
