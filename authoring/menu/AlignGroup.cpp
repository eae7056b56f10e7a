/*
 * Holds an alignment rectangle with its rule and can refit that rectangle to the items that belong
 * to it. The refit goes from the group through its collection to the owning page, which lists the
 * members by the group's index. Copying and the published properties cover the same seven values.
 */
#include "authoring/menu/AlignGroup.h"

#include "authoring/menu/MenuScene.h"

// Turns edges into a size: left 10 and right 110 give a width of 100.
void TAlign_Group::SetBoundRect(const TMenuRect& r) { SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

void TAlign_Group::SetBounds(int32_t L, int32_t T, int32_t W, int32_t H) {
  Left = L;
  Top = T;
  width = W;
  height = H;
}

// Without an owning page nothing changes. With one, an axis that is not requested is zeroed even
// when no member was found; the result only tells whether there were members.
bool TAlign_Group::auto_set_bounds(bool Horizontal, bool Vertical) {
  TMenu_Scene* page = Collection() ? dynamic_cast<TMenu_Scene*>(Collection()->Owner()) : nullptr;
  if (!page) return false;
  std::vector<IVisualItem*> members;
  const bool counted = page->list_all_align(Index(), members) > 0;
  if (counted) SetBoundRect(TMenu_Scene::Center_Rect(members));
  // Has to follow SetBoundRect, which writes both axes.
  if (!Horizontal) Left = width = 0;
  if (!Vertical) Top = height = 0;
  return counted;
}

void TAlign_Group::AssignTo(TPersistent& Dest) const {
  auto* d = dynamic_cast<TAlign_Group*>(&Dest);
  if (!d || d == this) return;
  d->Name = Name;
  d->Align = Align;
  d->Modulo = Modulo;
  d->Left = Left;
  d->Top = Top;
  d->height = height;
  d->width = width;
}

const TMenuProps& TAlign_Group::PublishedProps() const {
  using C = TAlign_Group;
  static const TMenuProps props = [] {
    const auto field = [](const char* name, auto C::*member, std::optional<int32_t> def) {
      TMenuProp p = PublishedValue<C>(
          name, [member](const C& c) { return c.*member; }, [member](C& c, auto v) { c.*member = v; });
      // Only the four geometry values pass a default; the other three are published without one.
      if (def) p.Default = QString::number(*def);
      return p;
    };
    return TMenuProps{field("Name", &C::Name, std::nullopt),
                      field("Align", &C::Align, std::nullopt),
                      field("Modulo", &C::Modulo, std::nullopt),
                      field("Left", &C::Left, 0),
                      field("Top", &C::Top, 0),
                      field("height", &C::height, 0),
                      field("width", &C::width, 0)};
  }();
  return props;
}

TAlign_Groups::TAlign_Groups(TPersistent* Owner)
    : TCollectionOf<TAlign_Group>(Owner, [](TCollection& c) { return std::make_unique<TAlign_Group>(&c); }) {}
