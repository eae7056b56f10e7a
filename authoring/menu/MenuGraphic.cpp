/*
 * Places, compares and copies a block's graphic and fills it with the user's content. Bounds are
 * stored relative to the block; the page-level calls convert through Owner_Block(), which finds
 * the block as the owner of the graphic's collection, and owner_scene() and used_typesetting()
 * climb on from there. map_snap() and map_chapter() swap the template's content for the user's and
 * report through Remove whether the item should go. GraphicProps() lists what the template file
 * keeps.
 */
#include "authoring/menu/MenuGraphic.h"

#include "authoring/menu/MenuBlock.h"
#include "authoring/menu/MenuCustomizer.h"
#include "authoring/menu/MenuScene.h"
#include "authoring/menu/MenuTemplate.h"
#include "dvd/subtitlestyle/TypeSettingList.h"
#include "picture/loaders/ImageLoaders.h"

// Also marks the bounds as defined, as the single setters in the header do; the two SetRelative_
// methods leave that flag as it was.
void TMenu_Graphic::SetBounds(int32_t L, int32_t T, int32_t W, int32_t H) {
  FLeft = L;
  FTop = T;
  FWidth = W;
  FHeight = H;
  Fbounds_defined = true;
}

void TMenu_Graphic::SetRelative_BoundRect(const TMenuRect& r) {
  FLeft = r.Left;
  FTop = r.Top;
  FWidth = r.Right - r.Left;
  FHeight = r.Bottom - r.Top;
}

void TMenu_Graphic::SetRelative_Center(const TMenuPoint& p) {
  // Halves the size with the same integer division as Relative_Center(), so setting a center and
  // reading it back agree for odd sizes too: width 5 and X 10 give Left 8, and 8 + 2 is 10 again.
  FLeft = p.X - FWidth / 2;
  FTop = p.Y - FHeight / 2;
}

// Shifts the relative rectangle by the block's corner. A graphic at 10,10 sized 40 by 20 in a
// block at 100,50 gives 110,60 to 150,80; without a block the relative bounds are returned
// unchanged.
TMenuRect TMenu_Graphic::BoundRect() const {
  TMenuRect r = Relative_BoundRect();
  if (const TMenu_Block* b = Owner_Block()) {
    r.Left += b->Left();
    r.Right += b->Left();
    r.Top += b->Top();
    r.Bottom += b->Top();
  }
  return r;
}

void TMenu_Graphic::SetBoundRect(const TMenuRect& r) {
  const TMenu_Block* b = Owner_Block();
  const int32_t dx = b ? b->Left() : 0, dy = b ? b->Top() : 0;
  SetRelative_BoundRect({r.Left - dx, r.Top - dy, r.Right - dx, r.Bottom - dy});
}

TMenuPoint TMenu_Graphic::Center() const {
  TMenuPoint p = Relative_Center();
  if (const TMenu_Block* b = Owner_Block()) {
    p.X += b->Left();
    p.Y += b->Top();
  }
  return p;
}

void TMenu_Graphic::SetCenter(const TMenuPoint& p) {
  const TMenu_Block* b = Owner_Block();
  SetRelative_Center({p.X - (b ? b->Left() : 0), p.Y - (b ? b->Top() : 0)});
}

// Null when the graphic stands in no collection or when the collection's owner is not a block; the
// callers here then treat the block offset as zero.
TMenu_Block* TMenu_Graphic::Owner_Block() const {
  return Collection() ? dynamic_cast<TMenu_Block*>(Collection()->Owner()) : nullptr;
}

TMenu_Scene* TMenu_Graphic::owner_scene() const {
  const TMenu_Block* b = Owner_Block();
  return b ? b->Owner_Scene() : nullptr;
}

TTypeSettingEntry* TMenu_Graphic::used_typesetting() const {
  const TMenu_Scene* scene = owner_scene();
  TMenu_Template* t = scene ? scene->owner_template() : nullptr;
  return t ? t->TypeSettings().GetUsedSetting(FStyle) : nullptr;
}

void TMenu_Graphic::Clear() {
  ScaleMode = smStretch;
  BitmapAlign = baCenter;
  DrawMode = dmBlend;
  Resampler.clear();
  OuterColor = 0;
  CombineMode = cmBlend;
  WrapMode = wmClamp;
  FAlpha = 255;
  FWidth = FTop = FHeight = FLeft = 0;
  Fsrc_loop = true;
}

