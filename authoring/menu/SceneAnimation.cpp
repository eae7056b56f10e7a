/*
 * Implements the keyframes of menu blocks and audio sources and the builders that fill a track
 * with ready-made effects. A key stores a part of the page and a time within it, and reaches its
 * scene through the owners of its collection to convert to page time. Block keys may leave values
 * static, and these resolve backwards through the collection to the block itself, so the order of
 * keys matters. New keys go to the end and clear the sorted flag; the builders don't sort, so Find
 * needs a Sort before it.
 */
#include "authoring/menu/SceneAnimation.h"

#include <algorithm>

#include "authoring/menu/AudioSource.h"
#include "authoring/menu/MenuBlock.h"
#include "authoring/menu/MenuScene.h"

// A key without a scene has no part starts to add, so its stored time is returned unchanged. The
// setter below mirrors this and keeps the Origin.
int64_t TBase_Animation_Item::TimeStamp_Absolute() const {
  const TMenu_Scene* s = Owner_Scene();
  return s ? s->TimeStamp_Absolute(FTimeStamp, FOrigin) : FTimeStamp;
}

void TBase_Animation_Item::SetTimeStamp_Absolute(int64_t value) {
  const TMenu_Scene* s = Owner_Scene();
  FTimeStamp = s ? s->TimeStamp_Relative(value, FOrigin) : value;
}

// Changes only keys with MNUP_NONE, so a second call does nothing. With an intro of 5 s and a main
// part of 10 s, 3 s stays 3 s in the intro, 5 s becomes 0 s of main, 12 s becomes 7 s of main and
// 20 s becomes 5 s of the outro.
void TBase_Animation_Item::Fix_TimeStamp() {
  const TMenu_Scene* s = Owner_Scene();
  if (FOrigin != MNUP_NONE || !s) return;
  const int64_t intro = s->intro_duration(), main = s->main_duration();
  if (FTimeStamp < intro + main && FTimeStamp < intro) {
    FOrigin = MNUP_INTRO;
  } else if (FTimeStamp < intro + main) {
    FOrigin = MNUP_MAIN;
    FTimeStamp -= intro;
  } else {
    FOrigin = MNUP_OUTRO;
    FTimeStamp -= intro + main;
  }
}

void TBase_Animation_Item::AssignTo(TPersistent& Dest) const {
  auto* d = dynamic_cast<TBase_Animation_Item*>(&Dest);
  if (!d || d == this) return;
  d->FOrigin = FOrigin;
  d->FTimeStamp = FTimeStamp;
  d->FPTS_Reset = FPTS_Reset;
}

// Returned by value so that each derived class can append its own properties. The defaults equal
// the initial values of the fields.
TMenuProps TBase_Animation_Item::BaseProps() {
  using C = TBase_Animation_Item;
  return {PublishedValue<C>("Origin", &C::Origin, &C::SetOrigin, MNUP_NONE),
          PublishedValue<C>("TimeStamp", &C::TimeStamp, &C::SetTimeStamp, int64_t{0}),
          PublishedValue<C>("PTS_Reset", &C::PTS_Reset, &C::SetPTS_Reset, int64_t{-1})};
}

// Setting false only clears the flag and leaves the order alone. Changing a key's time or Origin
// doesn't clear it, so call Sort directly after such a change.
void TBase_Animation_Collection::SetSorted(bool v) {
  if (v && !FSorted) Sort();
  FSorted = v;
}

TBase_Animation_Item* TBase_Animation_Collection::AddKey() {
  // The new key lands at the end, whatever time it gets later.
  FSorted = false;
  return static_cast<TBase_Animation_Item*>(Add());
}

// The keys are rebuilt as new objects and the old ones are destroyed on return, so pointers to
// keys taken before a sort are no longer valid. Only what AssignTo copies survives.
void TBase_Animation_Collection::Sort() {
  std::vector<std::unique_ptr<TCollectionItem>> items;
  while (Count() > 0) items.push_back(Extract(0));
  // Stable, because keys with equal part and time may depend on their order: a static value is
  // taken from the key before.
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    const auto* x = static_cast<const TBase_Animation_Item*>(a.get());
    const auto* y = static_cast<const TBase_Animation_Item*>(b.get());
    return x->Origin() != y->Origin() ? x->Origin() < y->Origin() : x->TimeStamp() < y->TimeStamp();
  });
  for (auto& item : items) {
    TCollectionItem* slot = Add();
    slot->Assign(*item);
  }
  FSorted = true;
}

