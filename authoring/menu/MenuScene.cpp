/*
 * Models a menu page and the list of pages in a template. A page owns its blocks with their
 * graphics, its buttons, audio sources, align groups and program chains, and the methods mostly
 * walk these collections to search, retag, prune, align or copy them. TMenu_Scenes repeats many of
 * these calls over its pages. build_customizations() turns the replaceable items into customizers,
 * and merge_global_customizations() rebuilds that list around the choices already made. Sizes must
 * be set before the stt render sizes, which derive the button scales from them.
 */
#include "authoring/menu/MenuScene.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "authoring/menu/MenuCustomizer.h"
#include "authoring/menu/MenuTemplate.h"
#include "foundation/system/PathText.h"

// The child collections get this page as their owner, the same kind of link that owner_template()
// follows from the page upward.
TMenu_Scene::TMenu_Scene(TCollection* Collection)
    : TCollectionItem(Collection),
      Faudios(std::make_unique<Taudio_sources>(this)),
      Fblocks(std::make_unique<TMenu_Blocks>(this)),
      Fbuttons(std::make_unique<TMenu_Buttons>(this)),
      Faligns(std::make_unique<TAlign_Groups>(this)),
      FPGC_List(std::make_unique<TInternal_PGCS>(this)) {}

void TMenu_Scene::Setdurations(int64_t intro, int64_t main, int64_t outro) {
  intro_duration_ = intro;
  main_duration_ = main;
  outro_duration_ = outro;
}

// Sets the buttons' horizontal scale and clip limit together: 720 on a page 1024 wide gives about
// 0.703. A later change of Width does not update the scale, so this has to be called again after
// it.
bool TMenu_Scene::Setstt_render_width(int32_t value) {
  if (Width == 0) return false;  // no scale without a page width
  Fstt_render_width = value;
  Fbuttons->x_scale = static_cast<float>(value) / static_cast<float>(Width);
  Fbuttons->clip_width = value;
  return true;
}

bool TMenu_Scene::Setstt_render_height(int32_t value) {
  if (Height == 0) return false;
  Fstt_render_height = value;
  Fbuttons->y_scale = static_cast<float>(value) / static_cast<float>(Height);
  Fbuttons->clip_height = value;
  return true;
}

float TMenu_Scene::X_Scale() const {
  // Falls back to 1 when no render width is set or the page has no width, which also avoids
  // dividing by zero.
  return render_width != 0 && Width != 0 ? static_cast<float>(render_width) / static_cast<float>(Width) : 1.0f;
}
float TMenu_Scene::Y_Scale() const {
  return render_height != 0 && Height != 0 ? static_cast<float>(render_height) / static_cast<float>(Height) : 1.0f;
}

// Null for a page outside a template, so callers must check it, as
// TMenu_Graphic::used_typesetting() does.
TMenu_Template* TMenu_Scene::owner_template() const {
  return Collection() ? dynamic_cast<TMenu_Template*>(Collection()->Owner()) : nullptr;
}

// style, kind_index, thumb, the align groups and the chain list keep their values.
void TMenu_Scene::Clear() {
  Width = Height = 0;
  intro_duration_ = main_duration_ = outro_duration_ = 0;
  name.clear();
  Fblocks->Clear();
  Fbuttons->Clear();
  Faudios->Clear();
}

// Collects the locations of the graphics as a bit set; a location that just a button has is not in
// it.
EMenuLocations TMenu_Scene::content() const {
  EMenuLocations set = 0;
  for (int b = 0; b < Fblocks->Count(); ++b)
    for (int g = 0; g < Fblocks->Items(b)->Gfx().Count(); ++g)
      set |= MenuLocations({Fblocks->Items(b)->Gfx().Items(g)->Location()});
  return set;
}

// Finds a sibling of the same style by kind_index, not by list position: step 1 is the next page
// of the kind and -1 the one before. Null when there is none or the page is in no TMenu_Scenes.
TMenu_Scene* TMenu_Scene::page_at(int step) const {
  const auto* pages = dynamic_cast<const TMenu_Scenes*>(Collection());
  if (!pages) return nullptr;
  for (int i = 0; i < pages->Count(); ++i) {
    TMenu_Scene* p = pages->Items(i);
    if (p != this && p->style == style && p->kind_index == kind_index + step) return p;
  }
  return nullptr;
}

