#pragma once
// One video title set of a DVD authoring project: its input files on their grid of
// positions and tracks, its chapters, the picture settings of its video, the DVD output
// streams its files map to, the sizes and descriptions derived from them, and its own
// menu pieces: the item that stands for it on the title menu and its page customizers.

#include <QString>
#include <cstdint>
#include <memory>

#include "authoring/chapters/ChapterCollection.h"
#include "authoring/menu/MenuCustomizer.h"
#include "mediaio/imgproc/ImageProcessings.h"
#include "media/model/InputFiles.h"
#include "media/model/TitlesetOutput.h"

class ITextMetrics;
class TMenu_Template;
class TTypeSettingList;

class Tinput_titleset : public TCollectionItem {
 public:
  using FileFactory = TBase_av_files::TypedFactory;
  // Files of class Tinput_file, output streams of class Tbase_output_stream.
  static FileFactory DefaultFileClass();

  explicit Tinput_titleset(TCollection* Collection = nullptr, FileFactory FileClass = DefaultFileClass(),
                           const TTitleset_output::StreamFactory& StreamClass = TTitleset_output::DefaultStreamClass());
  ~Tinput_titleset() override;

  // No files, chapters, outputs or picture settings; one pass, no menu.
  void Clear();
  // Title-menu item, files, picture settings, chapters, customizers, outputs and pass
  // count; the files' streams are then linked to the copied outputs.
  void AssignTo(TPersistent& Dest) const override;

  // Enables or disables a supported stream, the same stream of every file on its track
  // with it, and maps the files again; true when anything changed.
  bool Enable_by_input(TBase_stream* stream, bool enabled);
  // Disables the first source of the output stream and keeps the lists' default
  // streams where they were (one lower after the removed stream, none when it was).
  bool Disable_output(Tbase_output_stream* output_stream);
  // The template's menu time for this title set, kept as menu_duration.
  int64_t estimate_menu_duration(const TMenu_Template& menu_template);
  // Marks the captions of the title-menu item, the chapters and the customizers that
  // overflow their boxes in the styles TSL (metrics null: Qt's text engine).
  void update_text_fit(TTypeSettingList& TSL, const ITextMetrics* metrics = nullptr);
  // The title-menu item takes its caption and picture from the title page's episode
  // graphics (of this title set's position, cyclically) and becomes this title set's
  // episode entry; true when a graphic was found.
  bool apply_title_template(const TMenu_Template& menu_template);
  // Picture settings without a stream id take the id of the video stream at their
  // position; returns how many did.
  int fix_stream_uid();

  Tinput_files& FileSet() const { return *FFileSet; }
  void SetFileSet(const Tinput_files& value) { FFileSet->Assign(value); }
  TChapter_collection& Chapters() const { return *FChapters; }
  void SetChapters(const TChapter_collection& value) { FChapters->Assign(value); }
  TTitleset_output& output() const { return *Foutput; }
  void Setoutput(const TTitleset_output& value) { Foutput->Assign(value); }
  TMenu_Customizers& snaps() const { return *Fsnaps; }
  void Setsnaps(const TMenu_Customizers& value) { Fsnaps->Assign(value); }
  TChapter_customizer& title_menu() const { return *Ftitle_menu; }
  void Settitle_menu(const TChapter_customizer& value) { Ftitle_menu->Assign(value); }
  TImageProcessings& img_processings() const { return *Fimg_processings; }
  void Setimg_processings(const TImageProcessings& value) { Fimg_processings->Assign(value); }

  int pass_count() const { return Fpass_count; }
  // Above 1 is two passes, anything else one.
  void Setpass_count(int value) { Fpass_count = value > 1 ? 2 : 1; }
  int video_stream_count() const;
  int audio_stream_count() const;
  int subt_stream_count() const;
  int input_stream_count() const;

  EOutputResolutionMode output_resolution() const { return Fimg_processings->Output_resolution(); }
  // ORM_AUTOMATIC picks the mode from the first used video stream of the files.
  void Setoutput_resolution(EOutputResolutionMode value);
  bool Wide() const { return Fimg_processings->Wide(); }
  void SetWide(bool value) { Fimg_processings->SetWide(value); }
  bool Pal() const { return Fimg_processings->Pal(); }
  void SetPal(bool value) { Fimg_processings->SetPal(value); }
  int Width() const;
  int Height() const;
  int stt_width() const { return 720; }
  int stt_height() const { return Pal() ? 576 : 480; }
  QString output_resolution_name() const;
  QString video_standard_name() const;
  // "MPEG-2 PAL (25 Fps) 16:9 FULL D1 (720x576)"; empty without a video output.
  QString output_video_description() const;

  // Microseconds: the longest file at each position, summed, and the menu.
  int64_t duration() const;
  int64_t menu_duration() const { return Fmenu_duration; }
  void Setmenu_duration(int64_t value) { Fmenu_duration = value; }
  int64_t output_audio_bitrate() const;
  // Bytes of audio over the duration, with the program stream's overhead.
  int64_t output_audio_size() const;
  int64_t output_stt_bitrate() const;
  int64_t output_stt_size() const;

  // Tree nodes of a view of the title set and of its files; not owned.
  void* visu_node() const { return Fvisu_node; }
  void Setvisu_node(void* value) { Fvisu_node = value; }
  void* FileSet_node() const { return FFileSet_node; }
  void SetFileSet_node(void* value) { FFileSet_node = value; }

 private:
  int StreamsOfType(int type) const;
  double Seconds() const;

  std::unique_ptr<TChapter_collection> FChapters;
  // Before the files: their streams unlink themselves from the outputs when freed.
  std::unique_ptr<TTitleset_output> Foutput;
  std::unique_ptr<Tinput_files> FFileSet;
  std::unique_ptr<TImageProcessings> Fimg_processings;
  std::unique_ptr<TMenu_Customizers> Fsnaps;
  std::unique_ptr<TChapter_customizer> Ftitle_menu;
  void* Fvisu_node = nullptr;
  void* FFileSet_node = nullptr;
  int Fpass_count = 1;
  int64_t Fmenu_duration = 0;
};