// Position, size and composition settings such as ScaleMode take no part, so two graphics that
// differ just in placement can be equal.
bool TMenu_Graphic::Equal(const TLoadable_element& Src) const {
  const auto* g = dynamic_cast<const TMenu_Graphic*>(&Src);
  return g && TLoadable_element::Equal(Src) && Fgfx_type == g->Fgfx_type && FLocation == g->FLocation &&
         Fparam == g->Fparam && FStyle == g->FStyle && FAlpha == g->FAlpha &&
         Fsrc_stream_index == g->Fsrc_stream_index && Fsrc_start_pts == g->Fsrc_start_pts && Fsrc_loop == g->Fsrc_loop;
}

bool TMenu_Graphic::Valid() const {
  return (Fgfx_type == GT_TEXT || Fgfx_type == GT_BITMAP || Fgfx_type == GT_VIDEO) && !value().isEmpty();
}

// Ignores value and language: TMenu_Scene::Select_with_locale() uses it to recognize variants of
// one item.
bool TMenu_Graphic::is_equivalent(const TMenu_Graphic& gfx) const {
  return Fgfx_type == gfx.Fgfx_type && Fparam == gfx.Fparam && FLocation == gfx.FLocation;
}

// The copy is added to the same collection, which owns it; null when the graphic is not in a
// TMenu_Graphics.
TMenu_Graphic* TMenu_Graphic::add_duplicate() const {
  auto* c = dynamic_cast<TMenu_Graphics*>(Collection());
  if (!c) return nullptr;
  TMenu_Graphic* g = c->Add();
  g->Assign(*this);
  return g;
}

EGraphicType TMenu_Graphic::fix_gfx_type() const {
  const QString file = Getlocalized_file_name();
  if (file.isEmpty()) return Fgfx_type;
  // A still is what the picture loaders take, with their formats and limits.
  if (Fgfx_type == GT_BITMAP && !CanLoadImageFile(file)) return GT_VIDEO;
  if (Fgfx_type == GT_VIDEO && CanLoadImageFile(file)) return GT_BITMAP;
  return Fgfx_type;
}

// Remove is written on both ways out. A delete request drops even an item that is not
// customizable, though its value is then left in place; otherwise an item goes when its value ends
// up empty.
void TMenu_Graphic::map_snap(const TMenu_customizer& snap, bool& Remove) {
  if (snap.cust_action() == SNAPACTION_DELETE) {
    if (customizable()) {
      Setvalue(QString());
      FStyle.clear();
    }
    Remove = true;
    return;
  }
  if (snap.cust_action() == SNAPACTION_REPLACE && customizable()) {
    Setvalue(snap.value());
    // An empty style from the user means no choice, so the template's style stays.
    if (!snap.Style().isEmpty()) FStyle = snap.Style();
    FAlpha = snap.Alpha();
    // Takes the type that the user's file calls for, so a video put in place of a still turns the
    // graphic into GT_VIDEO.
    Fgfx_type = snap.fix_gfx_type();
    Fsrc_stream_index = snap.src_stream_index();
    Fsrc_start_pts = snap.src_start_pts();
    Setsrc_height(snap.src_height());
    Setsrc_width(snap.src_width());
  }
  Remove = value().isEmpty();
}

void TMenu_Graphic::map_chapter(const TChapter_customizer& Chapter, bool& Remove) {
  // Read once up front, because Fgfx_type may be overwritten below while the choice between
  // caption and picture must stay the same.
  const bool text = Fgfx_type == GT_TEXT;
  // A chapter carries two separate actions: captions follow text_action() and pictures or videos
  // follow cust_action(), so one can be replaced while the other is kept.
  const Esnap_action action = text ? Chapter.text_action() : Chapter.cust_action();
  if (Fgfx_type != GT_TEXT && Fgfx_type != GT_BITMAP && Fgfx_type != GT_VIDEO) {
    Remove = value().isEmpty();
    return;
  }
  if (action == SNAPACTION_DELETE) {
    if (customizable()) {
      Setvalue(QString());
      FStyle.clear();
    }
    Remove = true;
    return;
  }
  if (action == SNAPACTION_REPLACE && customizable()) {
    if (text) {
      Setvalue(Chapter.text_value());
      if (!Chapter.text_style().isEmpty()) FStyle = Chapter.text_style();
    } else {
      Setvalue(Chapter.value());
      FAlpha = Chapter.Alpha();
      Fgfx_type = Chapter.gfx_type();
      Fsrc_stream_index = Chapter.src_stream_index();
      Fsrc_start_pts = Chapter.src_start_pts();
      Setsrc_height(Chapter.src_height());
      Setsrc_width(Chapter.src_width());
      ScaleMode = Chapter.ScaleMode;
    }
  }
  Remove = value().isEmpty();
}

