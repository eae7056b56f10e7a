/*
 * Answers questions about files laid out on a grid of positions and tracks, and edits that grid.
 * Extents, durations and lists are worked out by a fresh scan of the collection on each call, so a
 * file may change its place without telling the collection. Stream work builds on the file lists:
 * select_best_video gathers the streams of a position, flags the losers as discarded and lets
 * sync_stream_queue carry each flag along the track.
 */
#include "media/model/BaseAvFiles.h"

#include <algorithm>
#include <map>
#include <set>

#include "media/model/BaseStream.h"

namespace {

bool IsVideoFile(const TBase_av_file* file) {
  return file->av_file_type() == AVF_AUDIOVIDEO || file->av_file_type() == AVF_VIDEO;
}

}  // namespace

TBase_av_files::TBase_av_files(TPersistent* AOwner, TypedFactory ItemClass, TTitleset_output* Output)
    : TCollectionOf<TBase_av_file>(AOwner, std::move(ItemClass)), FOutput(Output) {}

int TBase_av_files::pos_count() const {
  // Starting at -1 makes an empty collection yield 0. Gaps count too: files at positions 0 and 3
  // give 4, so loops up to this count can meet positions without files.
  int largest = -1;
  for (int i = 0; i < Count(); ++i) largest = std::max(largest, int{Items(i)->Queue_Pos()});
  return largest + 1;
}

int TBase_av_files::id_count() const {
  int largest = -1;
  for (int i = 0; i < Count(); ++i) largest = std::max(largest, Items(i)->Queue_ID());
  return largest + 1;
}

int TBase_av_files::max_av_file_count_at_pos() const {
  std::map<int, int> counts;
  int largest = 0;
  for (int i = 0; i < Count(); ++i) largest = std::max(largest, ++counts[Items(i)->Queue_Pos()]);
  return largest;
}

int TBase_av_files::max_av_file_count_at_id() const {
  std::map<int, int> counts;
  int largest = 0;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Queue_ID() >= 0) largest = std::max(largest, ++counts[Items(i)->Queue_ID()]);
  return largest;
}

int64_t TBase_av_files::pos_duration(int aPos) const {
  int64_t longest = 0;
  for (int i = 0; i < Count(); ++i) {
    const TBase_av_file* file = Items(i);
    // This relies on the order of the enum: subtitle files and any type after them add no length.
    if (file->Queue_Pos() == aPos && file->av_file_type() < AVF_SUBTITLE)
      longest = std::max(longest, file->duration_from_user());
  }
  return longest;
}

int64_t TBase_av_files::TotalDuration() const {
  int64_t total = 0;
  // Positions follow one another, so their longest files add up: 60 s of video beside 58 s of
  // audio, then a 30 s file, make 90 s. An unused position adds 0.
  for (int pos = 0, n = pos_count(); pos < n; ++pos) total += pos_duration(pos);
  return total;
}

// A fraction of days: twelve hours give 0.5.
double TBase_av_files::TotalDtDuration() const { return static_cast<double>(TotalDuration()) / MICROSECONDS_PER_DAY; }

int TBase_av_files::list_at_pos(int aPos, std::vector<TBase_av_file*>* L, bool do_sort) const {
  std::vector<TBase_av_file*> found;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Queue_Pos() == aPos) found.push_back(Items(i));
  // Only the local list is sorted, so entries already in L keep their place in front. Files on the
  // same track stay in collection order.
  if (do_sort)
    std::stable_sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->Queue_ID() < b->Queue_ID(); });
  if (L) L->insert(L->end(), found.begin(), found.end());
  // Counts this call's finds, not the size of L; with a null L the method is a plain counter.
  return static_cast<int>(found.size());
}

int TBase_av_files::list_at_id(int aId, std::vector<TBase_av_file*>* L, bool do_sort) const {
  std::vector<TBase_av_file*> found;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Queue_ID() == aId) found.push_back(Items(i));
  if (do_sort)
    std::stable_sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->Queue_Pos() < b->Queue_Pos(); });
  if (L) L->insert(L->end(), found.begin(), found.end());
  return static_cast<int>(found.size());
}

int TBase_av_files::list_ending(std::vector<TBase_av_file*>& L) const {
  std::map<int32_t, TBase_av_file*> last;  // by track
  for (int i = 0; i < Count(); ++i) {
    TBase_av_file* file = Items(i);
    if (file->Queue_ID() < 0) continue;
    // emplace leaves an existing entry alone, and the strict comparison below keeps the earlier
    // file when two share the highest position. The map hands the results on in ascending track
    // order.
    auto [it, added] = last.emplace(file->Queue_ID(), file);
    if (!added && file->Queue_Pos() > it->second->Queue_Pos()) it->second = file;
  }
  for (const auto& [track, file] : last) L.push_back(file);
  return static_cast<int>(last.size());
}

