/*
 * Keeps a block's rectangle, its graphics and its keyframes consistent while it is moved, fitted,
 * copied or saved. Graphics hold rectangles relative to the block, so a change of the block's
 * origin must be offset in them if they are to stay in place on the page. Keyframes hold positions
 * and sizes of their own and have to be shifted or scaled separately. Plain bound setters touch
 * neither; SetCenter and ResizeToFit carry the keyframes along.
 */
#include "authoring/menu/MenuBlock.h"

#include <cmath>

#include "authoring/menu/MenuScene.h"
#include "foundation/system/PathText.h"

// Both children get this block as owner, which is the link that a graphic follows upward to find
// its page.
TMenu_Block::TMenu_Block(TCollection* Collection)
    : TCollectionItem(Collection),
      FGfx(std::make_unique<TMenu_Graphics>(this)),
      FAnim(std::make_unique<TScene_Item_Animations>(this)) {}

void TMenu_Block::SetBoundRect(const TMenuRect& r) { SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

// Changes the rectangle alone; the keyframes keep their old positions and sizes.
void TMenu_Block::SetBounds(int32_t L, int32_t T, int32_t W, int32_t H) {
  FLeft = L;
  FTop = T;
  FWidth = W;
  FHeight = H;
}

void TMenu_Block::SetCenter(const TMenuPoint& p) {
  // Uses the same halving as Center(), so Center() returns p afterwards. With Left 10 and Width
  // 101 the centre is 60; moving it to 100 gives dx 40 and Left 50.
  const int32_t dx = p.X - (FWidth / 2 + FLeft), dy = p.Y - (FHeight / 2 + FTop);
  FLeft += dx;
  FTop += dy;
  FAnim->offset_center(dx, dy);
}

TMenu_Scene* TMenu_Block::Owner_Scene() const {
  return Collection() ? dynamic_cast<TMenu_Scene*>(Collection()->Owner()) : nullptr;
}

int TMenu_Block::Build_File_List(QStringList* Fl) const {
  int n = 0;
  for (int i = 0; i < FGfx->Count(); ++i) {
    const TMenu_Graphic* g = FGfx->Items(i);
    if (g->gfx_type() == GT_BITMAP) n += g->Build_File_List(Fl);
    // A video can name two files, its value and its Style, so one graphic may add 2 to the count.
    // Graphics of other types than bitmap and video add nothing.
    if (g->gfx_type() == GT_VIDEO) {
      n += g->Build_File_List(Fl);
      if (!g->Style().isEmpty()) {
        ++n;
        if (Fl) Fl->append(g->Style());
      }
    }
  }
  return n;
}

void TMenu_Block::make_path_absolute(const QString& load_path) {
  for (int i = 0; i < FGfx->Count(); ++i) {
    TMenu_Graphic* g = FGfx->Items(i);
    // For other graphic types the value is not treated as a path and must stay unchanged.
    if (g->gfx_type() != GT_BITMAP && g->gfx_type() != GT_VIDEO) continue;
    g->make_path_absolute(load_path);
    if (g->gfx_type() == GT_VIDEO && !g->Style().isEmpty()) g->SetStyle(ExpandRelativePath(load_path, g->Style()));
  }
}

void TMenu_Block::make_path_relative(const QString& load_path) {
  for (int i = 0; i < FGfx->Count(); ++i) {
    TMenu_Graphic* g = FGfx->Items(i);
    if (g->gfx_type() != GT_BITMAP && g->gfx_type() != GT_VIDEO) continue;
    g->make_path_relative(load_path);
    if (g->gfx_type() == GT_VIDEO) g->SetStyle(MakeRelativePath(load_path, g->Style()));
  }
}

void TMenu_Block::ResizeToFit() {
  // Without graphics there is nothing to fit (the union would scale every keyframe by 0).
  if (FGfx->Count() == 0) return;
  TMenuRect u;
  for (int i = 0; i < FGfx->Count(); ++i) u = UnionRect(u, FGfx->Items(i)->BoundRect());
  if (u == BoundRect()) return;
  // The scales need the old width and height, so they are worked out before those are overwritten
  // below. A block of width 200 whose graphics span 300 gives sx 1.5, and a keyframe width of 200
  // becomes 300. A size of 0 leaves the scale at 1 and avoids a division by zero.
  const float sx = FWidth > 0 ? static_cast<float>(u.Right - u.Left) / static_cast<float>(FWidth) : 1.0f;
  const float sy = FHeight > 0 ? static_cast<float>(u.Bottom - u.Top) / static_cast<float>(FHeight) : 1.0f;
  const int32_t dx = u.Left - FLeft, dy = u.Top - FTop;
  FLeft = u.Left;
  FTop = u.Top;
  for (int i = 0; i < FAnim->Count(); ++i) {
    TScene_Item_Animation* k = FAnim->Items(i);
    // Values marked static are left as they are; the others follow the block. nearbyint rounds
    // halves to the even number in the default rounding mode.
    if (!k->static_width()) k->Setwidth(static_cast<int32_t>(std::nearbyint(static_cast<float>(k->width()) * sx)));
    if (!k->static_height()) k->Setheight(static_cast<int32_t>(std::nearbyint(static_cast<float>(k->height()) * sy)));
    if (!k->static_left()) k->Setleft(k->left() + dx);
    if (!k->static_top()) k->Settop(k->top() + dy);
  }
  FWidth = u.Right - u.Left;
  FHeight = u.Bottom - u.Top;
  // The origin moved by dx and dy, so the relative rectangles move the opposite way and the
  // graphics stay where they were on the page. If Left goes from 100 to 80, dx is -20 and a
  // relative left of -20 becomes 0.
  if (dx != 0 || dy != 0)
    for (int i = 0; i < FGfx->Count(); ++i) {
      TMenu_Graphic* g = FGfx->Items(i);
      g->SetRelative_BoundRect(
          {g->Left() - dx, g->Top() - dy, g->Left() - dx + g->Width(), g->Top() - dy + g->Height()});
    }
}

// Fits the rectangle to the graphics as ResizeToFit does, but leaves the keyframes alone.
void TMenu_Block::SetBoundsToGraphicsUnion() {
  if (FGfx->Count() == 0) return;
  TMenuRect u = FGfx->Items(0)->BoundRect();
  for (int i = 1; i < FGfx->Count(); ++i) u = UnionRect(u, FGfx->Items(i)->BoundRect());
  // Old origin minus new, the reverse sign of ResizeToFit, hence added below. It must be taken
  // before SetBoundRect replaces the old origin.
  const int32_t dx = FLeft - u.Left, dy = FTop - u.Top;
  for (int i = 0; i < FGfx->Count(); ++i) {
    TMenu_Graphic* g = FGfx->Items(i);
    const TMenuRect r = g->Relative_BoundRect();
    g->SetRelative_BoundRect({r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy});
  }
  SetBoundRect(u);
}

void TMenu_Block::AssignTo(TPersistent& Dest) const {
  auto* d = dynamic_cast<TMenu_Block*>(&Dest);
  if (!d || d == this) return;
  d->Fname = Fname;
  d->FWidth = FWidth;
  d->FAlpha = FAlpha;
  d->FTop = FTop;
  d->FHeight = FHeight;
  d->FLeft = FLeft;
  // Copies the contents into the destination's own collections, so the two blocks share no
  // graphics or keyframes and each child keeps its owner.
  d->FGfx->Assign(*FGfx);
  d->FAnim->Assign(*FAnim);
  d->Falign_group = Falign_group;
  d->FParam = FParam;
  d->mirror_size = mirror_size;
  d->mirror_start_alpha = mirror_start_alpha;
  d->mirror_end_alpha = mirror_end_alpha;
  d->mirror_position = mirror_position;
  d->mirror_distance = mirror_distance;
  d->mirror_origin = mirror_origin;
  d->mirror_stretch = mirror_stretch;
  d->mirror_perspective = mirror_perspective;
}

const TMenuProps& TMenu_Block::PublishedProps() const {
  using C = TMenu_Block;
  static const TMenuProps props = [] {
    const auto field = [](const char* name, auto C::*member, auto def) {
      TMenuProp p = PublishedValue<C>(
          name, [member](const C& c) { return c.*member; }, [member](C& c, auto v) { c.*member = v; });
      using V = std::decay_t<decltype(std::declval<C>().*member)>;
      // Casts the default to the member's own type first, so that its text is made by the same
      // conversion as the value's.
      p.Default = TPropText<V>::ToText(static_cast<V>(def));
      return p;
    };
    // Used for the two float fields, which are published without a default.
    const auto stored = [](const char* name, float C::*member) {
      return PublishedValue<C>(
          name, [member](const C& c) { return c.*member; }, [member](C& c, float v) { c.*member = v; });
    };
    return TMenuProps{PublishedValue<C>("name", &C::name, &C::Setname),
                      PublishedObject<C>("Gfx", &C::Gfx),
                      PublishedObject<C>("Anim", &C::Anim),
                      PublishedValue<C>("Alpha", &C::Alpha, &C::SetAlpha, 255),
                      PublishedValue<C>("Left", &C::Left, &C::SetLeft, 0),
                      PublishedValue<C>("Top", &C::Top, &C::SetTop, 0),
                      PublishedValue<C>("Width", &C::Width, &C::SetWidth, 0),
                      PublishedValue<C>("Height", &C::Height, &C::SetHeight, 0),
                      PublishedValue<C>("Param", &C::param, &C::Setparam, 0),
                      PublishedValue<C>("align_group", &C::align_group, &C::Setalign_group, -1),
                      field("mirror_size", &C::mirror_size, 0),
                      field("mirror_start_alpha", &C::mirror_start_alpha, 0),
                      field("mirror_end_alpha", &C::mirror_end_alpha, 0),
                      field("mirror_position", &C::mirror_position, RP_BOTTOM),
                      field("mirror_distance", &C::mirror_distance, 0),
                      field("mirror_origin", &C::mirror_origin, 0),
                      stored("mirror_stretch", &C::mirror_stretch),
                      stored("mirror_perspective", &C::mirror_perspective)};
  }();
  return props;
}

TMenu_Blocks::TMenu_Blocks(TPersistent* Owner)
    : TCollectionOf<TMenu_Block>(Owner, [](TCollection& c) { return std::make_unique<TMenu_Block>(&c); }) {}