// The track must be sorted. With keys at 0, 100 and 200 of one part, a search for 150 fails with
// Index 2; an empty track gives 0. Among equal keys, whichever the search meets first is returned.
bool TBase_Animation_Collection::Find(EMenuPart Origin, int64_t TimeStamp, int& Index) const {
  int lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const TBase_Animation_Item* k = Keys(mid);
    const bool less = k->Origin() != Origin ? k->Origin() < Origin : k->TimeStamp() < TimeStamp;
    if (k->Origin() == Origin && k->TimeStamp() == TimeStamp) {
      Index = mid;
      return true;
    }
    if (less)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  Index = lo;
  return false;
}

void TBase_Animation_Collection::Fix_TimeStamps() {
  for (int i = 0; i < Count(); ++i) Keys(i)->Fix_TimeStamp();
}

// The neighbour in the collection, not in time, and possibly from another part of the page.
const TScene_Item_Animation* TScene_Item_Animation::previous() const {
  const int i = Index();
  return i > 0 ? static_cast<const TScene_Item_Animation*>(Collection()->Item(i - 1)) : nullptr;
}

TMenu_Block* TScene_Item_Animation::Owner_Block() const {
  return Collection() ? dynamic_cast<TMenu_Block*>(Collection()->Owner()) : nullptr;
}

TMenu_Scene* TScene_Item_Animation::Owner_Scene() const {
  const TMenu_Block* b = Owner_Block();
  return b ? b->Owner_Scene() : nullptr;
}

// Each getter returns its own value if set, else asks the key before, and past the first key falls
// back to the block, or to 0 without one. With left 40 on the first key and static on the next
// two, the third gives 40. The recursion is as deep as the run of static keys.
#define FENWIX_RESOLVED(getter, field, blockValue)                       \
  int32_t TScene_Item_Animation::getter() const {                        \
    if ((field) != kStatic) return (field);                              \
    if (const TScene_Item_Animation* p = previous()) return p->getter(); \
    const TMenu_Block* b = Owner_Block();                                \
    return b ? b->blockValue() : 0;                                      \
  }
FENWIX_RESOLVED(Alpha_R, Falpha, Alpha)
FENWIX_RESOLVED(left_R, Fleft, Left)
FENWIX_RESOLVED(top_R, Ftop, Top)
FENWIX_RESOLVED(height_R, Fheight, Height)
FENWIX_RESOLVED(width_R, Fwidth, Width)
#undef FENWIX_RESOLVED

void TScene_Item_Animation::SetRect(int32_t L, int32_t T, int32_t W, int32_t H) {
  // Alpha is left alone, so keys made only with SetRect stay static there and follow an earlier
  // fade or the block.
  Fleft = L;
  Ftop = T;
  Fwidth = W;
  Fheight = H;
}

// Takes a snapshot: later moves of the block don't reach this key. Without a block the values stay
// as they are.
void TScene_Item_Animation::MatchOwnerSize() {
  if (const TMenu_Block* b = Owner_Block()) SetRect(b->Left(), b->Top(), b->Width(), b->Height());
}

// Copies the raw fields, so a static value stays static and resolves against the new neighbours
// and block of Dest.
void TScene_Item_Animation::AssignTo(TPersistent& Dest) const {
  auto* d = dynamic_cast<TScene_Item_Animation*>(&Dest);
  if (!d || d == this) return;
  TBase_Animation_Item::AssignTo(Dest);
  d->Falpha = Falpha;
  d->Fleft = Fleft;
  d->Ftop = Ftop;
  d->Fheight = Fheight;
  d->Fwidth = Fwidth;
  d->Projective_transform = Projective_transform;
  d->X0 = X0, d->Y0 = Y0, d->X1 = X1, d->Y1 = Y1, d->X2 = X2, d->Y2 = Y2, d->X3 = X3, d->Y3 = Y3;
}

const TMenuProps& TScene_Item_Animation::PublishedProps() const {
  using C = TScene_Item_Animation;
  static const TMenuProps props = [] {
    TMenuProps p = BaseProps();
    p.push_back(PublishedValue<C>("alpha", &C::alpha, &C::Setalpha));
    p.push_back(PublishedValue<C>("left", &C::left, &C::Setleft));
    p.push_back(PublishedValue<C>("top", &C::top, &C::Settop));
    p.push_back(PublishedValue<C>("height", &C::height, &C::Setheight));
    p.push_back(PublishedValue<C>("width", &C::width, &C::Setwidth));
    return p;
  }();
  return props;
}