int TBase_av_files::list_stream_at_pos(int aPos, std::vector<TBase_stream*>& L) const {
  // Unlike the other list methods this one replaces the content of L, which is why its size can
  // serve as the result.
  L.clear();
  std::vector<TBase_av_file*> files;
  list_at_pos(aPos, &files, true);
  for (const TBase_av_file* file : files) file->list_all_streams(L);
  return static_cast<int>(L.size());
}

int TBase_av_files::list_all_streams(std::vector<TBase_stream*>& SL) const {
  int count = 0;
  for (int i = 0; i < Count(); ++i) count += Items(i)->list_all_streams(SL);
  return count;
}

bool TBase_av_files::find_av_file(int32_t queue_id, int queue_pos, TBase_av_file*& av_file) const {
  for (int i = 0; i < Count(); ++i) {
    if (Items(i)->Queue_ID() == queue_id && Items(i)->Queue_Pos() == queue_pos) {
      av_file = Items(i);
      return true;
    }
  }
  av_file = nullptr;
  return false;
}

int TBase_av_files::Swap_Queue_Pos(int Old_Pos, int new_pos) {
  if (Old_Pos == new_pos) return 0;
  int moved = 0;
  for (int i = 0; i < Count(); ++i) {
    TBase_av_file* file = Items(i);
    // Each file is tested once against both positions, so one that has just moved to new_pos is
    // not sent back.
    if (file->Queue_Pos() == Old_Pos) {
      file->SetQueue_Pos(static_cast<uint16_t>(new_pos));
      ++moved;
    } else if (file->Queue_Pos() == new_pos) {
      file->SetQueue_Pos(static_cast<uint16_t>(Old_Pos));
      ++moved;
    }
  }
  return moved;
}

bool TBase_av_files::fix_positions() {
  // Both sets are filled before any file changes, because a file's new number is the rank of its
  // old one: positions 0, 2 and 5 become 0, 1 and 2. Negative tracks keep their number.
  std::set<int> positions;
  std::set<int32_t> tracks;
  for (int i = 0; i < Count(); ++i) {
    positions.insert(Items(i)->Queue_Pos());
    if (Items(i)->Queue_ID() >= 0) tracks.insert(Items(i)->Queue_ID());
  }
  for (int i = 0; i < Count(); ++i) {
    TBase_av_file* file = Items(i);
    file->SetQueue_Pos(static_cast<uint16_t>(std::distance(positions.begin(), positions.find(file->Queue_Pos()))));
    if (file->Queue_ID() >= 0)
      file->SetQueue_ID(static_cast<int32_t>(std::distance(tracks.begin(), tracks.find(file->Queue_ID()))));
  }
  // The renumbering stands even when the checks below fail. Files on negative tracks count here as
  // well, and an empty collection returns false.
  const int first_count = list_at_pos(0, nullptr, false);
  for (int pos = 0, n = pos_count(); pos < n; ++pos) {
    std::vector<TBase_av_file*> here;
    if (list_at_pos(pos, &here, false) != first_count) return false;
    if (std::none_of(here.begin(), here.end(), IsVideoFile)) return false;
  }
  return first_count > 0;
}

int TBase_av_files::sync_stream_queue(const TBase_stream* S) {
  const TBase_av_file* owner = S ? S->container() : nullptr;
  if (!owner || owner->Queue_ID() < 0) return 0;
  const int index = S->Index();
  int changed = 0;
  for (int i = 0; i < Count(); ++i) {
    const TBase_av_file* file = Items(i);
    if (file->Queue_ID() != owner->Queue_ID()) continue;
    TBase_stream* stream = file->base_stream(index);
    // S itself comes up in this loop but already agrees, so it is not counted. Files with too few
    // streams give null and are passed over.
    if (stream && stream->Discard() != S->Discard()) {
      stream->SetDiscard(S->Discard());
      ++changed;
    }
  }
  return changed;
}

bool TBase_av_files::select_best_video() {
  bool last_has_video = false;
  for (int pos = 0, n = pos_count(); pos < n; ++pos) {
    std::vector<TBase_stream*> streams;
    // A position without streams leaves last_has_video as the previous one set it.
    if (list_stream_at_pos(pos, streams) == 0) continue;
    std::vector<TBase_stream*> video;
    for (TBase_stream* stream : streams)
      if (stream->st_stream_type() == AVMEDIA_TYPE_VIDEO) video.push_back(stream);
    last_has_video = !video.empty();
    TBase_stream* best = nullptr;
    for (TBase_stream* stream : video)
      if (!best || stream->Better_Than(best)) best = stream;
    for (TBase_stream* stream : video) {
      stream->SetDiscard(stream != best);
      // The flag reaches the whole track, so a later position overrides an earlier one's choice
      // for the same track and stream index.
      sync_stream_queue(stream);
    }
  }
  return last_has_video;
}
