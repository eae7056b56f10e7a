/*
 * Handles the buttons of a menu page: their geometry, the order in which navigation visits them,
 * their lookup by action, and their colours. A button reaches its siblings, the scale and the clip
 * size through the collection that holds it, and falls back to itself or fixed limits when it has
 * none. Auto_Build_Links assigns the navigation indices that neighbour later sorts by. Colour
 * schemes hang from the button collection and are packed into a byte table by FillColorTable,
 * which also registers their colours in a palette.
 */
#include "authoring/menu/MenuButton.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "subtitles/subtitlefile/SubPalette.h"

namespace {
// Halves go to the even number in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int32_t Round(float v) { return static_cast<int32_t>(std::nearbyint(v)); }
// Mask that clears the lowest bit, so 481 becomes 480.
constexpr int32_t kEven = ~int32_t{1};
}  // namespace

void TMenu_Button::SetDefault(bool v) {
  // Turning one button on clears the flag on its siblings, keeping at most one default through
  // this setter. Turning it off picks no replacement.
  if (v)
    if (TMenu_Buttons* c = Buttons())
      for (int i = 0; i < c->Count(); ++i)
        if (c->Items(i) != this) c->Items(i)->FDefault = false;
  FDefault = v;
}

TMenu_Buttons* TMenu_Button::Buttons() const { return dynamic_cast<TMenu_Buttons*>(Collection()); }

