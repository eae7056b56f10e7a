#pragma once
// A media file (or the member files of a cluster seen as one) read through FFmpeg: the
// container format chosen by scoring every registered demuxer, one TAV_Input_Stream per
// container stream with what the system must know of it, a probe that decodes a
// bounded number of packets of files with video, and packets handed out on one
// continuous timeline (sections) with the decoders of the streams.
//
// A file that cannot be opened leaves open() false with the reason in error_text(); a
// stream that cannot be decoded is marked unsupported and the rest of the file stays
// usable. Nothing read from the file can make a call raise or crash.

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "media/ff/AvOwners.h"
#include "mediaio/input/AvInputStream.h"
#include "mediaio/input/SectionInformation.h"
#include "media/model/InputFile.h"

class TAvFormatInput;
class TFileCluster;
class TSub_Palette;
struct TAvComponent;

class TAv_input_file : public Tinput_file {
 public:
  // (Sender, CurPos, Size, CurDuration)
  using TAccurateDurationComputationProgressEvent =
      std::function<void(TAv_input_file& Sender, int64_t CurPos, int64_t Size, int64_t CurDuration)>;

  explicit TAv_input_file(TCollection* Collection = nullptr);
  ~TAv_input_file() override;

  void ResetToDefaults();
  void SetFile_Cluster(const TFileCluster& value) override;
  std::unique_ptr<Tinput_stream> NewStreamItem(TCollection& Streams) override;

  // Chooses file_iformat from the first member file; false when it does not exist or
  // no demuxer scores.
  bool find_file_format();
  // Opens the container and describes its streams (closing first).
  bool open();
  // As open, without the probe of files with video: the streams and durations the
  // header gives, no decoder opened.
  bool open_streams();
  // Opens again; streams already described keep their items (and the user's choices).
  bool re_open();
  // False when not open.
  bool close();
  // The probe of a file with video; its result becomes Sync_Ok.
  bool Check_Video_Decoding_And_Search_Sync();
  // Reads every packet to measure the duration; cancellable, then extrapolated by size.
  int64_t compute_accurate_duration();
  // May be called from another thread.
  void Cancel() { FCancelRequested = true; }
  bool seek(int64_t timestamp);
  bool reset_seek();
  // Whether this file can continue prev_file seamlessly (same kind, and audio and
  // subtitle streams pairing up with prev_file's by kind and channel count).
  bool Can_Follow(const TAv_input_file& prev_file) const;

  // The next packet on the timeline and its stream; false at the end or on a read
  // error (eof_reached then). The packet's own times are left as the container gave
  // them; the stream's current_dts and current_duration place it on the timeline.
  bool read_frame(TAvPacketPtr& pkt, TAV_Input_Stream*& in_stream);
  // Discovers the current section (no packet) or starts a new section with the packet.
  bool complete_section(TAvPacketPtr pkt);
  // One plain av_read_frame, result in last_error.
  bool read_packet(TAvPacketPtr& pkt);

  bool open_decoders();
  bool close_decoders();
  bool decoders_opened() const;

  TAV_Input_Stream* av_stream(int Index) const;
  int av_stream_count() const;
  bool have_audio() const { return Faudio_count != 0; }
  bool have_video() const { return Fvideo_count != 0; }
  bool have_stt() const { return Fstt_count != 0; }
  bool have_selectable_video() const;
  bool have_stt_in_use() const;
  int64_t relative_demux_duration() const { return Frelative_demux_duration; }
  QString estimated_duration_dt() const;
  QString user_duration_dt() const;

