/*
 * Ties the input files of a title set to the DVD streams made from them. Enabling or disabling an
 * input stream maps the files again, which rebuilds the output streams, and bit rates, sizes and
 * the video description are then computed from those outputs on each call. Picture standard,
 * aspect and resolution live in the picture settings object, which the getters here consult. The
 * menu time is different: it is a stored number that estimate_menu_duration refreshes, and
 * duration and the size estimates include whatever was stored last.
 */
#include "authoring/titleset/InputTitleset.h"

#include <algorithm>
#include <array>

#include "authoring/menu/MenuScene.h"
#include "authoring/menu/MenuTemplate.h"
#include "media/model/BaseStream.h"
#include "media/model/InputStream.h"

Tinput_titleset::FileFactory Tinput_titleset::DefaultFileClass() {
  return [](TCollection& c) { return std::make_unique<Tinput_file>(&c); };
}

// Members are built in the order of their declaration in the class, not of this list. The outputs
// must be declared before the files, because the file set is given a pointer to them here.
Tinput_titleset::Tinput_titleset(TCollection* Collection, FileFactory FileClass,
                                 const TTitleset_output::StreamFactory& StreamClass)
    : TCollectionItem(Collection),
      FChapters(std::make_unique<TChapter_collection>(this)),
      Foutput(std::make_unique<TTitleset_output>(this, StreamClass)),
      FFileSet(std::make_unique<Tinput_files>(this, std::move(FileClass), Foutput.get())),
      Fimg_processings(std::make_unique<TImageProcessings>(this)),
      Fsnaps(std::make_unique<TMenu_Customizers>(this)),
      Ftitle_menu(std::make_unique<TChapter_customizer>()) {}

// The explicit reset also puts the files ahead of the picture settings and menu pieces, which are
// declared later and would otherwise be destroyed before them.
Tinput_titleset::~Tinput_titleset() {
  // The files go first, while the outputs they point at still exist.
  FFileSet.reset();
}

// Files go before the outputs, since their streams unlink themselves from the outputs when freed.
// The customizers, the title-menu item and the view nodes are left alone.
void Tinput_titleset::Clear() {
  FFileSet->Clear();
  FChapters->Clear();
  Foutput->Clear();
  Fimg_processings->Clear();
  Fpass_count = 1;
  Fmenu_duration = 0;
}

// A destination of another class, or the object itself, is silently ignored. sync_output comes
// last because it needs both the copied files and the copied outputs. Menu duration and view nodes
// are not copied, so the destination keeps its own.
void Tinput_titleset::AssignTo(TPersistent& Dest) const {
  auto* dest = dynamic_cast<Tinput_titleset*>(&Dest);
  if (!dest || dest == this) return;
  dest->Ftitle_menu->Assign(*Ftitle_menu);
  dest->FFileSet->Assign(*FFileSet);
  dest->Fimg_processings->Assign(*Fimg_processings);
  dest->FChapters->Assign(*FChapters);
  dest->Fsnaps->Assign(*Fsnaps);
  dest->Foutput->Assign(*Foutput);
  dest->Fpass_count = Fpass_count;
  dest->FFileSet->sync_output();
}

// A negative type counts all listed streams. Discard() is not looked at here, so switching a
// stream off does not by itself lower the number.
int Tinput_titleset::StreamsOfType(int type) const {
  std::vector<TBase_stream*> all;
  FFileSet->list_all_streams(all);
  if (type < 0) return static_cast<int>(all.size());
  int n = 0;
  for (const TBase_stream* s : all) n += s->st_stream_type() == type;
  return n;
}

int Tinput_titleset::video_stream_count() const { return StreamsOfType(AVMEDIA_TYPE_VIDEO); }
int Tinput_titleset::audio_stream_count() const { return StreamsOfType(AVMEDIA_TYPE_AUDIO); }
int Tinput_titleset::subt_stream_count() const { return StreamsOfType(AVMEDIA_TYPE_SUBTITLE); }
int Tinput_titleset::input_stream_count() const { return StreamsOfType(-1); }

