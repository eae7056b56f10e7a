#pragma once
// The user's content for a customizable item of a template (text, picture, video or
// audio), what applying it does to the item, and when its source plays.

#include <functional>
#include <memory>

#include "authoring/menu/MenuGraphic.h"

class ITextMetrics;
class TTypeSettingEntry;
class TTypeSettingList;

class TTime_Slice : public TCollectionItem, public IPublished {
 public:
  using TCollectionItem::TCollectionItem;
  int64_t start_pts = 0, end_pts = 0;
  int64_t Duration() const { return end_pts - start_pts; }
  void SetDuration(int64_t v) { end_pts = start_pts + v; }
  // The summed durations of the slices before this one.
  int64_t time_offset() const;
  bool InOffset(int64_t TimeStamp) const;
  void AssignTo(TPersistent& Dest) const override;
  const TMenuProps& PublishedProps() const override;
};

class TTime_Slices : public TCollectionOf<TTime_Slice> {
 public:
  explicit TTime_Slices(TPersistent* Owner);
  int64_t start_pts() const { return Count() ? Items(0)->start_pts : 0; }
  // Moves every slice so that the first starts at value.
  void Setstart_pts(int64_t value);
  int64_t end_pts() const { return Count() ? Items(Count() - 1)->end_pts : 0; }
  int64_t duration() const;
  void Build_time_slices(int64_t from_pts, int64_t Slice_duration, int NFragment, int64_t Each_time);
  // The slice that a looping play reaches at time_offset; the offset becomes relative to it.
  TTime_Slice* find_offset(int64_t& time_offset, int64_t& loop_count) const;
  bool In_Time_Slice(int64_t Pts) const;
  void offset_time_slices(int64_t Pts);
  void Sort();
};

class TMenu_customizer : public TMenu_Graphic {
 public:
  explicit TMenu_customizer(TCollection* Collection = nullptr);

  EGraphicType original_type() const { return Foriginal_type; }
  void Setoriginal_type(EGraphicType v) { Foriginal_type = v; }
  EMenuStyle menu_style() const { return Fmenu_style; }
  void Setmenu_style(EMenuStyle v) { Fmenu_style = v; }
  Esnap_action cust_action() const { return Fcust_action; }
  void Setcust_action(Esnap_action v) { Fcust_action = v; }
  TTime_Slices& time_slices() const { return *Ftime_slices; }
  // Takes the slices over (the writer replaces the reference).
  void Settime_slices(std::unique_ptr<TTime_Slices> value);

  // Writing the content marks the customizer as a replacement.
  void Setvalue(const QString& v) override;
  void Setsrc_start_pts(int64_t v) override;
  virtual QString text_value() const;
  virtual void Settext_value(const QString& v);
  virtual bool text_overflow() const;
  bool Ftext_overflow = false;
  QString Unique_ID;

  // Caption fitting against the template's styles TSL; metrics: how text is measured
  // (null: Qt's text engine).
  // Sets the overflow flag when the caption does not fit its box.
  void fit(TTypeSettingList& TSL, const ITextMetrics* metrics = nullptr);
  // Whether txt fits the caption's box in the style txt_style; true for an empty text
  // or a box without a size.
  bool check_fit(TTypeSettingList& TSL, const QString& txt, const QString& txt_style,
                 const ITextMetrics* metrics = nullptr) const;
  // Lowers the font of the caption's style (OTSE, shared by every item using it) until
  // the caption fits; the sizes are in points.
  bool text_reduce(TTypeSettingList& TSL, TTypeSettingEntry*& OTSE, int& old_size, int& new_size,
                   const ITextMetrics* metrics = nullptr);
  // Cuts the caption until it fits; when nothing of it would remain, keeps it and shrinks
  // the style's font instead, new_text telling the sizes. False for an empty caption.
  bool text_truncate(TTypeSettingList& TSL, QString& old_text, QString& new_text,
                     const ITextMetrics* metrics = nullptr);

  bool Equal(const TLoadable_element& Src) const override;
  void AssignTo(TPersistent& Dest) const override;
  const TMenuProps& PublishedProps() const override;

