#pragma once
// One file of the input model, placed on the grid of its collection by track
// (Queue_ID) and position (Queue_Pos). Media files and subtitle files derive from it.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "media/model/AvFileTypes.h"
#include "media/model/ModelCollection.h"

class TBase_stream;
class TTypeSettingList;

// "hh:nn:ss.zzz"; the hours do not wrap at a day.
QString ClockDurationText(int64_t microseconds);

class TBase_av_file : public TCollectionItem {
 public:
  explicit TBase_av_file(TCollection* Collection = nullptr);
  ~TBase_av_file() override;

  virtual void SetQueue_Pos(uint16_t value);
  // Null beyond the streams.
  virtual TBase_stream* base_stream(int Index) const = 0;
  virtual int Getbase_stream_count() const = 0;
  // 0 file type, 2 duration "hh:nn:ss.zzz", 4 type settings, 5 streams; else "".
  virtual QString GetInfoText(int kind) const;

  int base_stream_count() const { return Getbase_stream_count(); }
  // Information lines: the streams plus 6 for video files, 3 audio, 4 subtitles.
  int Stream_info_count() const;
  // The start of the file's position: the durations of the earlier positions.
  int64_t pos_start_time() const;
  // Appends every stream to list; returns the count.
  int list_all_streams(std::vector<TBase_stream*>& list) const;

  void AssignTo(TPersistent& Dest) const override;

  // The user's duration when positive, else the file's.
  int64_t duration_from_user() const;
  void Setduration_from_user(int64_t value) { Fduration_from_user = value; }
  int64_t duration_from_file() const { return Fduration_from_file; }
  void Setduration_from_file(int64_t value) { Fduration_from_file = value; }
  EAVFileType av_file_type() const { return Fav_file_type; }
  void Setav_file_type(EAVFileType value) { Fav_file_type = value; }
  int32_t Queue_ID() const { return FQueue_ID; }
  void SetQueue_ID(int32_t value) { FQueue_ID = value; }
  uint16_t Queue_Pos() const { return FQueue_Pos; }
  QString file_name() const { return Ffile_name; }
  void Setfile_name(const QString& value) { Ffile_name = value; }
  QString file_type() const { return Ffile_type; }
  void Setfile_type(const QString& value) { Ffile_type = value; }
  TTypeSettingList& TypeSettings() const { return *FTypeSettings; }
  // The file takes the list over.
  void SetTypeSettings(std::unique_ptr<TTypeSettingList> value);
  void* visu_node() const { return Fvisu_node; }
  void Setvisu_node(void* value) { Fvisu_node = value; }

 protected:
  int64_t Fduration_from_user = 0;
  EAVFileType Fav_file_type = AVF_AUDIOVIDEO;
  int64_t Fduration_from_file = 0;
  int32_t FQueue_ID = 0;    // track
  uint16_t FQueue_Pos = 0;  // position
  QString Ffile_name;
  QString Ffile_type;  // format name
  void* Fvisu_node = nullptr;
  std::unique_ptr<TTypeSettingList> FTypeSettings;
};
