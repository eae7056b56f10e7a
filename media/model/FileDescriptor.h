#pragma once
// The encoder side's description of an input file. Its properties read what was
// stored at creation; their writers do nothing, except that writing streams replaces
// the reference to the (not owned) stream collection.

#include <QString>
#include <cstdint>

#include "media/model/AvFileTypes.h"
#include "media/model/StreamDescriptors.h"

class TBase_AVFile : public TCollectionItem {
 public:
  using TCollectionItem::TCollectionItem;

  // Puts stream i at SL[i] for i below streams_count (SL holds that many entries);
  // returns streams_count.
  int list_all_streams(std::vector<TBase_AVStream*>& SL) const;
  TInformationTypeArray info_types() const { return {}; }

  TBase_inputStreams* streams() const { return Fstreams; }
  void Setstreams(TBase_inputStreams* value) { Fstreams = value; }
  QString file_name() const { return Ffile_name; }
  void Setfile_name(const QString&) {}
  EAVFileType av_type() const { return Fav_type; }
  void Setav_type(EAVFileType) {}
  QString format_description() const { return Fformat_description; }
  void Setformat_description(const QString&) {}
  int32_t queue_index() const { return Fqueue_index; }
  void Setqueue_index(int32_t) {}
  int32_t playback_position() const { return Fplayback_position; }
  void Setplayback_position(int32_t) {}
  double file_duration() const { return Ffile_duration; }
  void Setfile_duration(double) {}
  double checked_duration() const { return Fchecked_duration; }
  void Setchecked_duration(double) {}
  double user_duration() const { return Fuser_duration; }
  void Setuser_duration(double) {}
  TBase_AVFile* link_collection() const { return Flink_collection; }
  void* opaque() const { return Fopaque; }
  int32_t streams_count() const { return Fstreams_count; }

 protected:
  double Fchecked_duration = 0;
  int32_t Fstreams_count = 0;
  double Fuser_duration = 0;
  int32_t Fplayback_position = 0;
  double Ffile_duration = 0;
  void* Fopaque = nullptr;
  EAVFileType Fav_type = AVF_AUDIOVIDEO;
  TBase_AVFile* Flink_collection = nullptr;
  QString Ffile_name;
  int32_t Fqueue_index = 0;
  QString Fformat_description;
  TBase_inputStreams* Fstreams = nullptr;
};
