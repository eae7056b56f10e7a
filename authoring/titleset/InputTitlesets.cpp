/*
 * Holds the title sets of a project together with its project-wide settings, and adds up
 * durations, sizes and bit rates over them. Removing the last title set also blanks the project
 * name. The encoder recommendation combines these sums with the menu durations stored in the title
 * sets, so estimate_menu_duration should have run before it when menus are to count.
 */
#include "authoring/titleset/InputTitlesets.h"

#include <algorithm>
#include <array>

#include "authoring/menu/MenuTemplate.h"

// Without a factory the items are plain Tinput_titleset objects; a given factory can supply a
// derived class.
Tinput_titlesets::Tinput_titlesets(TPersistent* AOwner, TypedFactory TitlesetClass)
    : TCollectionOf<Tinput_titleset>(
          AOwner, TitlesetClass ? std::move(TitlesetClass)
                                : [](TCollection& c) { return std::make_unique<Tinput_titleset>(&c); }),
      Fsnaps(std::make_unique<TMenu_Customizers>(this)) {}

// The title sets go while the project they ask for defaults still exists.
Tinput_titlesets::~Tinput_titlesets() { TCollection::Clear(); }

// The comparison must come before the assignment. Setting the same name again leaves the flag as
// it was, and nothing here lowers it.
void Tinput_titlesets::SetProject_Name(const QString& value) {
  if (value != FProject_Name) Fproject_name_changed = true;
  FProject_Name = value;
}

void Tinput_titlesets::ForgetNameWhenEmpty() {
  if (Count() == 0) SetProject_Name(QString());
}

// Whether the item exists is checked before the deletion, so a bad index on a list that is already
// empty does not wipe the name of a new project.
void Tinput_titlesets::Delete(int Index) {
  const bool existed = Item(Index) != nullptr;
  TCollection::Delete(Index);
  if (existed) ForgetNameWhenEmpty();
}

void Tinput_titlesets::Clear() {
  const bool had = Count() > 0;
  TCollection::Clear();
  if (had) ForgetNameWhenEmpty();
}

// The name is set after the title sets, because emptying the list through this class's Clear or
// Delete would blank it. Going through the setter raises the destination's change flag only when
// the name really differs.
void Tinput_titlesets::AssignTo(TPersistent& Dest) const {
  auto* dest = dynamic_cast<Tinput_titlesets*>(&Dest);
  if (!dest || dest == this) return;
  TCollectionOf<Tinput_titleset>::AssignTo(Dest);
  dest->SetProject_Name(FProject_Name);
  dest->Fmenu_template = Fmenu_template;
  dest->Fsequential_play = Fsequential_play;
  dest->Floop_playback = Floop_playback;
  dest->Fauto_play = Fauto_play;
  dest->Fsnaps->Assign(*Fsnaps);
  dest->Fmenu_template_file = Fmenu_template_file;
  dest->Fdirect_tt_play = Fdirect_tt_play;
  dest->Ftitle_menu_return = Ftitle_menu_return;
  dest->Ftitle_menu_if_need = Ftitle_menu_if_need;
  dest->Faudio_format = Faudio_format;
  dest->Fdefault_subtitle_language = Fdefault_subtitle_language;
  dest->Faudio_boost = Faudio_boost;
  dest->Fdefault_audio_language = Fdefault_audio_language;
  dest->FNo_DTS = FNo_DTS;
  dest->Fvideo_encoder_preset = Fvideo_encoder_preset;
  dest->Ftarget_size_mb = Ftarget_size_mb;
}

// Two moves make the swap. With A B C D and positions 1 and 3, the first gives A C D B. C, D and B
// have then shifted, so the old high item D sits at high - 1, and moving it to low gives A D C B.
void Tinput_titlesets::Exchange(int Src, int Dst) {
  if (!Item(Src) || !Item(Dst) || Src == Dst) return;
  const int low = std::min(Src, Dst), high = std::max(Src, Dst);
  Move(low, high);
  Move(high - 1, low);
}

int Tinput_titlesets::Remove_Unused() {
  int removed = 0;
  for (int i = 0; i < Count(); ++i) removed += Items(i)->FileSet().Remove_Unused();
  return removed;
}

// Each title set also stores its own share. Without a usable template the result is 0 and the
// stored shares stay unchanged.
int64_t Tinput_titlesets::estimate_menu_duration() {
  if (!Fmenu_template || Fmenu_template->Empty()) return 0;
  int64_t sum = 0;
  for (int i = 0; i < Count(); ++i) sum += Items(i)->estimate_menu_duration(*Fmenu_template);
  return sum;
}