void TMenu_Graphic::AssignTo(TPersistent& Dest) const {
  auto* d = dynamic_cast<TMenu_Graphic*>(&Dest);
  if (!d || d == this) return;
  // The base part is copied first, then the fields directly, so an override of the virtual
  // Setsrc_start_pts() is not run on the target.
  TLoadable_element::AssignTo(Dest);
  d->ScaleMode = ScaleMode;
  d->BitmapAlign = BitmapAlign;
  d->DrawMode = DrawMode;
  d->OuterColor = OuterColor;
  d->CombineMode = CombineMode;
  d->WrapMode = WrapMode;
  d->Resampler = Resampler;
  d->FAlpha = FAlpha;
  d->FLeft = FLeft;
  d->FTop = FTop;
  d->FWidth = FWidth;
  d->FHeight = FHeight;
  d->FLocation = FLocation;
  d->Fparam = Fparam;
  d->Fsrc_loop = Fsrc_loop;
  d->FStyle = FStyle;
  d->Fsrc_stream_index = Fsrc_stream_index;
  d->Fsrc_start_pts = Fsrc_start_pts;
  d->Fgfx_type = Fgfx_type;
  d->Falign_group = Falign_group;
  // A customizer also remembers the type it was copied from, apart from the current type, which
  // may change later.
  if (auto* cust = dynamic_cast<TMenu_customizer*>(d)) cust->Setoriginal_type(Fgfx_type);
}

// The defaults match the members' initial values. A value equal to its default is not written, so
// a newly made object must already hold it when the file is read. Style has no default and is
// written even when empty.
TMenuProps TMenu_Graphic::GraphicProps() {
  using C = TMenu_Graphic;
  TMenuProps p = ElementProps();
  p.push_back(PublishedValue<C>("gfx_type", &C::gfx_type, &C::Setgfx_type, GT_TEXT));
  p.push_back(PublishedValue<C>("Location", &C::Location, &C::SetLocation, ML_UNSPECIFIED));
  p.push_back(PublishedValue<C>("param", &C::param, &C::Setparam, 0));
  p.push_back(PublishedValue<C>("Left", &C::Left, &C::SetLeft, 0));
  p.push_back(PublishedValue<C>("Top", &C::Top, &C::SetTop, 0));
  p.push_back(PublishedValue<C>("Height", &C::Height, &C::SetHeight, 0));
  p.push_back(PublishedValue<C>("Width", &C::Width, &C::SetWidth, 0));
  p.push_back(PublishedValue<C>("Alpha", &C::Alpha, &C::SetAlpha, 255));
  p.push_back(PublishedValue<C>("src_stream_index", &C::src_stream_index, &C::Setsrc_stream_index, 0));
  p.push_back(PublishedValue<C>("src_start_pts", &C::src_start_pts, &C::Setsrc_start_pts, 0));
  p.push_back(PublishedValue<C>("src_loop", &C::src_loop, &C::Setsrc_loop, true));
  p.push_back(PublishedValue<C>("Style", &C::Style, &C::SetStyle));
  p.push_back(PublishedValue<C>("align_group", &C::align_group, &C::Setalign_group, -1));
  return p;
}

const TMenuProps& TMenu_Graphic::PublishedProps() const {
  // Built once and shared. PublishedEqual() compares the address of this list to tell whether two
  // objects publish the same properties, so a list made anew on each call would break it.
  static const TMenuProps props = GraphicProps();
  return props;
}

// The factory passes the collection to the new item, which is what later lets Owner_Block() find
// its way up.
TMenu_Graphics::TMenu_Graphics(TPersistent* Owner)
    : TCollectionOf<TMenu_Graphic>(Owner, [](TCollection& c) { return std::make_unique<TMenu_Graphic>(&c); }) {}
