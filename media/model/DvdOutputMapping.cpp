// The mapping of a file set's input streams onto the DVD output streams of its title set.

#include <array>

#include "media/model/BaseAvFiles.h"
#include "media/model/BaseStream.h"

namespace {

// The output number the stream gets at this position: the first output stream of its
// type, from the type's counter upwards, whose slot is free.
uint8_t MapStream(TTitleset_output& output, TBase_stream& S, int position, std::array<int, 4>& counters) {
  if (S.Unsupported()) return UNMAPPED_DEST_STREAM;
  if (S.Discard()) return NO_DEST_STREAM;
  const AVMediaType type = S.st_stream_type();
  Tbase_output_streams* list = output.streams_of(type);
  const int limit = OutputStreamLimit(type);
  if (!list || limit == 0) return UNMAPPED_DEST_STREAM;
  int& counter = counters[static_cast<size_t>(type)];
  uint8_t result = UNMAPPED_DEST_STREAM;
  for (; counter < limit; ++counter) {
    while (list->Count() <= counter)
      if (!list->Add()) break;
    Tbase_output_stream* stream = list->Items(counter);
    if (stream && stream->register_input(&S, position)) {
      result = static_cast<uint8_t>(OutputStreamNumberBase(type) + counter);
      break;
    }
  }
  ++counter;
  return result;
}

}  // namespace

bool TBase_av_files::map_dvd_output(bool audio_reset) {
  // The saved audio choices give way to the project's on every mapping, whatever the
  // caller asks: the lists are restored with audio_reset set.
  static_cast<void>(audio_reset);
  if (!FOutput) return false;
  std::vector<TBase_stream*> all;
  list_all_streams(all);
  for (TBase_stream* S : all) {
    S->Setoutput_stream(nullptr);
    S->Setdest_stream_index(NO_DEST_STREAM);
  }
  FOutput->audio().Push_State();
  FOutput->subtitle().Push_State();
  FOutput->Clear();

  // Files and streams per position first: renumbering moves files between positions.
  std::vector<std::vector<TBase_av_file*>> files_at;
  for (int pos = 0, n = pos_count(); pos < n; ++pos) {
    std::vector<TBase_stream*> streams;
    if (list_stream_at_pos(pos, streams) == 0) continue;
    list_at_pos(pos, &files_at.emplace_back(), true);
  }
  for (size_t position = 0; position < files_at.size(); ++position) {
    std::array<int, 4> counters{};
    for (TBase_av_file* file : files_at[position]) {
      file->SetQueue_Pos(static_cast<uint16_t>(position));
      for (int i = 0; i < file->base_stream_count(); ++i) {
        TBase_stream* S = file->base_stream(i);
        S->Setdest_stream_index(MapStream(*FOutput, *S, static_cast<int>(position), counters));
      }
    }
  }

  FOutput->audio().Pop_State(true);
  FOutput->subtitle().Pop_State(true);
  return FOutput->Is_GapLess();
}

void TBase_av_files::sync_output() {
  if (!FOutput) return;
  for (AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_SUBTITLE}) {
    Tbase_output_streams& list = *FOutput->streams_of(type);
    for (int i = 0; i < list.Count(); ++i) list.Items(i)->input_sources.clear();
  }
  const auto positions = static_cast<size_t>(pos_count());
  for (int f = 0; f < Count(); ++f) {
    TBase_av_file* file = Items(f);
    for (int i = 0; i < file->base_stream_count(); ++i) {
      TBase_stream* S = file->base_stream(i);
      S->Setoutput_stream(nullptr);
      const uint8_t number = S->dest_stream_index();
      if (number == NO_DEST_STREAM || number == UNMAPPED_DEST_STREAM) continue;
      Tbase_output_streams* list = FOutput->streams_of(S->st_stream_type());
      Tbase_output_stream* stream = list ? list->by_stream_number(number) : nullptr;
      if (!stream) continue;
      stream->input_sources.resize(std::max(stream->input_sources.size(), positions), nullptr);
      stream->input_sources[file->Queue_Pos()] = S;
      S->Setoutput_stream(stream);
    }
  }
}