void Tinput_titlesets::update_text_fit(const ITextMetrics* metrics) {
  if (!Fmenu_template) return;
  TTypeSettingList& styles = Fmenu_template->TypeSettings();
  for (int i = 0; i < Count(); ++i) Items(i)->update_text_fit(styles, metrics);
  for (int i = 0; i < Fsnaps->Count(); ++i) Fsnaps->Items(i)->fit(styles, metrics);
}

bool Tinput_titlesets::have_subtitles() const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->output().subtitle().Count() > 0) return true;
  return false;
}

// Playing time of the files only; menu time is left out, unlike in a title set's own duration().
int64_t Tinput_titlesets::Total_Duration() const {
  int64_t sum = 0;
  for (int i = 0; i < Count(); ++i) sum += Items(i)->FileSet().TotalDuration();
  return sum;
}

int64_t Tinput_titlesets::Total_non_video_Size() const {
  int64_t sum = 0;
  for (int i = 0; i < Count(); ++i) sum += Items(i)->output_audio_size() + Items(i)->output_stt_size();
  return sum;
}

int64_t Tinput_titlesets::Total_non_video_Bitrate() const {
  int64_t sum = 0;
  for (int i = 0; i < Count(); ++i) sum += Items(i)->output_audio_bitrate() + Items(i)->output_stt_bitrate();
  return sum;
}

int64_t Tinput_titlesets::Max_non_video_Bitrate() const {
  int64_t most = 0;
  for (int i = 0; i < Count(); ++i)
    most = std::max(most, Items(i)->output_audio_bitrate() + Items(i)->output_stt_bitrate());
  return most;
}

// A size of 0 falls back to the project's target, and if that is 0 too there is no basis for a
// choice. Example: 4400 MB, 7200 s and 172'800'000 bytes of non-video data leave (4400 - 168.75) *
// 8 / 7200, about 4.7 Mbit/s for video. At ORM_FULL_D1 that lies between 3.045 and 6.7, so
// VEP_MEDIUM_PROJECT results.
TVideoEncoderPreset Tinput_titlesets::Recommended_encoder_preset(int64_t size_mb) const {
  if (size_mb == 0) size_mb = Ftarget_size_mb;
  if (size_mb == 0) return VEP_IMPOSSIBLE;
  constexpr double kMegabyte = 1024000;
  int64_t menus = 0;
  for (int i = 0; i < Count(); ++i) menus += Items(i)->menu_duration();
  const double seconds = static_cast<double>(Total_Duration() + menus) / 1e6;
  const double rate =
      (static_cast<double>(size_mb) - static_cast<double>(Total_non_video_Size()) / kMegabyte) * 8 / seconds;
  // The ceiling is 10 Mbit/s less the highest non-video rate of a single title set. With no
  // running time, a positive remaining size divides to infinity and ends here as well.
  if (rate >= 10 - static_cast<double>(Max_non_video_Bitrate()) / kMegabyte) return VEP_VERY_SHORT_PROJECT;

  // Mbit/s from which presets 1, 2, 3 and 5 suit, by the first title set's resolution.
  struct TThresholds {
    double short_, medium, long_, very_long;
  };
  static constexpr std::array<TThresholds, 5> kThresholds = {{{6.7, 3.045, 1.523, 0.6},
                                                              {6.5, 3.008, 1.504, 0.595},
                                                              {3.769, 2.16, 1.08, 0.4},
                                                              {2.4, 1.46, 0.73, 0.3},
                                                              {6.2, 3.045, 1.523, 0.6}}};
  const int mode = Count() > 0 ? Items(0)->output_resolution() : ORM_FULL_D1;
  // The resolution mode is the row index, and a mode outside the table uses row 0. The first
  // threshold reached wins, so the values in a row must fall from left to right. A negative rate,
  // when non-video data exceeds the size, passes none of them.
  const TThresholds& t = kThresholds[mode >= 0 && mode < 5 ? static_cast<size_t>(mode) : 0];
  if (rate >= t.short_) return VEP_SHORT_PROJECT;
  if (rate >= t.medium) return VEP_MEDIUM_PROJECT;
  if (rate >= t.long_) return VEP_LONG_PROJECT;
  if (rate >= t.very_long) return VEP_VERYLONG_PROJECT;
  return VEP_IMPOSSIBLE;
}
