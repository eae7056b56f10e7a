#pragma once
// Files on a grid: positions (Queue_Pos) follow one another in time, tracks (Queue_ID)
// play side by side at a position. Track operations skip files on negative tracks.

#include <cstdint>
#include <vector>

#include "media/model/BaseAvFile.h"
#include "media/model/TitlesetOutput.h"

class TBase_av_files : public TCollectionOf<TBase_av_file> {
 public:
  TBase_av_files(TPersistent* AOwner, TypedFactory ItemClass, TTitleset_output* Output = nullptr);

  void UnregisterOutput() { FOutput = nullptr; }
  TTitleset_output* Output() const { return FOutput; }

  // 1 + the largest position; 0 when empty.
  int pos_count() const;
  // 1 + the largest track; 0 when empty.
  int id_count() const;
  int max_av_file_count_at_pos() const;
  // Files on negative tracks are not counted.
  int max_av_file_count_at_id() const;
  // The longest user duration of the audio and video files at the position; 0 when none.
  int64_t pos_duration(int aPos) const;
  int64_t TotalDuration() const;
  double TotalDtDuration() const;

  // The files at a position, appended to L when given, by track when do_sort.
  int list_at_pos(int aPos, std::vector<TBase_av_file*>* L, bool do_sort) const;
  // The files of a track, by position when do_sort.
  int list_at_id(int aId, std::vector<TBase_av_file*>* L, bool do_sort) const;
  // Each track's file at its highest position.
  int list_ending(std::vector<TBase_av_file*>& L) const;
  // L := the streams of the files at the position, files by track, streams in file order.
  int list_stream_at_pos(int aPos, std::vector<TBase_stream*>& L) const;
  int list_all_streams(std::vector<TBase_stream*>& SL) const;
  bool find_av_file(int32_t queue_id, int queue_pos, TBase_av_file*& av_file) const;

  // The files of the two positions change places; returns the number moved.
  int Swap_Queue_Pos(int Old_Pos, int new_pos);
  // Closes the gaps between used positions and between used tracks; true when every
  // position holds a video file and as many files as position 0.
  bool fix_positions();
  // Gives S's Discard to the streams of S's index in the files of S's track; returns
  // the number changed.
  int sync_stream_queue(const TBase_stream* S);
  // Per position the best video stream stays, the others are discarded (and so along
  // their tracks); tells whether the last position with streams has video.
  bool select_best_video();

  // Maps every input stream to a DVD output stream of the output, position by position,
  // keeping the users' labels and audio choices; true when the result has no gap.
  // False without an output.
  bool map_dvd_output(bool audio_reset);
  // Relinks each input stream that has a destination number to that output stream, in
  // the slot of its file's position.
  void sync_output();

  void* visu_node() const { return Fvisu_node; }
  void Setvisu_node(void* value) { Fvisu_node = value; }

 private:
  TTitleset_output* FOutput;  // not owned
  void* Fvisu_node = nullptr;
};
