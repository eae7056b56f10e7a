#pragma once
// A DVD authoring project: its title sets, the menu and playback choices, the default
// languages and audio choices that the title sets' output streams take, and a target
// size from which it recommends an encoder preset.

#include <QString>
#include <cstdint>
#include <memory>

#include "mediaio/imgproc/ImgProcessingTypes.h"
#include "authoring/titleset/InputTitleset.h"

class Tinput_titlesets : public TCollectionOf<Tinput_titleset>, public IDvdOutputDefaults {
 public:
  // Title sets of class Tinput_titleset with its default file class unless told.
  explicit Tinput_titlesets(TPersistent* AOwner = nullptr, TypedFactory TitlesetClass = nullptr);
  ~Tinput_titlesets() override;

  // Removing the last title set also clears the project's name.
  void Delete(int Index);
  void Clear();
  // The title sets, then the project's choices.
  void AssignTo(TPersistent& Dest) const override;
  // Swaps two title sets when both indexes are valid and differ.
  void Exchange(int Src, int Dst);
  // Unused files removed from every title set.
  int Remove_Unused();
  // 0 without a template or with an empty one, else the title sets' menu times summed.
  int64_t estimate_menu_duration();
  // Fits every title set's captions and the project's customizers to the template's
  // styles; nothing without a template.
  void update_text_fit(const ITextMetrics* metrics = nullptr);
  bool have_subtitles() const;
  // For a size in MB (0: the target size), from the bit rate left for video.
  TVideoEncoderPreset Recommended_encoder_preset(int64_t size_mb) const;

  int64_t Total_Duration() const;
  int64_t Total_non_video_Size() const;
  int64_t Total_non_video_Bitrate() const;
  int64_t Max_non_video_Bitrate() const;

  QString Project_Name() const { return FProject_Name; }
  // A different name marks the name as changed, for good.
  void SetProject_Name(const QString& value);
  bool project_name_changed() const { return Fproject_name_changed; }
  // Not owned.
  const TMenu_Template* menu_template() const { return Fmenu_template; }
  void Setmenu_template(const TMenu_Template* value) { Fmenu_template = value; }
  // The customizers of the menus that belong to no title set.
  TMenu_Customizers& snaps() const { return *Fsnaps; }
  void Setsnaps(const TMenu_Customizers& value) { Fsnaps->Assign(value); }
  bool sequential_play() const { return Fsequential_play; }
  void Setsequential_play(bool value) { Fsequential_play = value; }
  bool loop_playback() const { return Floop_playback; }
  void Setloop_playback(bool value) { Floop_playback = value; }
  bool auto_play() const { return Fauto_play; }
  void Setauto_play(bool value) { Fauto_play = value; }
  QString menu_template_file() const { return Fmenu_template_file; }
  void Setmenu_template_file(const QString& value) { Fmenu_template_file = value; }
  bool direct_tt_play() const { return Fdirect_tt_play; }
  void Setdirect_tt_play(bool value) { Fdirect_tt_play = value; }
  bool title_menu_return() const { return Ftitle_menu_return; }
  void Settitle_menu_return(bool value) { Ftitle_menu_return = value; }
  bool title_menu_if_need() const { return Ftitle_menu_if_need; }
  void Settitle_menu_if_need(bool value) { Ftitle_menu_if_need = value; }
  e_audio_format audio_format() const override { return Faudio_format; }
  void Setaudio_format(e_audio_format value) { Faudio_format = value; }
  QString default_subtitle_language() const override { return Fdefault_subtitle_language; }
  void Setdefault_subtitle_language(const QString& value) { Fdefault_subtitle_language = value; }
  int32_t audio_boost() const override { return Faudio_boost; }
  void Setaudio_boost(int32_t value) { Faudio_boost = value; }
  QString default_audio_language() const override { return Fdefault_audio_language; }
  void Setdefault_audio_language(const QString& value) { Fdefault_audio_language = value; }
  bool No_DTS() const override { return FNo_DTS; }
  void SetNo_DTS(bool value) { FNo_DTS = value; }
  TVideoEncoderPreset video_encoder_preset() const { return Fvideo_encoder_preset; }
  void Setvideo_encoder_preset(TVideoEncoderPreset value) { Fvideo_encoder_preset = value; }
  int64_t target_size_mb() const { return Ftarget_size_mb; }
  void Settarget_size_mb(int64_t value) { Ftarget_size_mb = value; }

 private:
  void ForgetNameWhenEmpty();

  QString FProject_Name;
  const TMenu_Template* Fmenu_template = nullptr;
  bool Fsequential_play = false;
  bool Floop_playback = false;
  bool Fauto_play = false;
  std::unique_ptr<TMenu_Customizers> Fsnaps;
  QString Fmenu_template_file;
  bool Fdirect_tt_play = false;
  bool Ftitle_menu_return = false;
  bool Ftitle_menu_if_need = false;
  e_audio_format Faudio_format = af_automatic;
  QString Fdefault_subtitle_language;
  int32_t Faudio_boost = 0;
  QString Fdefault_audio_language;
  bool FNo_DTS = false;
  TVideoEncoderPreset Fvideo_encoder_preset = VEP_AUTOMATIC;
  int64_t Ftarget_size_mb = 4300;
  bool Fproject_name_changed = false;
};