// ORM_AUTOMATIC is resolved here and not stored. The first video stream in use decides: 640 wide
// gives ORM_BROADCAST_D1, while 352x288 gives ORM_SIF for PAL but ORM_HALF_D1 for NTSC, where 288
// is above 240. Without such a stream it is ORM_FULL_D1. Pal() is read at this moment, so the
// standard must be set first.
void Tinput_titleset::Setoutput_resolution(EOutputResolutionMode value) {
  if (value == ORM_AUTOMATIC) {
    value = ORM_FULL_D1;
    std::vector<TBase_stream*> all;
    FFileSet->list_all_streams(all);
    for (const TBase_stream* s : all) {
      const auto* video = dynamic_cast<const Tinput_stream*>(s);
      if (!video || video->st_stream_type() != AVMEDIA_TYPE_VIDEO || video->Discard()) continue;
      if (video->Width() > 704)
        value = ORM_FULL_D1;
      else if (video->Width() > 352)
        value = ORM_BROADCAST_D1;
      else
        value = video->Height() > (Pal() ? 288 : 240) ? ORM_HALF_D1 : ORM_SIF;
      break;
    }
  }
  Fimg_processings->SetOutput_resolution(value);
}

namespace {

struct TFrameRow {
  const char* name;
  int width, pal_height, ntsc_height;
};
// The mode's numeric value is the index, so the rows must keep the order of EOutputResolutionMode.
constexpr std::array<TFrameRow, 5> kFrames = {{{"FULL D1", 720, 576, 480},
                                               {"BROADCAST D1", 704, 576, 480},
                                               {"HALF D1", 352, 576, 480},
                                               {"SIF", 352, 288, 240},
                                               {"AUTOMATIC", 720, 576, 480}}};

// Null for a value outside the table; the callers turn that into 0 or an empty string.
const TFrameRow* FrameOf(EOutputResolutionMode mode) {
  return mode >= 0 && mode < static_cast<int>(kFrames.size()) ? &kFrames[static_cast<size_t>(mode)] : nullptr;
}

}  // namespace

int Tinput_titleset::Width() const {
  const TFrameRow* f = FrameOf(output_resolution());
  return f ? f->width : 0;
}

int Tinput_titleset::Height() const {
  const TFrameRow* f = FrameOf(output_resolution());
  return f ? (Pal() ? f->pal_height : f->ntsc_height) : 0;
}

QString Tinput_titleset::output_resolution_name() const {
  const TFrameRow* f = FrameOf(output_resolution());
  return f ? QString::fromLatin1(f->name) : QString();
}

QString Tinput_titleset::video_standard_name() const {
  return Pal() ? QStringLiteral("PAL (25 Fps)") : QStringLiteral("NTSC (30 Fps)");
}

QString Tinput_titleset::output_video_description() const {
  if (Foutput->video().Count() == 0) return QString();
  // The first call fills %1 to %4 in one go. Each later arg() takes the lowest marker left, so the
  // width must come before the height.
  return QStringLiteral("%1 %2 %3 %4 (%5x%6)")
      .arg(Foutput->video().Items(0)->stream_description(), video_standard_name(),
           Wide() ? QStringLiteral("16:9") : QStringLiteral("4:3"), output_resolution_name())
      .arg(Width())
      .arg(Height());
}

int64_t Tinput_titleset::duration() const { return FFileSet->TotalDuration() + Fmenu_duration; }

double Tinput_titleset::Seconds() const { return static_cast<double>(duration()) / 1e6; }

int64_t Tinput_titleset::output_audio_bitrate() const {
  int64_t sum = 0;
  for (int i = 0; i < Foutput->audio().Count(); ++i) sum += Foutput->audio().Items(i)->bit_rate();
  return sum;
}

// Bits per second times seconds, divided by 8, gives bytes; 35 more are added for every 2013. At
// 192000 bit/s over 3600 s that is 86'400'000 plus 1'502'235 bytes. The product is formed before
// the integer division to keep the fraction.
int64_t Tinput_titleset::output_audio_size() const {
  const auto s = static_cast<int64_t>(static_cast<double>(output_audio_bitrate()) * Seconds() / 8);
  return s + s * 35 / 2013;
}

// A flat 8000 bit/s per subtitle stream, whatever its content. Two streams over an hour give
// 7'200'000 bytes in output_stt_size, which adds no overhead.
int64_t Tinput_titleset::output_stt_bitrate() const { return int64_t{8000} * Foutput->subtitle().Count(); }

int64_t Tinput_titleset::output_stt_size() const {
  return static_cast<int64_t>(static_cast<double>(output_stt_bitrate()) * Seconds() / 8);
}

// The stored value does not follow later changes of chapters or output streams; call this again
// after them.
int64_t Tinput_titleset::estimate_menu_duration(const TMenu_Template& menu_template) {
  Fmenu_duration =
      menu_template.Estimate_duration(FChapters->Count(), Foutput->audio().Count(), Foutput->subtitle().Count());
  return Fmenu_duration;
}