// Turns a time within a part into a time on the whole page. With an intro of 100 and a main part
// of 500, time 20 of the outro becomes 620. TimeStamp_Relative() undoes it; for MNUP_NONE and
// MNUP_INTRO both return Ts unchanged.
int64_t TMenu_Scene::TimeStamp_Absolute(int64_t Ts, EMenuPart Origin) const {
  if (Origin == MNUP_MAIN) return Ts + intro_duration_;
  if (Origin == MNUP_OUTRO) return Ts + intro_duration_ + main_duration_;
  return Ts;
}

int64_t TMenu_Scene::TimeStamp_Relative(int64_t Ts, EMenuPart Origin) const {
  if (Origin == MNUP_MAIN) return Ts - intro_duration_;
  if (Origin == MNUP_OUTRO) return Ts - intro_duration_ - main_duration_;
  return Ts;
}

bool TMenu_Scene::TimeStamp_Check(int64_t Ts, EMenuPart Origin) const {
  // A page with no length set puts no limit on times.
  if (total_duration() == 0) return true;
  switch (Origin) {
    case MNUP_NONE: return Ts >= 0 && Ts <= total_duration();
    case MNUP_INTRO: return Ts >= 0 && Ts <= intro_duration_;
    // A time in the main part may be negative as long as it does not fall before the start of the
    // page: with an intro of 100 and a main part of 500, -100 to 500 pass. The outro is treated
    // the same way.
    case MNUP_MAIN: return Ts + intro_duration_ >= 0 && Ts <= main_duration_;
    case MNUP_OUTRO: return Ts + intro_duration_ + main_duration_ >= 0 && Ts <= outro_duration_;
  }
  return false;
}

// Returns the first match in block order. GT_ALL accepts graphics of whatever type, and gfx is
// left untouched when nothing matches.
bool TMenu_Scene::findgraphic(EMenuLocation location, int32_t parameter, EGraphicType gtype,
                              TMenu_Graphic*& gfx) const {
  for (int b = 0; b < Fblocks->Count(); ++b)
    for (int g = 0; g < Fblocks->Items(b)->Gfx().Count(); ++g) {
      TMenu_Graphic* x = Fblocks->Items(b)->Gfx().Items(g);
      if (x->Location() == location && x->param() == parameter && (gtype == GT_ALL || x->gfx_type() == gtype)) {
        gfx = x;
        return true;
      }
    }
  return false;
}

int TMenu_Scene::listgraphics(EMenuLocation loc, EGraphicType gtype, std::vector<TMenu_Graphic*>& L,
                              bool ListNotcustomizable) const {
  int n = 0;
  for (int b = 0; b < Fblocks->Count(); ++b)
    for (int g = 0; g < Fblocks->Items(b)->Gfx().Count(); ++g) {
      TMenu_Graphic* x = Fblocks->Items(b)->Gfx().Items(g);
      // The type has to match exactly here; unlike in findgraphic(), GT_ALL is no wildcard.
      if (x->gfx_type() == gtype && x->Location() == loc && (x->customizable() || ListNotcustomizable)) {
        // Appends without clearing L, which lets TMenu_Scenes::listgraphics() gather several pages
        // into one list.
        L.push_back(x);
        ++n;
      }
    }
  return n;
}

int TMenu_Scene::list_all_graphics(EMenuLocations loc, std::vector<TMenu_Graphic*>& L) const {
  int n = 0;
  for (int b = 0; b < Fblocks->Count(); ++b)
    for (int g = 0; g < Fblocks->Items(b)->Gfx().Count(); ++g) {
      TMenu_Graphic* x = Fblocks->Items(b)->Gfx().Items(g);
      if (InLocations(loc, x->Location())) {
        L.push_back(x);
        ++n;
      }
    }
  return n;
}

int TMenu_Scene::list_all_Buttons(EMenuLocations loc, std::vector<TMenu_Button*>& L) const {
  int n = 0;
  for (int i = 0; i < Fbuttons->Count(); ++i)
    if (InLocations(loc, Fbuttons->Items(i)->location())) {
      L.push_back(Fbuttons->Items(i));
      ++n;
    }
  return n;
}

