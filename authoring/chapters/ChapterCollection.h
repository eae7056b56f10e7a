#pragma once
// The chapter points of a title or an encode, sorted by start. Each chapter is also the
// chapter menu's customizer for it (its caption and picture). While a title is encoded
// the list follows the frames, marks the chapters reached with their real starts and
// may add chapters at a fixed period.

#include <cstdint>

#include "authoring/menu/MenuCustomizer.h"
#include "media/model/AvFileTypes.h"

class TMenu_Template;

class Tchapter : public TChapter_customizer {
 public:
  explicit Tchapter(TCollection* Collection = nullptr);

  int32_t Cell_Id = -1;
  int32_t tag = 0;
  void* visu_node = nullptr;

  int64_t start_pts() const { return Fstart_pts; }
  // The picture's start follows while it was the chapter's start.
  void Setstart_pts(int64_t value);
  // Microseconds; NO_TIME until the encoder reaches the chapter.
  int64_t real_start_pts() const { return Freal_start_pts; }
  void Setreal_start_pts(int64_t value) { Freal_start_pts = value; }
  int64_t best_pts() const { return Freal_start_pts != NO_TIME ? Freal_start_pts : Fstart_pts; }
  int64_t AsMillisecond() const { return best_pts() / 1000; }
  int64_t AsSecond() const { return best_pts() / 1000000; }
  int64_t AsMinute() const { return best_pts() / 60000000; }
  double AsDateTime() const { return static_cast<double>(best_pts()) / 86400000000.0; }
  void SetAsMillisecond(int64_t v) { SetStartDirect(v * 1000); }
  void SetAsSecond(int64_t v) { SetStartDirect(v * 1000000); }
  void SetAsMinute(int64_t v) { SetStartDirect(v * 60000000); }
  void SetAsDateTime(double v) { SetStartDirect(static_cast<int64_t>(v * 86400000000.0)); }
  // The caption with "<c>" (and "%d") as the chapter's number and "<cc>" as the count.
  QString final_text_label() const;

  void SetStartDirect(int64_t v);
  void AssignTo(TPersistent& Dest) const override;
  const TMenuProps& PublishedProps() const override;

 private:
  int64_t Fstart_pts = 0;
  int64_t Freal_start_pts = NO_TIME;
};

class TChapter_collection : public TMenu_Customizers, public IPublished {
 public:
  explicit TChapter_collection(TPersistent* Owner);

  Tchapter* Chapters(int i) const { return static_cast<Tchapter*>(Item(i)); }
  Tchapter* AddChapter() { return static_cast<Tchapter*>(Add()); }

  int64_t Auto_add_period = NO_TIME;
  QString chapter_name_format = QStringLiteral("Chapter #%d");
  int Current_Chapter_Index = 0;
  void* visu_node = nullptr;
  int max_chapters() const { return Fmax_chapters; }
  // Chapters beyond a new limit are deleted from the end.
  void Setmax_chapters(int value);
  Tchapter* Current_chapter() const { return Chapters(Current_Chapter_Index); }

  void Add_first_chapter();
  bool Add_Chapters(int Number, int64_t EachMicroSecond);
  Tchapter* Insert_chapter(int64_t AtMicroSecond);
  Tchapter* Add_New_Chapter(int64_t atMicrosecond);
  int ModifyChapter(int Index, int64_t NewTime);
  void Exchange(int I1, int I2);
  void Sort();
  int Remove_chapters(int64_t FromMicroSecond, int64_t Duration);

  void prepare();
  bool switch_needed(int64_t pts, Tchapter*& run_chapter);
  Tchapter* SetNext(int64_t vobu_start_pts, bool& new_chapter);
  bool InNewChapter(int64_t vobu_start_pts) const;
  Tchapter* Select(int64_t pts, bool can_select_inactive);
  bool Apply_template(const TMenu_Template& Tmpl);

  void AssignTo(TPersistent& Dest) const override;
  const TMenuProps& PublishedProps() const override;

 private:
  bool has_room() const { return Fmax_chapters == 0 || Fmax_chapters > Count(); }
  Tchapter* add_at(int64_t at);
  Tchapter* automatic_chapter();
  bool FindChapter(Tchapter*& item, int64_t value) const;

  int Fmax_chapters = 99;
};