void TMenu_Button::SetBoundRect(const TMenuRect& r) { SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

void TMenu_Button::SetBounds(int32_t L, int32_t T, int32_t W, int32_t H) {
  FLeft = L;
  FTop = T;
  FWidth = W;
  FHeight = H;
}

void TMenu_Button::SetCenter(const TMenuPoint& p) {
  FLeft = p.X - FWidth / 2;
  FTop = p.Y - FHeight / 2;
}

// Tells where bt lies as seen from this button, judged by the top left corners. From (100,100) to
// a button at (300,150) dx is -200 and dy is -50; the horizontal distance is larger and dx is
// negative, so the result is SIRP_AT_MY_RIGHT.
ESceneItemRelativePosition TMenu_Button::relative_position(const TMenu_Button& bt) const {
  if (FLeft == bt.FLeft && FTop == bt.FTop) return SIRP_EQUAL;
  // Widened to 64 bits because the difference of two int32_t values can overflow.
  const int64_t dx = int64_t{FLeft} - bt.FLeft, dy = int64_t{FTop} - bt.FTop;
  if (std::llabs(dy) < std::llabs(dx)) return dx <= 0 ? SIRP_AT_MY_RIGHT : SIRP_AT_MY_LEFT;
  // Equal distances end up here, so a diagonal neighbour counts as above or below.
  return dy <= 0 ? SIRP_BELOW : SIRP_ABOVE;
}

TMenu_Button* TMenu_Button::neighbour(bool horizontal, int step) const {
  TMenu_Buttons* c = Buttons();
  // A button without siblings is its own neighbour, so the result is never null.
  if (!c || c->Count() < 2) return const_cast<TMenu_Button*>(this);
  std::vector<TMenu_Button*> order;
  order.reserve(static_cast<size_t>(c->Count()));
  for (int i = 0; i < c->Count(); ++i) order.push_back(c->Items(i));
  // Sorts a copy of the pointers, leaving the collection's order alone. The stable sort keeps
  // buttons with the same index in collection order.
  std::stable_sort(order.begin(), order.end(), [horizontal](const TMenu_Button* a, const TMenu_Button* b) {
    return horizontal ? a->Fnavh_index < b->Fnavh_index : a->Fnavv_index < b->Fnavv_index;
  });
  const auto n = static_cast<int>(order.size());
  const int at = static_cast<int>(std::find(order.begin(), order.end(), this) - order.begin());
  // Wraps around at both ends. Adding n keeps the sum from going negative for a step down to -n:
  // with 4 buttons, position 0 and step -1 give 3.
  return order[static_cast<size_t>((at + step + n) % n)];
}

int32_t TMenu_Button::scaled_left() const {
  const TMenu_Buttons* c = Buttons();
  // Unlike the top, width and height, the left edge may be odd.
  return c ? Round(static_cast<float>(FLeft) * c->x_scale) : FLeft;
}
int32_t TMenu_Button::scaled_top() const {
  const TMenu_Buttons* c = Buttons();
  // Masked after scaling, because rounding can yield an odd number: 101 at scale 1 gives 100.
  return (c ? Round(static_cast<float>(FTop) * c->y_scale) : FTop) & kEven;
}
int32_t TMenu_Button::scaled_width() const {
  const TMenu_Buttons* c = Buttons();
  return (c ? Round(static_cast<float>(FWidth) * c->x_scale) : FWidth) & kEven;
}
int32_t TMenu_Button::scaled_height() const {
  const TMenu_Buttons* c = Buttons();
  return (c ? Round(static_cast<float>(FHeight) * c->y_scale) : FHeight) & kEven;
}
int32_t TMenu_Button::Clipped_Right() const {
  const TMenu_Buttons* c = Buttons();
  // Built from the scaled values, so scale and clip size must be set first. A scaled left of 700
  // and width of 40 give 720 with a clip width of 720.
  return std::min(scaled_left() + scaled_width(), c ? c->clip_width : 720);
}
int32_t TMenu_Button::Clipped_Bottom() const {
  const TMenu_Buttons* c = Buttons();
  // The bottom stops 2 short of the clip height; the fallback of 574 is what a clip height of 576
  // would give.
  return std::min(scaled_top() + scaled_height(), c ? c->clip_height - 2 : 574);
}

void TMenu_Button::AssignTo(TPersistent& Dest) const {
  auto* d = dynamic_cast<TMenu_Button*>(&Dest);
  if (!d || d == this) return;
  // The base copies the name, value and other fields that are private to it.
  TLoadable_element::AssignTo(Dest);
  d->FWidth = FWidth;
  d->Flocation = Flocation;
  d->Fnormal_color = Fnormal_color;
  d->Faction_color = Faction_color;
  d->Fselected_color = Fselected_color;
  d->Fparam = Fparam;
  d->Fcolor_scheme = Fcolor_scheme;
  d->FTop = FTop;
  d->FHeight = FHeight;
  d->FLeft = FLeft;
  d->Fvisible = Fvisible;
  d->Fsrc = Fsrc;
  d->Command = Command;
  d->Ftx_index = Ftx_index;
  d->Ftx_type = Ftx_type;
  d->Fnavv_index = Fnavv_index;
  d->Fnavh_index = Fnavh_index;
  d->Fauto_action = Fauto_action;
  d->Falign_group = Falign_group;
  d->FDefault = FDefault;
}

const TMenuProps& TMenu_Button::PublishedProps() const {
  using C = TMenu_Button;
  static const TMenuProps props = [] {
    // Starts from the shared element properties, so name, value and language come first and are
    // handled as in other elements.
    TMenuProps p = ElementProps();
    p.push_back(PublishedValue<C>("Left", &C::Left, &C::SetLeft, 0));
    p.push_back(PublishedValue<C>("Top", &C::Top, &C::SetTop, 0));
    p.push_back(PublishedValue<C>("Width", &C::Width, &C::SetWidth, 0));
    p.push_back(PublishedValue<C>("Height", &C::Height, &C::SetHeight, 0));
    p.push_back(PublishedValue<C>("visible", &C::visible, &C::Setvisible, true));
    p.push_back(PublishedValue<C>("auto_action", &C::auto_action, &C::Setauto_action, false));
    // Set through SetDefault, so loading true here also clears the flag on the siblings already in
    // the collection.
    p.push_back(PublishedValue<C>("Default", &C::Default, &C::SetDefault, false));
    p.push_back(PublishedValue<C>("src_background", &C::src_background, &C::Setsrc_background, 0xFF000000u));
    p.push_back(PublishedValue<C>("src_pattern", &C::src_pattern, &C::Setsrc_pattern, 0xFFFFFFFFu));
    p.push_back(PublishedValue<C>("src_emphasis1", &C::src_emphasis1, &C::Setsrc_emphasis1, 0xFFFF0000u));
    p.push_back(PublishedValue<C>("src_emphasis2", &C::src_emphasis2, &C::Setsrc_emphasis2, 0xFF007F00u));
    p.push_back(PublishedValue<C>("color_scheme", &C::color_scheme, &C::Setcolor_scheme, 0));
    p.push_back(PublishedValue<C>("location", &C::location, &C::Setlocation));
    p.push_back(PublishedValue<C>("param", &C::param, &C::Setparam, 0));
    p.push_back(PublishedValue<C>("navh_index", &C::navh_index, &C::Setnavh_index));
    p.push_back(PublishedValue<C>("navv_index", &C::navv_index, &C::Setnavv_index));
    p.push_back(PublishedValue<C>("tx_type", &C::tx_type, &C::Settx_type, TX_NONE));
    p.push_back(PublishedValue<C>("tx_index", &C::tx_index, &C::Settx_index, -1));
    p.push_back(PublishedValue<C>("align_group", &C::align_group, &C::Setalign_group, -1));
    return p;
  }();
  return props;
}

void TColor_Scheme::AssignTo(TPersistent& Dest) const {
  auto* d = dynamic_cast<TColor_Scheme*>(&Dest);
  if (!d || d == this) return;
  d->Name = Name;
  d->selection = selection;
  d->action = action;
}

const TMenuProps& TColor_Scheme::PublishedProps() const {
  using C = TColor_Scheme;
  static const TMenuProps props = [] {
    TMenuProps p{PublishedValue<C>(
        "Name", [](const C& c) { return c.Name; }, [](C& c, const QString& v) { c.Name = v; })};
    // The order must match the array positions, background, pattern, emphasis1, emphasis2, because
    // FillColorTable reads the arrays by the same positions.
    const char* const names[8] = {"selection_background", "selection_pattern", "selection_emphasis1",
                                  "selection_emphasis2",  "action_background", "action_pattern",
                                  "action_emphasis1",     "action_emphasis2"};
    for (size_t i = 0; i < 8; ++i) {
      // The first four names map to selection and the rest to action: i = 6 gives action[2], which
      // is action_emphasis1.
      const auto member = i < 4 ? &C::selection : &C::action;
      const size_t k = i % 4;
      p.push_back(PublishedValue<C>(
          names[i], [member, k](const C& c) { return (c.*member)[k]; },
          [member, k](C& c, uint32_t v) { (c.*member)[k] = v; }));
    }
    return p;
  }();
  return props;
}

TColor_Schemes::TColor_Schemes(TPersistent* Owner)
    : TCollectionOf<TColor_Scheme>(Owner, [](TCollection& c) { return std::make_unique<TColor_Scheme>(&c); }) {}

// Writes three groups of 8 bytes, 4 for selection and 4 for action. Returns true only when there
// are at least three schemes; with one or two the table is still filled, and with none it is all
// zero.
bool TColor_Schemes::FillColorTable(std::array<uint8_t, 24>& BCIT, TSub_Palette& Palette) const {
  BCIT.fill(0);
  // Without any scheme there is nothing to repeat.
  if (Count() == 0) return false;
  const auto fill = [&Palette](uint8_t* out, const std::array<uint32_t, 4>& c) {
    // Declared one after another, so the colours enter the palette in this fixed order. Each index
    // shares a byte with another and needs to be in 0 to 15.
    const int bg = Palette.push(c[0]), pat = Palette.push(c[1]), e1 = Palette.push(c[2]), e2 = Palette.push(c[3]);
    // Reduces the top byte of the colour to 4 bits: 0xFF gives 15 and 0x7F gives 7.
    const auto contrast = [](uint32_t colour) { return static_cast<int>(colour >> 24) / 16; };
    // The later colour of a pair takes the high half of the byte. Indices 0, 1, 2, 3 for
    // background, pattern, emphasis1 and emphasis2 give 0x32 here and 0x10 in the next byte.
    out[0] = static_cast<uint8_t>(e2 * 16 + e1);
    out[1] = static_cast<uint8_t>(pat * 16 + bg);
    out[2] = static_cast<uint8_t>(contrast(c[3]) * 16 + contrast(c[2]));
    out[3] = static_cast<uint8_t>(contrast(c[1]) * 16 + contrast(c[0]));
  };
  for (int i = 0; i < 3; ++i) {
    // Repeats the last scheme for missing ones: with two schemes the groups use 0, 1 and 1.
    const TColor_Scheme* s = Items(std::min(i, Count() - 1));
    fill(&BCIT[8 * static_cast<size_t>(i)], s->selection);
    fill(&BCIT[8 * static_cast<size_t>(i) + 4], s->action);
  }
  return Count() >= 3;
}

TMenu_Buttons::TMenu_Buttons(TPersistent* Owner)
    : TCollectionOf<TMenu_Button>(Owner, [](TCollection& c) { return std::make_unique<TMenu_Button>(&c); }),
      Fcolor_schemes(std::make_unique<TColor_Schemes>(this)) {}

TMenu_Button* TMenu_Buttons::FindByName(const QString& name) const {
  // Ignores case; among equal names the first in the collection wins.
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->name().compare(name, Qt::CaseInsensitive) == 0) return Items(i);
  return nullptr;
}