// Retags graphics and buttons together, so that a button and the graphics sharing its location
// stay matched. The result counts both.
int TMenu_Scene::Change_content(EMenuLocation Src, EMenuLocation Dst) {
  int n = 0;
  for (int b = 0; b < Fblocks->Count(); ++b)
    for (int g = 0; g < Fblocks->Items(b)->Gfx().Count(); ++g) {
      TMenu_Graphic* x = Fblocks->Items(b)->Gfx().Items(g);
      if (x->Location() == Src) {
        x->SetLocation(Dst);
        ++n;
      }
    }
  for (int i = 0; i < Fbuttons->Count(); ++i)
    if (Fbuttons->Items(i)->location() == Src) {
      Fbuttons->Items(i)->Setlocation(Dst);
      ++n;
    }
  return n;
}

void TMenu_Scene::RemoveGfxWithfile(const QString& Fn) {
  for (int b = 0; b < Fblocks->Count(); ++b) {
    TMenu_Graphics& gfx = Fblocks->Items(b)->Gfx();
    // Runs backwards because Delete() moves the later items down, which would make a forward loop
    // skip one. Fn may match a part of the value.
    for (int g = gfx.Count() - 1; g >= 0; --g)
      if (gfx.Items(g)->value().contains(Fn, Qt::CaseInsensitive)) gfx.Delete(g);
  }
}

namespace {
// Keeps one of each set of equivalent items that differ only in language.
template <class Collection, class Equivalent>
void PruneLocales(Collection& items, int32_t aLocale, Equivalent equivalent) {
  for (int j = 0; j < items.Count() - 1; ++j) {
    int current = j;
    int k = current + 1;
    while (k < items.Count()) {
      auto* cur = items.Items(current);
      auto* other = items.Items(k);
      // Equivalent items with the same language are not variants of each other, so both stay.
      if (equivalent(*cur, *other) && cur->Locale() != other->Locale()) {
        // Language 0 serves as the fallback that suits whatever language is asked for.
        const bool otherFits = other->Locale() == aLocale || other->Locale() == 0;
        // The wanted language beats 0, and 0 beats the others. With aLocale 2 and equivalent items
        // in languages 1, 2 and 0, the first gives way to the second, which then holds its place
        // and the third is deleted.
        if (cur->Locale() != aLocale && otherFits) {
          items.Delete(current);
          k -= 1;  // the item from k moved down one place and becomes the current one
          current = k;
          ++k;
        } else {
          items.Delete(k);
        }
      } else {
        ++k;
      }
    }
  }
}
}  // namespace

// Deletes for good, so the page cannot be switched to another language afterwards. Graphics are
// matched within their own block, buttons across the page.
void TMenu_Scene::Select_with_locale(int32_t aLocale) {
  for (int b = 0; b < Fblocks->Count(); ++b)
    PruneLocales(Fblocks->Items(b)->Gfx(), aLocale,
                 [](const TMenu_Graphic& a, const TMenu_Graphic& c) { return a.is_equivalent(c); });
  PruneLocales(*Fbuttons, aLocale, [](const TMenu_Button& a, const TMenu_Button& c) { return a.is_equivalent(c); });
}

// With a null Fl the files are just counted, so the count on the page level can be had without
// building a list.
int TMenu_Scene::Build_File_List(QStringList* Fl) const {
  int n = 0;
  if (!thumb.isEmpty()) {
    ++n;
    if (Fl) Fl->append(thumb);
  }
  for (int i = 0; i < Fblocks->Count(); ++i) n += Fblocks->Items(i)->Build_File_List(Fl);
  for (int i = 0; i < Fbuttons->Count(); ++i) n += Fbuttons->Items(i)->Build_File_List(Fl);
  for (int i = 0; i < Faudios->Count(); ++i) n += Faudios->Items(i)->Build_File_List(Fl);
  return n;
}

void TMenu_Scene::make_path_absolute(const QString& load_path) {
  // An empty thumb means there is none and is left empty, not expanded into a path.
  if (!thumb.isEmpty()) thumb = ExpandRelativePath(load_path, thumb);
  for (int i = 0; i < Fblocks->Count(); ++i) Fblocks->Items(i)->make_path_absolute(load_path);
  for (int i = 0; i < Fbuttons->Count(); ++i) Fbuttons->Items(i)->make_path_absolute(load_path);
  for (int i = 0; i < Faudios->Count(); ++i) Faudios->Items(i)->make_path_absolute(load_path);
}

