/*
 * Holds separate stream lists for subtitles, audio and video, made with one shared factory and
 * with this object as their owner. Copying, clearing, the gap check and source remapping run over
 * all three, while lookups pick one by media type or number range. The resolution test looks only
 * at the sources of the first video output.
 */
#include "media/model/TitlesetOutput.h"

#include "media/model/InputStream.h"

TTitleset_output::StreamFactory TTitleset_output::DefaultStreamClass() {
  return [](TCollection& c) { return std::make_unique<Tbase_output_stream>(&c); };
}

TTitleset_output::TTitleset_output(TPersistent* aOwner, const StreamFactory& Stream_class)
    : FOwner(aOwner),
      Fsubtitle(std::make_unique<Tbase_output_streams>(this, Stream_class, AVMEDIA_TYPE_SUBTITLE)),
      Faudio(std::make_unique<Tbase_output_streams>(this, Stream_class, AVMEDIA_TYPE_AUDIO)),
      Fvideo(std::make_unique<Tbase_output_streams>(this, Stream_class, AVMEDIA_TYPE_VIDEO)) {}

TTitleset_output::~TTitleset_output() = default;

void TTitleset_output::Clear() {
  for (Tbase_output_streams* list : {Fsubtitle.get(), Faudio.get(), Fvideo.get()}) {
    list->free_released();
    list->Clear();
  }
}

void TTitleset_output::AssignTo(TPersistent& Dest) const {
  auto* dest = dynamic_cast<TTitleset_output*>(&Dest);
  if (!dest || dest == this) return;
  // The lists are refilled in place, so dest keeps its own list objects and its owner.
  dest->Fsubtitle->Assign(*Fsubtitle);
  dest->Faudio->Assign(*Faudio);
  dest->Fvideo->Assign(*Fvideo);
}

Tbase_output_streams* TTitleset_output::streams_of(AVMediaType type) const {
  switch (type) {
    case AVMEDIA_TYPE_VIDEO: return Fvideo.get();
    case AVMEDIA_TYPE_AUDIO: return Faudio.get();
    case AVMEDIA_TYPE_SUBTITLE: return Fsubtitle.get();
    default: return nullptr;
  }
}

Tbase_output_stream* TTitleset_output::find_stream(int id) const {
  // The remainder is the list position: 33 gives subtitle 1, 129 audio 1 and 194 video 2. A
  // position past the end of the list gives null.
  if (id >= 32 && id <= 63) return Fsubtitle->Items(id % 32);
  // 136 is taken as audio stream 0 as well, as callers of this lookup have always had it.
  if (id >= 128 && id <= 136) return Faudio->Items(id % 8);
  if (id >= 192 && id <= 195) return Fvideo->Items(id % 4);
  return nullptr;
}

bool TTitleset_output::Is_GapLess() const {
  return Fsubtitle->Is_Gapless() && Faudio->Is_Gapless() && Fvideo->Is_Gapless();
}

bool TTitleset_output::is_src_res_constant() const {
  int width = 0, height = 0;
  return is_src_res_equal(width, height);
}

bool TTitleset_output::is_src_res_equal(int& W, int& H) const {
  // -1 marks that no size has been taken yet; it stays when no source is an input stream, and the
  // result is then true.
  W = -1;
  H = -1;
  const Tbase_output_stream* video = Fvideo->Items(0);
  if (!video) return false;
  for (const TBase_stream* source : video->input_sources) {
    const auto* input = dynamic_cast<const Tinput_stream*>(source);
    if (!input) continue;
    if (W < 0) {
      W = input->Width();
      H = input->Height();
    } else if (input->Width() != W || input->Height() != H) {
      // W and H still hold the first input stream's size here, so they are a common size only when
      // the result is true.
      return false;
    }
  }
  return true;
}

void TTitleset_output::remap_input_streams(const std::vector<TBase_stream*>& Old,
                                           const std::vector<TBase_stream*>& Updated) {
  for (Tbase_output_streams* list : {Fsubtitle.get(), Faudio.get(), Fvideo.get()}) list->remap_sources(Old, Updated);
}