TScene_Item_Animations::TScene_Item_Animations(TPersistent* Owner)
    : TBase_Animation_Collection(Owner, [](TCollection& c) { return std::make_unique<TScene_Item_Animation>(&c); }) {}

TMenu_Block* TScene_Item_Animations::Owner_Block() const { return dynamic_cast<TMenu_Block*>(Owner()); }

TMenu_Scene* TScene_Item_Animations::Owner_Scene() const {
  const TMenu_Block* b = Owner_Block();
  return b ? b->Owner_Scene() : nullptr;
}

// Static values are skipped: they follow an earlier key or the block, and adding to the marker,
// the largest int32_t, would overflow or turn it into a real position.
void TScene_Item_Animations::offset_center(int32_t Dx, int32_t Dy) {
  for (int i = 0; i < Count(); ++i) {
    TScene_Item_Animation* k = Items(i);
    if (!k->static_left()) k->Setleft(k->left() + Dx);
    if (!k->static_top()) k->Settop(k->top() + Dy);
  }
}

TScene_Item_Animation* TScene_Item_Animations::Key(EMenuPart Origin, int64_t at) {
  TScene_Item_Animation* k = Add();
  k->SetOrigin(Origin);
  k->SetTimeStamp(at);
  return k;
}

namespace {
struct TBlockRect {
  int32_t L, T, W, H;
};
TBlockRect RectOf(const TMenu_Block* b) {
  // Without a block the builders still add their keys, around an empty rectangle.
  return b ? TBlockRect{b->Left(), b->Top(), b->Width(), b->Height()} : TBlockRect{0, 0, 0, 0};
}
}  // namespace

// On an empty track a fade in with Start 2 s and Duration 1 s gives alpha 0 at 0 s, 0 at 2 s and
// 255 at 3 s. The extra key at 0 holds the starting value until the fade begins; a track that
// already has keys doesn't get it.
void TScene_Item_Animations::BuildFade(EMenuPart Origin, int64_t Start, int64_t Duration, bool fade_in) {
  const int32_t a0 = fade_in ? 0 : 255, a1 = fade_in ? 255 : 0;
  if (Start > 0 && Count() == 0) {
    TScene_Item_Animation* k = Key(Origin, 0);
    k->MatchOwnerSize();
    k->Setalpha(a0);
  }
  TScene_Item_Animation* k = Key(Origin, Start);
  k->MatchOwnerSize();
  k->Setalpha(a0);
  k = Key(Origin, Start + Duration);
  k->MatchOwnerSize();
  k->Setalpha(a1);
}

// Grows from the block's centre and swings past its size by 8, 4, 2 and 1 on each side,
// alternately outside and inside. A width of 100 runs 0, 116, 92, 104, 98, 100.
void TScene_Item_Animations::BuildSpringZoomIn(EMenuPart Origin, int64_t Start, int64_t Duration) {
  const auto [L, T, W, H] = RectOf(Owner_Block());
  // Integer division: a Duration of 100 gives steps of 8, so the last key lies at 96. Multiples of
  // 12 end exactly.
  const int64_t a = Duration / 12;
  if (Start > 0 && Count() == 0) Key(Origin, 0)->SetRect(L + W / 2, T + H / 2, 0, 0);
  Key(Origin, Start)->SetRect(L + W / 2, T + H / 2, 0, 0);
  Key(Origin, Start + 4 * a)->SetRect(L - 8, T - 8, W + 16, H + 16);
  Key(Origin, Start + 6 * a)->SetRect(L + 4, T + 4, W - 8, H - 8);
  Key(Origin, Start + 8 * a)->SetRect(L - 2, T - 2, W + 4, H + 4);
  Key(Origin, Start + 10 * a)->SetRect(L + 1, T + 1, W - 2, H - 2);
  Key(Origin, Start + 12 * a)->SetRect(L, T, W, H);
}

void TScene_Item_Animations::BuildSpringZoomout(EMenuPart Origin, int64_t Start, int64_t Duration) {
  const auto [L, T, W, H] = RectOf(Owner_Block());
  const int64_t a = Duration / 2;
  // Left fully static, so the effect starts from whatever the key before or the block shows.
  Key(Origin, Start);
  Key(Origin, Start + a)->SetRect(L - 8, T - 8, W + 16, H + 16);
  Key(Origin, Start + 2 * a)->SetRect(L + W / 2, T + H / 2, 0, 0);
}