void TMenu_Scene::make_path_relative(const QString& load_path) {
  thumb = MakeRelativePath(load_path, thumb);
  for (int i = 0; i < Fblocks->Count(); ++i) Fblocks->Items(i)->make_path_relative(load_path);
  for (int i = 0; i < Fbuttons->Count(); ++i) Fbuttons->Items(i)->make_path_relative(load_path);
  for (int i = 0; i < Faudios->Count(); ++i) Faudios->Items(i)->make_path_relative(load_path);
}

// group is the index of an align group in the page's list, which is how Realign() passes it.
int TMenu_Scene::list_all_align(int group, std::vector<IVisualItem*>& L) const {
  int n = 0;
  for (int b = 0; b < Fblocks->Count(); ++b) {
    TMenu_Block* block = Fblocks->Items(b);
    if (block->align_group() == group) L.push_back(block);
    for (int g = 0; g < block->Gfx().Count(); ++g)
      if (block->Gfx().Items(g)->align_group() == group) {
        L.push_back(block->Gfx().Items(g));
        ++n;
      }
  }
  for (int i = 0; i < Fbuttons->Count(); ++i)
    if (Fbuttons->Items(i)->align_group() == group) {
      L.push_back(Fbuttons->Items(i));
      ++n;
    }
  return n;
}

// Spans the centers of the items, not their outlines, so an item's own size does not affect the
// result.
TMenuRect TMenu_Scene::Center_Rect(const std::vector<IVisualItem*>& L) {
  TMenuRect r{INT32_MAX, INT32_MAX, 0, 0};
  for (const IVisualItem* item : L) {
    const TMenuPoint c = item->Center();
    r.Left = std::min(r.Left, c.X);
    r.Top = std::min(r.Top, c.Y);
    r.Right = std::max(r.Right, c.X);
    r.Bottom = std::max(r.Bottom, c.Y);
  }
  // Replaces the starting value when no item lowered it; an empty list thus gives 0,0,0,0.
  if (r.Left == INT32_MAX) r.Left = r.Right;
  if (r.Top == INT32_MAX) r.Top = r.Bottom;
  return r;
}

TMenuRect TMenu_Scene::Gfx_Center_Rect(EMenuLocations Loc) const {
  std::vector<TMenu_Graphic*> g;
  list_all_graphics(Loc, g);
  // The pointers are converted one by one into a new vector, since IVisualItem is a second base of
  // TMenu_Graphic and its address can differ from the graphic's own.
  return Center_Rect(std::vector<IVisualItem*>(g.begin(), g.end()));
}

TMenuRect TMenu_Scene::Btn_Center_Rect(EMenuLocations Loc) const {
  std::vector<TMenu_Button*> b;
  list_all_Buttons(Loc, b);
  return Center_Rect(std::vector<IVisualItem*>(b.begin(), b.end()));
}