 protected:
  static TMenuProps CustomizerProps();
  // What fitting measures: the caption's text, the name of its style and its box.
  virtual QString caption_text() const { return value(); }
  virtual void Setcaption_text(const QString& v) { Setvalue(v); }
  virtual QString caption_style() const { return Style(); }
  virtual int32_t caption_width() const { return Width(); }
  virtual int32_t caption_height() const { return Height(); }
  // Whether fit measures this customizer at all.
  virtual bool fits_caption() const { return original_type() == GT_TEXT; }

 private:
  bool has_box() const { return caption_width() > 0 && caption_height() > 0; }
  // A copy of the named style rendering to the caption's box.
  void BoxStyle(TTypeSettingEntry& copy, TTypeSettingList& TSL, const QString& style) const;

  EGraphicType Foriginal_type = GT_TEXT;
  EMenuStyle Fmenu_style = MNUS_UNSPECIFIED;
  Esnap_action Fcust_action = SNAPACTION_NOCHANGES;
  std::unique_ptr<TTime_Slices> Ftime_slices;
};

class TChapter_customizer : public TMenu_customizer {
 public:
  explicit TChapter_customizer(TCollection* Collection = nullptr) : TMenu_customizer(Collection) {}

  bool have_bg = false, have_text = false;
  Esnap_action text_action() const { return Ftext_action; }
  void Settext_action(Esnap_action v) { Ftext_action = v; }
  QString text_value() const override { return Ftext_value; }
  void Settext_value(const QString& v) override;
  bool text_overflow() const override { return have_text && Ftext_overflow; }
  const QString& text_style() const { return Ftext_style; }
  void Settext_style(const QString& v) { Ftext_style = v; }
  int32_t text_width = 0, text_height = 0;
  bool Active() const { return FActive; }
  void SetActive(bool v) { FActive = v; }

  // Takes a template graphic's caption box or picture settings.
  void Cust_Init(const TMenu_Graphic& Cust);

  bool Equal(const TLoadable_element& Src) const override;
  void AssignTo(TPersistent& Dest) const override;
  const TMenuProps& PublishedProps() const override;

 protected:
  static TMenuProps ChapterCustomizerProps();
  QString caption_text() const override { return Ftext_value; }
  void Setcaption_text(const QString& v) override { Settext_value(v); }
  QString caption_style() const override { return Ftext_style; }
  int32_t caption_width() const override { return text_width; }
  int32_t caption_height() const override { return text_height; }
  bool fits_caption() const override { return true; }

 private:
  Esnap_action Ftext_action = SNAPACTION_NOCHANGES;
  QString Ftext_value, Ftext_style;
  bool FActive = true;
};

class TMenu_Customizers : public TCollectionOf<TMenu_customizer> {
 public:
  using TShortenTextEvent =
      std::function<void(TMenu_Customizers&, const QString& Original, QString& Shortened, int RecLen)>;
  explicit TMenu_Customizers(TPersistent* Owner);
  TMenu_Customizers(TPersistent* Owner, TypedFactory ItemClass);

  bool Find(EMenuStyles Menu_Styles, EMenuLocation location, EGraphicType gfx_type, TMenu_customizer*& aSnap) const;
  bool Find(EMenuStyle kind, EMenuLocation location, EGraphicType gfx_type, TMenu_customizer*& aSnap) const;
  bool Find(EMenuStyle kind, EMenuLocation location, EGraphicType gfx_type, int32_t param,
            TMenu_customizer*& aSnap) const;
  bool Find(EMenuStyle kind, EMenuLocation location, int32_t param, TMenu_customizer*& aSnap) const;
  bool Find(const QString& UniqueID, TMenu_customizer*& aSnap) const;
  // The customizers of a location (and type) whose page kind is in the set (any when empty).
  int GetSnapList(EMenuStyles Menu_Styles, EMenuLocation location, EGraphicType gfx_type,
                  std::vector<TMenu_customizer*>* L) const;
  int GetSnapList(EMenuStyles Menu_Styles, EMenuLocation location, std::vector<TMenu_customizer*>* L) const;
  // Deletes every customizer equal to an earlier one.
  int Cleanup();
  int ApplyToAllMenus(const TMenu_customizer& ASnap);
  // The user's earlier choices in old carried onto the matching customizers.
  int merge(const TMenu_Customizers& old);
  // By page kind, type and overflow, then higher types first, then location.
  void Sort();
  int nb_groups() const;
  // Texts longer than their allowed length (src_start_pts characters) are cut.
  int Shorten_text();

  void* visu_node = nullptr;
  TShortenTextEvent OnShortenText;
};
