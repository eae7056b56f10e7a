/*
 * Holds what media files of every kind share: type, name, durations, place in the queue and type
 * settings. Counts and lists are built on base_stream_count and base_stream, and the start time on
 * the durations of the files queued before this one.
 */
#include "media/model/BaseAvFile.h"

#include "dvd/subtitlestyle/TypeSettingList.h"
#include "media/model/BaseAvFiles.h"

// 3'723'456'000 gives 01:02:03.456. Zero and negative input, the no-value mark included, gives
// 00:00:00.000; hours are not wrapped at 24.
QString ClockDurationText(int64_t microseconds) {
  int64_t ms = microseconds > 0 ? microseconds / 1000 : 0;
  return QStringLiteral("%1:%2:%3.%4")
      .arg(ms / 3'600'000, 2, 10, QLatin1Char('0'))
      .arg(ms / 60'000 % 60, 2, 10, QLatin1Char('0'))
      .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
      .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

TBase_av_file::TBase_av_file(TCollection* Collection)
    : TCollectionItem(Collection), FTypeSettings(std::make_unique<TTypeSettingList>()) {}

TBase_av_file::~TBase_av_file() = default;

void TBase_av_file::SetQueue_Pos(uint16_t value) { FQueue_Pos = value; }

// Kinds without a case, such as 1 and 3, give an empty text.
QString TBase_av_file::GetInfoText(int kind) const {
  switch (kind) {
    case 0: return Ffile_type;
    case 2: return ClockDurationText(duration_from_user());
    case 4: return QString::number(FTypeSettings->Count());
    case 5: return QString::number(base_stream_count());
    default: return {};
  }
}

int TBase_av_file::Stream_info_count() const {
  switch (Fav_file_type) {
    case AVF_AUDIOVIDEO:
    case AVF_VIDEO: return base_stream_count() + 6;
    case AVF_AUDIO: return base_stream_count() + 3;
    case AVF_SUBTITLE: return base_stream_count() + 4;
  }
  // Reached only when the field holds a number outside the enumeration.
  return base_stream_count();
}

// At position 2 this is the sum of the durations at 0 and 1. An item outside a TBase_av_files
// collection starts at 0.
int64_t TBase_av_file::pos_start_time() const {
  auto* files = dynamic_cast<const TBase_av_files*>(Collection());
  if (!files) return 0;
  int64_t start = 0;
  for (int pos = 0; pos < FQueue_Pos; ++pos) start += files->pos_duration(pos);
  return start;
}

// Appends without clearing, so the lists of several files can be gathered in one vector; the
// result counts only the streams added here.
int TBase_av_file::list_all_streams(std::vector<TBase_stream*>& list) const {
  int count = base_stream_count();
  for (int i = 0; i < count; ++i) list.push_back(base_stream(i));
  return count;
}

// A destination of another type is left unchanged without an error. Streams are not copied, and
// the settings are assigned into the destination's own list.
void TBase_av_file::AssignTo(TPersistent& Dest) const {
  auto* dest = dynamic_cast<TBase_av_file*>(&Dest);
  if (!dest) return;
  dest->FQueue_Pos = FQueue_Pos;
  dest->FQueue_ID = FQueue_ID;
  dest->Fduration_from_user = Fduration_from_user;
  dest->Fduration_from_file = Fduration_from_file;
  dest->Fav_file_type = Fav_file_type;
  dest->Ffile_name = Ffile_name;
  dest->Ffile_type = Ffile_type;
  dest->FTypeSettings->Assign(*FTypeSettings);
}

// The user's duration wins only when above zero; otherwise the file's is returned as it is.
int64_t TBase_av_file::duration_from_user() const {
  return Fduration_from_user > 0 ? Fduration_from_user : Fduration_from_file;
}

void TBase_av_file::SetTypeSettings(std::unique_ptr<TTypeSettingList> value) {
  // Null is ignored, so FTypeSettings stays non-null; GetInfoText and AssignTo use it unchecked.
  if (value) FTypeSettings = std::move(value);
}