  bool genpts() const { return Fgenpts; }
  void Setgenpts(bool value) { Fgenpts = value; }
  int32_t workaround_bugs() const { return Fworkaround_bugs; }
  void Setworkaround_bugs(int32_t value) { Fworkaround_bugs = value; }
  // FFmpeg's demuxer chosen; null when an own demuxer reads the file.
  const AVInputFormat* file_iformat() const { return FFile_iformat; }
  AVFormatContext* context() const;
  bool mpeg_ts() const { return Fmpeg_ts; }
  bool mpeg_ps() const { return Fmpeg_ps; }
  int32_t last_error() const { return Flast_error; }
  // Why the last open failed, for the user; empty after a good one.
  const QString& error_text() const { return FError_text; }
  bool opened() const { return Fopened; }
  bool eof_reached() const { return feof_reached; }
  bool Accurate_ok() const { return FAccurate_ok; }
  int32_t video_stream_index() const { return Fvideo_stream_index; }
  TFileCluster& physical_file_cluster() const { return *FPhysicalFileCluster; }
  // The 16 colours of the first DVD subtitle stream that carries a palette.
  TSub_Palette& subtitle_palette() const { return *Fsubtitle_palette; }
  bool With_Log() const { return FWith_Log; }
  void SetWith_Log(bool value) { FWith_Log = value; }
  void SetOnAccurateDurationComputationProgress(TAccurateDurationComputationProgressEvent value) {
    FOnAccurateDurationComputationProgress = std::move(value);
  }
  const std::vector<TSection_Global_Information>& sections() const { return FSections; }

 private:
  bool OpenContainer();
  bool RelinkStreams();
  void DescribeStream(TAV_Input_Stream& s, int i);
  void SetUpVideoStream(TAV_Input_Stream& s);
  void SetUpAudioStream(TAV_Input_Stream& s);
  void SetUpSubtitleStream(TAV_Input_Stream& s);
  void ReadSsaHeader(AVCodecParameters& c);
  void ReadVobSubHeader(AVCodecParameters& c);
  void ChooseVideoStream();
  void SizeSubtitleStreams();
  void SetFileKind();
  int64_t ContainerDuration() const;

  // The probe, in steps.
  bool OpenProbeDecoders();
  void ProbePacket(AVPacket& pkt, TAV_Input_Stream& s, int& video_attempts);
  void ProbeAudio(AVPacket& pkt, TAV_Input_Stream& s);
  void ProbeVideo(AVPacket& pkt, TAV_Input_Stream& s, int& video_attempts);
  void ProbePicture(const AVFrame& picture, TAV_Input_Stream& s, int64_t time);
  void FinishProbe();

  // Sections.
  void NewSection();
  void RestartTimeline();
  bool TakeQueued(TAvPacketPtr& pkt, int& section);
  bool ReadIntoSection(TAvPacketPtr& pkt);
  void DiscoverPacket(TAvPacketPtr pkt);
  void CloseDiscovery();
  int64_t PacketDuration(const AVPacket& pkt, const TAV_Input_Stream& s) const;
  bool PlaceOnTimeline(TAvPacketPtr& pkt, TAV_Input_Stream& s, int section, bool queued);
  void ReportProgress(int64_t duration);

  std::unique_ptr<TFileCluster> FPhysicalFileCluster;
  std::unique_ptr<TSub_Palette> Fsubtitle_palette;
  std::unique_ptr<TAvFormatInput> FInput;
  const AVInputFormat* FFile_iformat = nullptr;
  const TAvComponent* FFile_own = nullptr;  // an own demuxer chosen instead
  bool Fgenpts = false;
  bool Fmpeg_ps = false, Fmpeg_ts = false, Fifo_ts = false;
  int32_t Flast_error = 0;
  QString FError_text;
  bool Fopened = false;
  int32_t FFrame_count = 0;
  int32_t Fworkaround_bugs = 1;
  bool FAccurate_ok = false;
  bool feof_reached = false;
  std::atomic<bool> FCancelRequested = false;
  TAccurateDurationComputationProgressEvent FOnAccurateDurationComputationProgress;
  int32_t Fvideo_stream_index = -1;
  uint8_t Faudio_count = 0, Fvideo_count = 0, Fstt_count = 0;
  std::vector<TSection_Global_Information> FSections;
  int FSection_Index = -1;
  int64_t Frelative_demux_duration = 0;
  bool FWith_Log = false;
};