bool TMenu_Buttons::FindButton(TMenu_Button*& button, EMenuLocation Action, int Index) const {
  const int i = FindButton(Action, Index);
  // Overwrites button on failure too, so a previous pointer does not survive.
  button = i >= 0 ? Items(i) : nullptr;
  return button != nullptr;
}

int TMenu_Buttons::FindButton(EMenuLocation Action, int Index) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->location() == Action && Index-- == 0) return i;
  return -1;
}

// Tries the locations in the order given, so an earlier one wins even if its button comes later in
// the collection. The result is one-based, leaving 0 for "none".
int TMenu_Buttons::Button_Index(std::initializer_list<EMenuLocation> locations) const {
  for (EMenuLocation l : locations)
    if (const int i = FindButton(l, 0); i >= 0) return i + 1;
  return 0;
}

int TMenu_Buttons::CountButtonsAt(EMenuLocation location) const {
  int n = 0;
  for (int i = 0; i < Count(); ++i) n += Items(i)->location() == location;
  return n;
}

bool TMenu_Buttons::Valid_all() const {
  for (int i = 0; i < Count(); ++i)
    if (!Items(i)->Valid()) return false;
  return true;
}

// Numbers the horizontal and vertical orders independently. With all set, every button is
// renumbered from 1. Otherwise buttons with a positive index keep it and the rest continue after
// the highest: indices 3, 0, 1 become 3, 4, 1.
bool TMenu_Buttons::Auto_Build_Links(bool all) {
  if (Count() == 0) return false;
  int32_t H = 0, V = 0;
  std::vector<TMenu_Button*> horizontal, vertical;
  for (int i = 0; i < Count(); ++i) {
    TMenu_Button* b = Items(i);
    if (all || b->navh_index() <= 0)
      horizontal.push_back(b);
    else
      H = std::max(H, b->navh_index());
    if (all || b->navv_index() <= 0)
      vertical.push_back(b);
    else
      V = std::max(V, b->navv_index());
  }
  // Ranks by kind of action first, then by param; other buttons come by position. Chapter 5 gives
  // 5, episode 2 gives 258 and another button at Left 100 gives 2148. The kinds stay apart as long
  // as param is in 0 to 255.
  const auto key = [](const TMenu_Button* b, bool h) -> int64_t {
    switch (b->location()) {
      case ML_PLAY_CHAPTER: return b->param();
      case ML_PLAY_EPISODE: return 256 + int64_t{b->param()};
      case ML_SET_AUD: return 512 + int64_t{b->param()};
      case ML_RESET_STT: return 768 + int64_t{b->param()};
      case ML_SET_STT: return 1024 + int64_t{b->param()};
      default: return 2048 + int64_t{h ? b->Left() : b->Top()};
    }
  };
  // Buttons with equal keys keep their collection order, so the numbering is repeatable.
  std::stable_sort(horizontal.begin(), horizontal.end(),
                   [&key](const TMenu_Button* a, const TMenu_Button* b) { return key(a, true) < key(b, true); });
  std::stable_sort(vertical.begin(), vertical.end(),
                   [&key](const TMenu_Button* a, const TMenu_Button* b) { return key(a, false) < key(b, false); });
  for (size_t k = 0; k < horizontal.size(); ++k) horizontal[k]->Setnavh_index(H + static_cast<int32_t>(k) + 1);
  for (size_t k = 0; k < vertical.size(); ++k) vertical[k]->Setnavv_index(V + static_cast<int32_t>(k) + 1);
  return true;
}

