#pragma once
// A media file of the input model: its member files, its streams in container order
// and what its probe found (start times, frame rate, aspect ratio).

#include <QString>
#include <cstdint>
#include <memory>

#include "media/model/BaseAvFile.h"
#include "media/model/InputStreams.h"

class TFileCluster;
class TFileAtom;

class Tinput_file : public TBase_av_file {
 public:
  explicit Tinput_file(TCollection* Collection = nullptr);
  ~Tinput_file() override;

  TBase_stream* base_stream(int Index) const override;
  int Getbase_stream_count() const override;
  // 1 frame rate, 3 aspect ratio "1.78 (16:9)", 100..149 the start of stream
  // kind - 100 in milliseconds; else inherited.
  QString GetInfoText(int kind) const override;
  // Copies the given cluster's files.
  virtual void SetFile_Cluster(const TFileCluster& value);
  // A new stream item of the class this file reads into; called for every stream added.
  virtual std::unique_ptr<Tinput_stream> NewStreamItem(TCollection& Streams);

  // The first member file whose size on disk is not its recorded size; null when none.
  TFileAtom* find_bad_file() const;
  // The user's duration as a day fraction.
  double dtDuration() const;
  int64_t one_frame_duration() const;
  int video_stream_count() const;
  int audio_stream_count() const;
  bool has_interlaced_video() const;
  // Every stream discarded; true without streams.
  bool Unused() const;
  // 1 + the largest track among the files at this file's position; 0 outside a collection.
  int32_t Next_Queue_ID() const;

  void AssignTo(TPersistent& Dest) const override;

  TFileCluster& File_Cluster() const { return *FFile_Cluster; }
  Tinput_streams& streams() const { return *Fstreams; }
  void Setstreams(const Tinput_streams& value) { Fstreams->Assign(value); }
  int64_t start_time() const { return Fstart_time; }
  void Setstart_time(int64_t value) { Fstart_time = value; }
  int64_t start_Pts() const { return Fstart_Pts; }
  void Setstart_Pts(int64_t value) { Fstart_Pts = value; }
  int64_t start_Dts() const { return Fstart_Dts; }
  void Setstart_Dts(int64_t value) { Fstart_Dts = value; }
  bool Sync_Ok() const { return FSync_Ok; }
  void SetSync_Ok(bool value) { FSync_Ok = value; }
  double aspect_ratio() const { return Faspect_ratio; }
  void Setaspect_ratio(double value) { Faspect_ratio = value; }
  double frame_rate() const { return Fframe_rate; }
  void Setframe_rate(double value) { Fframe_rate = value; }
  int32_t real_frame_rate() const { return Freal_frame_rate; }
  void Setreal_frame_rate(int32_t value) { Freal_frame_rate = value; }
  int32_t real_frame_rate_base() const { return Freal_frame_rate_base; }
  void Setreal_frame_rate_base(int32_t value) { Freal_frame_rate_base = value; }
  bool Active() const { return FActive; }
  void SetActive(bool value) { FActive = value; }

 protected:
  std::unique_ptr<TFileCluster> FFile_Cluster;
  double Faspect_ratio = 0;  // of the chosen video stream
  double Fframe_rate = 0;
  int64_t Fstart_Dts = 0;  // earliest times the probe found
  int64_t Fstart_Pts = 0;
  bool FSync_Ok = false;  // the probe reached its goal
  int32_t Freal_frame_rate = 0;
  int32_t Freal_frame_rate_base = 0;
  std::unique_ptr<Tinput_streams> Fstreams;
  int64_t Fstart_time = 0;  // the container's
  bool FActive = true;
};