void Tinput_titleset::update_text_fit(TTypeSettingList& TSL, const ITextMetrics* metrics) {
  Ftitle_menu->fit(TSL, metrics);
  for (int i = 0; i < FChapters->Count(); ++i) FChapters->Items(i)->fit(TSL, metrics);
  for (int i = 0; i < Fsnaps->Count(); ++i) Fsnaps->Items(i)->fit(TSL, metrics);
}

bool Tinput_titleset::apply_title_template(const TMenu_Template& menu_template) {
  std::vector<TMenu_Graphic*> texts, videos;
  menu_template.pages().listgraphics(MNUS_TITLE, ML_PLAY_EPISODE, GT_TEXT, texts, false);
  menu_template.pages().listgraphics(MNUS_TITLE, ML_PLAY_EPISODE, GT_VIDEO, videos, false);
  // Index() can be negative for a title set outside a collection, hence the clamp before the
  // unsigned conversion. Texts and videos wrap separately: position 5 takes text 2 of 3 and video
  // 1 of 2.
  const auto position = static_cast<size_t>(std::max(Index(), 0));
  TChapter_customizer& item = *Ftitle_menu;
  if (!texts.empty())
    item.Cust_Init(*texts[position % texts.size()]);
  else
    item.have_text = false;
  if (!videos.empty())
    item.Cust_Init(*videos[position % videos.size()]);
  else
    item.have_bg = false;
  // Set after Cust_Init, so that these values stand whatever the template graphic brought along.
  item.SetLocation(ML_PLAY_EPISODE);
  item.Setmenu_style(MNUS_TITLE);
  item.Setparam(Index());
  return !texts.empty() || !videos.empty();
}

bool Tinput_titleset::Enable_by_input(TBase_stream* stream, bool enabled) {
  // Discard() is the opposite of enabled, so equality with !enabled means the stream is already in
  // the wanted state. Unsupported streams are refused in both directions.
  if (!stream || stream->Discard() == !enabled || stream->Unsupported()) return false;
  stream->SetDiscard(!enabled);
  // The other files' streams on the track must agree before the mapping reads them. Mapping can
  // free output streams, so pointers to them held from before must not be used afterwards.
  FFileSet->sync_stream_queue(stream);
  FFileSet->map_dvd_output(false);
  return true;
}

bool Tinput_titleset::Disable_output(Tbase_output_stream* output_stream) {
  if (!output_stream) return false;
  TBase_stream* source = nullptr;
  for (TBase_stream* s : output_stream->input_sources)
    if (s) {
      source = s;
      break;
    }
  if (!source) return false;
  // The mapping frees the output stream: its list and place are taken first.
  Tbase_output_streams* own_list = output_stream->owner_list();
  const int removed = output_stream->Index();
  Tbase_output_streams* lists[] = {&Foutput->video(), &Foutput->audio(), &Foutput->subtitle()};
  int defaults[3];
  for (int i = 0; i < 3; ++i) defaults[i] = lists[i]->default_stream_index();
  const bool changed = Enable_by_input(source, false);
  for (int i = 0; i < 3; ++i) {
    int d = defaults[i];
    // Only the list that lost a stream is renumbered. With stream 1 removed, a default of 2
    // becomes 1, a default of 1 becomes -1 and a default of 0 stays.
    if (lists[i] == own_list && d >= 0) d = d == removed ? -1 : (d > removed ? d - 1 : d);
    lists[i]->Setdefault_stream_index(d);
  }
  return changed;
}

// An id of 0 marks a setting without a stream. The first video stream whose container has the same
// queue position supplies the id; settings without a match keep 0 and can be filled by a later
// call.
int Tinput_titleset::fix_stream_uid() {
  std::vector<TBase_stream*> all;
  FFileSet->list_all_streams(all);
  int fixed = 0;
  for (int i = 0; i < Fimg_processings->Count(); ++i) {
    TImageProcessing& p = Fimg_processings->Items(i);
    if (p.stream_uid() != 0) continue;
    for (const TBase_stream* s : all)
      if (s->st_stream_type() == AVMEDIA_TYPE_VIDEO && s->container() && s->container()->Queue_Pos() == p.Queue_Pos()) {
        p.Setstream_uid(s->stream_uid());
        ++fixed;
        break;
      }
  }
  return fixed;
}