// Moves the items of partly filled align groups to suit the slots in use. True means that at least
// one group was laid out, even if its items already stood in the right place.
bool TMenu_Scene::Realign() {
  bool moved = false;
  for (int gi = 0; gi < Faligns->Count(); ++gi) {
    const TAlign_Group& g = *Faligns->Items(gi);
    std::vector<IVisualItem*> L;
    if (list_all_align(gi, L) == 0) continue;
    // A group without slots cannot place anything (the value of a new group).
    if (g.Modulo <= 0) continue;
    int a = INT_MIN;
    // An item's slot is param modulo the slot count, so params 6 to 9 in a group of 6 take slots 0
    // to 3. a becomes the highest slot in use.
    for (const IVisualItem* item : L) a = std::max(a, item->param() % g.Modulo);
    // When the last slot is taken the designed layout is kept: with a Modulo of 6, slots 0 to 3
    // are realigned, but an item in slot 5 leaves the group as it is.
    if (a < 0 || a == g.Modulo - 1) continue;
    // A group without a width leaves X alone, and one without a height leaves Y alone.
    const bool horizontal = g.width > 0, vertical = g.height > 0;
    if (!horizontal && !vertical) continue;
    // Measured once before anything moves, so the relative cases shift the items by the same
    // offset and keep their spacing.
    const TMenuRect R = Center_Rect(L);
    // x and y are a new center when absolute is set and an offset otherwise; the axis the group
    // does not control is put back to its old value.
    const auto move = [&](IVisualItem* item, int32_t x, int32_t y, bool absolute) {
      const TMenuPoint c = item->Center();
      TMenuPoint to = absolute ? TMenuPoint{x, y} : TMenuPoint{c.X + x, c.Y + y};
      if (!horizontal) to.X = c.X;
      if (!vertical) to.Y = c.Y;
      item->SetCenter(to);
    };
    const auto round = [](double v) { return static_cast<int32_t>(std::nearbyint(v)); };
    switch (g.Align) {
      case ALIGN_TOPLEFT:
        for (IVisualItem* item : L) move(item, g.Left - R.Left, g.Top - R.Top, false);
        break;
      case ALIGN_CENTER:
        // The middle of the centers goes to the middle of the group. With Left 100, width 400 and
        // centers from 20 to 120 the offset is 100 + (400 - 140) / 2 = 230, giving 250 to 350
        // around 300.
        for (IVisualItem* item : L)
          move(item, g.Left + (g.width - R.Right - R.Left) / 2, g.Top + (g.height - R.Top - R.Bottom) / 2, false);
        break;
      case ALIGN_BOTTOMRIGHT:
        for (IVisualItem* item : L) move(item, g.Left + g.width - R.Right, g.Top + g.height - R.Bottom, false);
        break;
      case ALIGN_SPACE_EQUALLY:
        // One slot has no distance to share out, and a is the divisor below. The continue goes on
        // to the next group, so this one does not count as moved.
        if (a == 0) continue;
        for (IVisualItem* item : L) {
          const int s = item->param() % g.Modulo;
          // The first and the highest used slot land on the group's edges: width 300 and a = 3 put
          // the centers at 0, 100, 200 and 300 from Left. With both sizes set the slots run along
          // the diagonal.
          move(item, round(double(s) * g.width / a) + g.Left, round(double(s) * g.height / a) + g.Top, true);
        }
        break;
      case ALIGN_SPACE_EQUALLY_WITH_MARGIN: {
        const int n = a + 1;
        // Half a slot is kept free at either end: width 400 with 4 slots gives a margin of 50 and
        // centers at 50, 150, 250 and 350 from Left.
        const int32_t mx = g.width / (2 * n), my = g.height / (2 * n);
        for (IVisualItem* item : L) {
          const int s = item->param() % g.Modulo;
          move(item, round(double(s) * g.width / n) + g.Left + mx, round(double(s) * g.height / n) + g.Top + my, true);
        }
        break;
      }
    }
    moved = true;
  }
  return moved;
}

// Appends one customizer for each replaceable graphic or audio source of the page and returns how
// many were added; cust_list is not cleared.
int TMenu_Scene::build_customizations(TMenu_Customizers& cust_list) const {
  int n = 0;
  const EMenuLocations perTitle = MenuLocations({ML_PLAY_EPISODE, ML_PLAY_CHAPTER, ML_SET_AUD, ML_SET_STT});
  for (int b = 0; b < Fblocks->Count(); ++b)
    for (int g = 0; g < Fblocks->Items(b)->Gfx().Count(); ++g) {
      const TMenu_Graphic* x = Fblocks->Items(b)->Gfx().Items(g);
      // Graphics in the four title, chapter, audio and subtitle locations are left out here even
      // when they are customizable.
      if (!x->customizable() || InLocations(perTitle, x->Location())) continue;
      TMenu_customizer* c = cust_list.Add();
      c->Assign(*x);
      c->time_slices().Build_time_slices(x->src_start_pts(), total_duration(), 1, 0);
      c->Setmenu_style(style);
      ++n;
    }
  for (int i = 0; i < Faudios->Count(); ++i) {
    const Taudio_source* s = Faudios->Items(i);
    if (!s->customizable()) continue;
    TMenu_customizer* c = cust_list.Add();
    // The qualified call runs just the base class copy, because an audio source is no graphic.
    // Type and location belong to TMenu_Graphic, so they are filled in by hand below.
    static_cast<const TLoadable_element&>(*s).TLoadable_element::AssignTo(*c);
    c->Setgfx_type(GT_AUDIO);
    c->Setoriginal_type(GT_AUDIO);
    c->SetLocation(ML_AUDIO_BULLET);
    c->time_slices().Build_time_slices(s->src_start_pts(), total_duration(), 1, 0);
    c->Setmenu_style(style);
    ++n;
  }
  return n;
}

