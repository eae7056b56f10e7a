#pragma once
// The output streams of a DVD title set: one video, eight audio and 32 subtitle
// streams at most, found by their stream numbers.

#include <vector>

#include "media/model/BaseOutputStreams.h"

class TTitleset_output : public TPersistent {
 public:
  using StreamFactory = Tbase_output_streams::TypedFactory;
  // The factory of plain Tbase_output_stream items.
  static StreamFactory DefaultStreamClass();

  explicit TTitleset_output(TPersistent* aOwner = nullptr, const StreamFactory& Stream_class = DefaultStreamClass());
  ~TTitleset_output() override;

  void Clear();
  void AssignTo(TPersistent& Dest) const override;

  // Video, audio or subtitle list; null for other types.
  Tbase_output_streams* streams_of(AVMediaType type) const;
  // 32..63 subtitle id mod 32, 128..136 audio id mod 8, 192..195 video id mod 4; else null.
  Tbase_output_stream* find_stream(int id) const;
  bool Is_GapLess() const;
  // False without a video output; true when every input-stream source of the first video
  // output has the size of the first one.
  bool is_src_res_constant() const;
  // The same test giving the common size; W is -1 when no source has a size.
  bool is_src_res_equal(int& W, int& H) const;
  void remap_input_streams(const std::vector<TBase_stream*>& Old, const std::vector<TBase_stream*>& Updated);

  TPersistent* Owner() const { return FOwner; }
  Tbase_output_streams& subtitle() const { return *Fsubtitle; }
  Tbase_output_streams& audio() const { return *Faudio; }
  Tbase_output_streams& video() const { return *Fvideo; }
  void Setsubtitle(const Tbase_output_streams& value) { Fsubtitle->Assign(value); }
  void Setaudio(const Tbase_output_streams& value) { Faudio->Assign(value); }
  void Setvideo(const Tbase_output_streams& value) { Fvideo->Assign(value); }

 private:
  TPersistent* FOwner;
  std::unique_ptr<Tbase_output_streams> Fsubtitle;
  std::unique_ptr<Tbase_output_streams> Faudio;
  std::unique_ptr<Tbase_output_streams> Fvideo;
};
