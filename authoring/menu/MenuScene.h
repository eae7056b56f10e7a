#pragma once
// One screen of a menu: blocks of graphics, buttons, align groups and audio on a page of
// given size, played as an intro, a looping main part and an outro; and the pages of a
// template.

#include <memory>
#include <vector>

#include "authoring/menu/AlignGroup.h"
#include "authoring/menu/AudioSource.h"
#include "authoring/menu/InternalPgc.h"
#include "authoring/menu/MenuBlock.h"
#include "authoring/menu/MenuButton.h"

class TMenu_Template;
class TMenu_Customizers;

class TMenu_Scene : public TCollectionItem, public IPublished {
 public:
  explicit TMenu_Scene(TCollection* Collection = nullptr);

  QString name, thumb;
  EMenuStyle style = MNUS_UNSPECIFIED;
  int32_t kind_index = 0;
  int32_t Width = 0, Height = 0;
  int64_t intro_duration_ = 0, main_duration_ = 0, outro_duration_ = 0;
  int64_t intro_duration() const { return intro_duration_; }
  int64_t main_duration() const { return main_duration_; }
  int64_t outro_duration() const { return outro_duration_; }
  void Setdurations(int64_t intro, int64_t main, int64_t outro);

  Taudio_sources& audios() const { return *Faudios; }
  TMenu_Blocks& blocks() const { return *Fblocks; }
  TMenu_Buttons& buttons() const { return *Fbuttons; }
  TAlign_Groups& aligns() const { return *Faligns; }
  TInternal_PGCS& PGC_List() const { return *FPGC_List; }

  int32_t render_width = 0, render_height = 0;
  uint16_t Base_VobID = 0;
  uint8_t Menu_type = 0;
  int32_t Ref_count() const { return FRef_count; }
  void AddRef() { ++FRef_count; }

  int32_t stt_render_width() const { return Fstt_render_width; }
  int32_t stt_render_height() const { return Fstt_render_height; }
  // The buttons' scale and clip follow; false (nothing changed) on a page without that size.
  bool Setstt_render_width(int32_t value);
  bool Setstt_render_height(int32_t value);
  float X_Scale() const;
  float Y_Scale() const;

  TMenu_Template* owner_template() const;
  void Clear();
  int64_t total_duration() const { return intro_duration_ + main_duration_ + outro_duration_; }
  EMenuLocations content() const;
  TMenu_Scene* next_page() const { return page_at(1); }
  TMenu_Scene* prev_page() const { return page_at(-1); }

  int64_t TimeStamp_Absolute(int64_t Ts, EMenuPart Origin) const;
  int64_t TimeStamp_Relative(int64_t Ts, EMenuPart Origin) const;
  bool TimeStamp_Check(int64_t Ts, EMenuPart Origin) const;

  bool findgraphic(EMenuLocation location, int32_t parameter, EGraphicType gtype, TMenu_Graphic*& gfx) const;
  int listgraphics(EMenuLocation loc, EGraphicType gtype, std::vector<TMenu_Graphic*>& L,
                   bool ListNotcustomizable) const;
  int list_all_graphics(EMenuLocations loc, std::vector<TMenu_Graphic*>& L) const;
  int list_all_Buttons(EMenuLocations loc, std::vector<TMenu_Button*>& L) const;
  int Change_content(EMenuLocation Src, EMenuLocation Dst);
  // Drops every graphic whose file name holds Fn, case ignored on both sides.
  void RemoveGfxWithfile(const QString& Fn);
  // Keeps one variant of each item for the language.
  void Select_with_locale(int32_t aLocale);
  int Build_File_List(QStringList* Fl) const;
  void make_path_absolute(const QString& load_path);
  void make_path_relative(const QString& load_path);
  int PGC_Count() const { return FPGC_List->Count(); }
  // Points the button's command at the chain that carries out Action with Link: the
  // page's outro when the button plays it first, else a link-only chain; either made
  // with CurPGC_Id or reused. Answers the chain.
  TInternal_PGC* Link_Button(TMenu_Button& button, EPGCAction Action, uint16_t Link, uint16_t& CurPGC_Id);

  // Align groups.
  int list_all_align(int group, std::vector<IVisualItem*>& L) const;
  static TMenuRect Center_Rect(const std::vector<IVisualItem*>& L);
  TMenuRect Gfx_Center_Rect(EMenuLocations Loc) const;
  TMenuRect Btn_Center_Rect(EMenuLocations Loc) const;
  bool Realign();

  // Customizers for the page's customizable items.
  int build_customizations(TMenu_Customizers& cust_list) const;

  void AssignTo(TPersistent& Dest) const override;
  const TMenuProps& PublishedProps() const override;

 private:
  TMenu_Scene* page_at(int step) const;

  std::unique_ptr<Taudio_sources> Faudios;
  std::unique_ptr<TMenu_Blocks> Fblocks;
  std::unique_ptr<TMenu_Buttons> Fbuttons;
  std::unique_ptr<TAlign_Groups> Faligns;
  std::unique_ptr<TInternal_PGCS> FPGC_List;
  int32_t Fstt_render_width = 0, Fstt_render_height = 0;
  int32_t FRef_count = 0;
};

class TMenu_Scenes : public TCollectionOf<TMenu_Scene> {
 public:
  TMenu_Scenes(TPersistent* Owner, TypedFactory ItemClass);

  uint16_t aud_settings_PGC = 0, stt_settings_PGC = 0;

  TMenu_Scene* get_page(EMenuStyle kind, int32_t Tag) const;
  int IndexOfPage(EMenuStyle kind, int Index) const;
  bool findbutton(EMenuLocation location, int32_t parameter, TMenu_Scene*& Page, TMenu_Button*& Button) const;
  bool findgraphic(EMenuLocation location, int32_t parameter, EGraphicType gtype, TMenu_Scene*& Page,
                   TMenu_Graphic*& gfx) const;
  int listgraphics(EMenuStyle page, EMenuLocation location, EGraphicType gtype, std::vector<TMenu_Graphic*>& List,
                   bool ListNotcustomizable) const;
  int CountPagesWithContent(EMenuLocations set) const;
  int CountButtonsAt(EMenuLocation location) const;
  void make_path_absolute(const QString& load_path);
  void make_path_relative(const QString& load_path);
  int build_global_customizations(TMenu_Customizers& cust_list, EMenuStyles kinds) const;
  // Builds the list again and carries the earlier choices over.
  int merge_global_customizations(TMenu_Customizers& cust_list, EMenuStyles kinds) const;

  void AssignTo(TPersistent& Dest) const override;
};