const std::array<uint32_t, 16>& TMenu_Buttons::RGBA_Palette() {
  // Refreshes the first four entries from the current colours on each call; the other twelve stay
  // as stored. The result refers to the member, so a later call changes what an earlier caller
  // sees.
  for (size_t i = 0; i < 4; ++i) Fpalette[i] = SwapRedBlue(Fcolors[i]);
  return Fpalette;
}

void TMenu_Buttons::AssignTo(TPersistent& Dest) const {
  auto* d = dynamic_cast<TMenu_Buttons*>(&Dest);
  if (!d || d == this) return;
  // The base call handles the buttons themselves; what follows belongs to the collection as a
  // whole.
  TCollection::AssignTo(Dest);
  d->Fcolor_schemes->Assign(*Fcolor_schemes);
  d->HLI_S_PTM = HLI_S_PTM;
  d->HLI_E_PTM = HLI_E_PTM;
  d->HLI_ST = HLI_ST;
  d->x_scale = x_scale;
  d->y_scale = y_scale;
  d->clip_width = clip_width;
  d->clip_height = clip_height;
  d->Fpalette = Fpalette;
  d->Fcolors = Fcolors;
}

const TMenuProps& TMenu_Buttons::PublishedProps() const {
  using C = TMenu_Buttons;
  // Covers the schemes and the four colours only; timing, scale and clip fields travel with
  // AssignTo but are not published here.
  static const TMenuProps props{PublishedObject<C>("color_schemes", &C::color_schemes),
                                PublishedValue<C>("background", &C::background, &C::Setbackground, 0u),
                                PublishedValue<C>("pattern", &C::pattern, &C::Setpattern, 0x00FFFFFFu),
                                PublishedValue<C>("emphasis1", &C::emphasis1, &C::Setemphasis1, 0x00AAAAAAu),
                                PublishedValue<C>("emphasis2", &C::emphasis2, &C::Setemphasis2, 0x00555555u)};
  return props;
}