// Does nothing for a target of another type or for the page itself. The render sizes, including
// the stt ones, are not carried over, so a copy needs them set anew.
void TMenu_Scene::AssignTo(TPersistent& Dest) const {
  auto* d = dynamic_cast<TMenu_Scene*>(&Dest);
  if (!d || d == this) return;
  d->Width = Width;
  d->intro_duration_ = intro_duration_;
  d->main_duration_ = main_duration_;
  d->outro_duration_ = outro_duration_;
  d->Height = Height;
  d->name = name;
  d->style = style;
  d->Faudios->Assign(*Faudios);
  d->Fblocks->Assign(*Fblocks);
  d->Fbuttons->Assign(*Fbuttons);
  d->Faligns->Assign(*Faligns);
  d->kind_index = kind_index;
  d->thumb = thumb;
  d->Menu_type = Menu_type;
  d->FPGC_List->Assign(*FPGC_List);
  d->FRef_count = FRef_count;
}

// Finds or makes the program chain that carries out the action, points the button's command at it
// and returns it. Without an outro transition, or with an outro of no length, the button links
// straight to the action's chain.
TInternal_PGC* TMenu_Scene::Link_Button(TMenu_Button& button, EPGCAction Action, uint16_t Link, uint16_t& CurPGC_Id) {
  TInternal_PGC* chain = nullptr;
  if (button.tx_type() == TX_SCENE_OUTRO && outro_duration_ > 0) {
    // The outro links a page or starts a title itself; any other action follows it in a
    // chain of its own.
    const bool direct = Action == PGCA_LINKTITLE || Action == PGCA_LINKPGC;
    // The action's own chain has to come first, because its number is the target of the outro
    // chain. PGCA_PLAYALL thus runs from button to outro chain to play-all chain, while
    // PGCA_LINKPGC hands Link to the outro directly.
    const uint16_t next = direct ? Link : FPGC_List->Get_Link_PGC(MNUP_NONE, Action, Link, CurPGC_Id)->PGC_Number;
    chain = FPGC_List->Get_Link_PGC(MNUP_OUTRO, Action, next, CurPGC_Id);
  } else {
    chain = FPGC_List->Get_Link_PGC(MNUP_NONE, Action, Link, CurPGC_Id);
  }
  button.Command = VmCommand::ToUInt64(VmCommand::LinkPGCN(chain->PGC_Number));
  return chain;
}

const TMenuProps& TMenu_Scene::PublishedProps() const {
  using C = TMenu_Scene;
  // Built once, as PublishedEqual() relies on the list's address. The render sizes, Menu_type and
  // the chain list are not published, so they neither reach the template file nor count in
  // comparisons.
  static const TMenuProps props = [] {
    // Makes getter and setter from a member pointer for plain fields. No default is set, so these
    // are written even when zero or empty.
    const auto field = [](const char* name, auto C::*member) {
      return PublishedValue<C>(
          name, [member](const C& c) { return c.*member; }, [member](C& c, auto v) { c.*member = v; });
    };
    const auto duration = [&field](const char* name, int64_t C::*member) {
      TMenuProp p = field(name, member);
      // The default is compared as text and must match what ToText() gives for 0; a page without
      // durations then writes none.
      p.Default = QStringLiteral("0");
      return p;
    };
    return TMenuProps{field("name", &C::name),
                      field("style", &C::style),
                      field("kind_index", &C::kind_index),
                      field("thumb", &C::thumb),
                      PublishedObject<C>("audios", &C::audios),
                      PublishedObject<C>("blocks", &C::blocks),
                      PublishedObject<C>("buttons", &C::buttons),
                      PublishedObject<C>("aligns", &C::aligns),
                      field("Width", &C::Width),
                      field("Height", &C::Height),
                      duration("intro_duration", &C::intro_duration_),
                      duration("main_duration", &C::main_duration_),
                      duration("outro_duration", &C::outro_duration_)};
  }();
  return props;
}

TMenu_Scenes::TMenu_Scenes(TPersistent* Owner, TypedFactory ItemClass)
    : TCollectionOf<TMenu_Scene>(Owner, std::move(ItemClass)) {}

