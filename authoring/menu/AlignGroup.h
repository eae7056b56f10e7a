#pragma once
// A rectangle and a rule by which a page re-spreads a partial row of its items.

#include "authoring/menu/MenuProps.h"
#include "authoring/menu/VisualItem.h"

class TAlign_Group : public TCollectionItem, public IPublished {
 public:
  using TCollectionItem::TCollectionItem;
  QString Name;
  EVisualItemAlignment Align = ALIGN_TOPLEFT;
  int32_t Modulo = 0, Left = 0, Top = 0, height = 0, width = 0;

  TMenuRect BoundRect() const { return {Left, Top, Left + width, Top + height}; }
  void SetBoundRect(const TMenuRect& r);
  void SetBounds(int32_t L, int32_t T, int32_t W, int32_t H);
  // The group's rectangle becomes its members' centre rectangle.
  bool auto_set_bounds(bool Horizontal, bool Vertical);

  void AssignTo(TPersistent& Dest) const override;
  const TMenuProps& PublishedProps() const override;
};

class TAlign_Groups : public TCollectionOf<TAlign_Group> {
 public:
  explicit TAlign_Groups(TPersistent* Owner);
};