void TScene_Item_Animations::BuildTranslation(EMenuPart Origin, int64_t Start, int64_t Duration, int side,
                                              bool Dir_In) {
  const auto [L, T, W, H] = RectOf(Owner_Block());
  const TMenu_Scene* page = Owner_Scene();
  int32_t px = L, py = T;
  // Sides 0 to 3 put the block just outside the top, left, bottom and right edge of the page;
  // another value leaves it in place. On a page 720 wide, side 3 with Dir_In moves the left edge
  // from 720 to the block's own.
  switch (side) {
    case 0: py = -H; break;
    case 1: px = -W; break;
    case 2: py = page ? page->Height : 0; break;
    case 3: px = page ? page->Width : 0; break;
    default: break;
  }
  const int32_t x0 = Dir_In ? px : L, y0 = Dir_In ? py : T, x1 = Dir_In ? L : px, y1 = Dir_In ? T : py;
  if (Start > 0 && Count() == 0) Key(Origin, 0)->SetRect(x0, y0, W, H);
  Key(Origin, Start)->SetRect(x0, y0, W, H);
  Key(Origin, Start + Duration)->SetRect(x1, y1, W, H);
}

// Jolts the block once and brings it back. The times are fixed, 80000 out and 100000 back,
// whatever the amplitude. Directions 0 to 3 are up, left, down and right.
void TScene_Item_Animations::FastMove(EMenuPart Origin, int64_t Start, int32_t amplitude, int direction) {
  const auto [L, T, W, H] = RectOf(Owner_Block());
  int32_t x = L, y = T;
  switch (direction) {
    case 0: y = T - amplitude; break;
    case 1: x = L - amplitude; break;
    case 2: y = T + amplitude; break;
    case 3: x = L + amplitude; break;
    default: break;
  }
  Key(Origin, Start)->SetRect(L, T, W, H);
  Key(Origin, Start + 80000)->SetRect(x, y, W, H);
  Key(Origin, Start + 180000)->SetRect(L, T, W, H);
}

TMenu_Scene* TScene_audio_processing::Owner_Scene() const {
  const auto* c = dynamic_cast<const TScene_audio_processings*>(Collection());
  return c ? c->Owner_Scene() : nullptr;
}

void TScene_audio_processing::AssignTo(TPersistent& Dest) const {
  auto* d = dynamic_cast<TScene_audio_processing*>(&Dest);
  if (!d || d == this) return;
  TBase_Animation_Item::AssignTo(Dest);
  d->FGain_dB = FGain_dB;
  d->Fread_rate = Fread_rate;
}

const TMenuProps& TScene_audio_processing::PublishedProps() const {
  using C = TScene_audio_processing;
  static const TMenuProps props = [] {
    TMenuProps p = BaseProps();
    p.push_back(PublishedValue<C>("Gain_dB", &C::Gain_dB, &C::SetGain_dB));
    p.push_back(PublishedValue<C>("read_rate", &C::read_rate, &C::Setread_rate));
    return p;
  }();
  return props;
}

TScene_audio_processings::TScene_audio_processings(TPersistent* Owner)
    : TBase_Animation_Collection(Owner, [](TCollection& c) { return std::make_unique<TScene_audio_processing>(&c); }) {}

// The route differs from that of blocks: the owner is an audio source, and the scene owns the
// collection that source sits in. A source outside a collection has no scene.
TMenu_Scene* TScene_audio_processings::Owner_Scene() const {
  const auto* source = dynamic_cast<const Taudio_source*>(Owner());
  return source && source->Collection() ? dynamic_cast<TMenu_Scene*>(source->Collection()->Owner()) : nullptr;
}

void TScene_audio_processings::BuildFade(EMenuPart Origin, int64_t start_pts, int64_t duration, bool Fade_In) {
  // The quiet end is -20 dB, a tenth of the amplitude, and not full silence.
  const float g0 = Fade_In ? -20.0f : 0.0f, g1 = Fade_In ? 0.0f : -20.0f;
  const auto key = [&](int64_t at, float gain) {
    TScene_audio_processing* k = Add();
    k->SetOrigin(Origin);
    k->SetTimeStamp(at);
    k->SetGain_dB(gain);
  };
  // As with blocks, an empty track first gets a key at 0 that holds the starting gain until
  // start_pts.
  if (start_pts > 0 && Count() == 0) key(0, g0);
  key(start_pts, g0);
  key(start_pts + duration, g1);
}