TMenu_Scene* TMenu_Scenes::get_page(EMenuStyle kind, int32_t Tag) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->style == kind && Items(i)->kind_index == Tag) return Items(i);
  return nullptr;
}

// Index counts from 0 among the pages of the kind, while the result is a position in the whole
// list counted from 1, with 0 for not found. In a list of title, root, chapter, chapter, Index 1
// of the chapter kind gives 4.
int TMenu_Scenes::IndexOfPage(EMenuStyle kind, int Index) const {
  // The style test must stay first, so that Index goes down just for pages of the kind.
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->style == kind && Index-- == 0) return i + 1;
  return 0;
}

// Page and Button are set together on the first match and keep their old values when false is
// returned.
bool TMenu_Scenes::findbutton(EMenuLocation location, int32_t parameter, TMenu_Scene*& Page,
                              TMenu_Button*& Button) const {
  for (int i = 0; i < Count(); ++i) {
    const TMenu_Buttons& b = Items(i)->buttons();
    for (int k = 0; k < b.Count(); ++k)
      if (b.Items(k)->location() == location && b.Items(k)->param() == parameter) {
        Page = Items(i);
        Button = b.Items(k);
        return true;
      }
  }
  return false;
}

bool TMenu_Scenes::findgraphic(EMenuLocation location, int32_t parameter, EGraphicType gtype, TMenu_Scene*& Page,
                               TMenu_Graphic*& gfx) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->findgraphic(location, parameter, gtype, gfx)) {
      Page = Items(i);
      return true;
    }
  return false;
}

int TMenu_Scenes::listgraphics(EMenuStyle page, EMenuLocation location, EGraphicType gtype,
                               std::vector<TMenu_Graphic*>& List, bool ListNotcustomizable) const {
  // Cleared once here, since the calls per page append.
  List.clear();
  int n = 0;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->style == page) n += Items(i)->listgraphics(location, gtype, List, ListNotcustomizable);
  return n;
}

int TMenu_Scenes::CountPagesWithContent(EMenuLocations set) const {
  int n = 0;
  // A page counts when it has the whole set, not just a part of it; an empty set counts every
  // page.
  for (int i = 0; i < Count(); ++i) n += (Items(i)->content() & set) == set;
  return n;
}

int TMenu_Scenes::CountButtonsAt(EMenuLocation location) const {
  int n = 0;
  for (int i = 0; i < Count(); ++i) n += Items(i)->buttons().CountButtonsAt(location);
  return n;
}

void TMenu_Scenes::make_path_absolute(const QString& load_path) {
  for (int i = 0; i < Count(); ++i) Items(i)->make_path_absolute(load_path);
}

void TMenu_Scenes::make_path_relative(const QString& load_path) {
  for (int i = 0; i < Count(); ++i) Items(i)->make_path_relative(load_path);
}

int TMenu_Scenes::build_global_customizations(TMenu_Customizers& cust_list, EMenuStyles kinds) const {
  int n = 0;
  // A kinds value of 0 means no filter, so pages of whatever style are taken.
  for (int i = 0; i < Count(); ++i)
    if (kinds == 0 || InStyles(kinds, Items(i)->style)) n += Items(i)->build_customizations(cust_list);
  return n;
}

// Rebuilds the list from the pages, then merges the earlier choices back in. The count returned is
// that of the rebuilt entries, taken before the merge.
int TMenu_Scenes::merge_global_customizations(TMenu_Customizers& cust_list, EMenuStyles kinds) const {
  // Chapter customizers keep their caption in the copy.
  TMenu_Customizers old(nullptr, [](TCollection& c) { return std::make_unique<TChapter_customizer>(&c); });
  // The copy has to be made before Clear(), which empties the list holding the user's choices.
  old.Assign(cust_list);
  cust_list.Clear();
  const int n = build_global_customizations(cust_list, kinds);
  cust_list.merge(old);
  return n;
}

void TMenu_Scenes::AssignTo(TPersistent& Dest) const {
  auto* d = dynamic_cast<TMenu_Scenes*>(&Dest);
  if (!d || d == this) return;
  // The base class copies the pages; the two settings chain values belong to this class and follow
  // separately.
  TCollection::AssignTo(Dest);
  d->aud_settings_PGC = aud_settings_PGC;
  d->stt_settings_PGC = stt_settings_PGC;
}
