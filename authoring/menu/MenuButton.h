/*
 * Keeps a menu page's buttons as plain values and derives navigation and geometry from them on
 * request. A button stores its rectangle, target and two navigation indexes; the arrow-key links
 * are computed through neighbour at each call, so changing an index or the collection needs no
 * link update. The owning collection holds what the buttons share: the highlight times, the clip
 * size and scale factors, the page's four colours and the colour schemes. Colours keep one order
 * throughout: background, pattern, emphasis 1, emphasis 2.
 */
#pragma once
// The highlightable buttons of a page: their rectangles, the arrow-key order, what they
// do, and the colour schemes that become a DVD highlight's button colour table.

#include <array>
#include <memory>

#include "authoring/menu/LoadableElement.h"
#include "authoring/menu/VisualItem.h"

class TMenu_Buttons;
class TSub_Palette;

// The rectangle is stored as a corner plus a size, so SetLeft or SetTop moves the whole button
// instead of stretching it. The inline setters only store their value: no range is checked and
// nobody is told of the change.
class TMenu_Button : public TLoadable_element, public IVisualItem {
 public:
  explicit TMenu_Button(TCollection* Collection = nullptr) : TLoadable_element(Collection) {}

  int32_t Left() const override { return FLeft; }
  void SetLeft(int32_t v) override { FLeft = v; }
  int32_t Top() const override { return FTop; }
  void SetTop(int32_t v) override { FTop = v; }
  int32_t Width() const override { return FWidth; }
  void SetWidth(int32_t v) override { FWidth = v; }
  int32_t Height() const override { return FHeight; }
  void SetHeight(int32_t v) override { FHeight = v; }
  bool visible() const { return Fvisible; }
  void Setvisible(bool v) { Fvisible = v; }
  bool auto_action() const { return Fauto_action; }
  void Setauto_action(bool v) { Fauto_action = v; }
  bool Default() const { return FDefault; }
  // True clears the flag on every other button of the page.
  void SetDefault(bool v);
  // The four src_ accessors are named views of one array, so the index order 0 to 3 must stay the
  // same as in TMenu_Buttons and TColor_Scheme.
  uint32_t src_background() const { return Fsrc[0]; }
  void Setsrc_background(uint32_t v) { Fsrc[0] = v; }
  uint32_t src_pattern() const { return Fsrc[1]; }
  void Setsrc_pattern(uint32_t v) { Fsrc[1] = v; }
  uint32_t src_emphasis1() const { return Fsrc[2]; }
  void Setsrc_emphasis1(uint32_t v) { Fsrc[2] = v; }
  uint32_t src_emphasis2() const { return Fsrc[3]; }
  void Setsrc_emphasis2(uint32_t v) { Fsrc[3] = v; }
  uint8_t color_scheme() const { return Fcolor_scheme; }
  void Setcolor_scheme(uint8_t v) { Fcolor_scheme = v; }
  EMenuLocation location() const { return Flocation; }
  void Setlocation(EMenuLocation v) { Flocation = v; }
  int32_t param() const override { return Fparam; }
  void Setparam(int32_t v) override { Fparam = v; }
  int32_t navh_index() const { return Fnavh_index; }
  void Setnavh_index(int32_t v) { Fnavh_index = v; }
  int32_t navv_index() const { return Fnavv_index; }
  void Setnavv_index(int32_t v) { Fnavv_index = v; }
  EMenuTransition tx_type() const { return Ftx_type; }
  void Settx_type(EMenuTransition v) { Ftx_type = v; }
  int32_t tx_index() const { return Ftx_index; }
  void Settx_index(int32_t v) { Ftx_index = v; }
  int32_t align_group() const override { return Falign_group; }
  void Setalign_group(int32_t v) override { Falign_group = v; }

  // The button's navigation command, as the menu builder sets it.
  uint64_t Command = 0;
  // These are open fields without accessors and stay zero until something writes them.
  uint32_t Fnormal_color = 0, Faction_color = 0, Fselected_color = 0;

  TMenu_Buttons* Buttons() const;
  // Right and bottom are sums, so right minus left gives the width back: Left 100 and Width 50
  // give a right edge of 150, the first column outside the button.
  TMenuRect BoundRect() const override { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  void SetBoundRect(const TMenuRect& r) override;
  void SetBounds(int32_t L, int32_t T, int32_t W, int32_t H);
  // Integer division drops the half pixel of an odd size: Left 10 and Width 5 give 12, not 12.5.
  TMenuPoint Center() const override { return {FLeft + FWidth / 2, FTop + FHeight / 2}; }
  void SetCenter(const TMenuPoint& p) override;
  ESceneItemRelativePosition relative_position(const TMenu_Button& bt) const;

  // Looks at the value string alone; a button with an empty rectangle can still be valid.
  bool Valid() const override { return !value().isEmpty(); }
  // Compares the target only. Two buttons with different rectangles, colours or navigation indexes
  // are equivalent when location and param agree.
  bool is_equivalent(const TMenu_Button& btn) const { return Fparam == btn.Fparam && Flocation == btn.Flocation; }

  // Arrow-key targets (cyclic in the nav-index order) and their 1-based indexes.
  TMenu_Button* btn_up() const { return neighbour(false, -1); }
  // Down and right step by +1, up and left by -1; the first argument selects the horizontal or the
  // vertical index.
  TMenu_Button* btn_down() const { return neighbour(false, 1); }
  TMenu_Button* btn_left() const { return neighbour(true, -1); }
  TMenu_Button* btn_right() const { return neighbour(true, 1); }
  // Index is 0-based, so the first button of the page becomes link 1. The neighbour is
  // dereferenced directly, which makes a non-null result of neighbour a precondition for all four
  // links.
  int link_up() const { return btn_up()->Index() + 1; }
  int link_down() const { return btn_down()->Index() + 1; }
  int link_left() const { return btn_left()->Index() + 1; }
  int link_right() const { return btn_right()->Index() + 1; }

  // The rectangle on the sub-picture.
  int32_t scaled_left() const;
  int32_t scaled_top() const;
  int32_t scaled_width() const;
  int32_t scaled_height() const;
  int32_t Clipped_Right() const;
  int32_t Clipped_Bottom() const;

  void AssignTo(TPersistent& Dest) const override;
  const TMenuProps& PublishedProps() const override;

 private:
  TMenu_Button* neighbour(bool horizontal, int step) const;

  int32_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool Fvisible = true, Fauto_action = false, FDefault = false;
  std::array<uint32_t, 4> Fsrc{0xFF000000u, 0xFFFFFFFFu, 0xFFFF0000u, 0xFF007F00u};
  uint8_t Fcolor_scheme = 0;
  EMenuLocation Flocation = ML_UNSPECIFIED;
  // Both navigation indexes start at 0, so newly added buttons tie in both orders until distinct
  // values are set.
  int32_t Fparam = 0, Fnavh_index = 0, Fnavv_index = 0;
  EMenuTransition Ftx_type = TX_NONE;
  int32_t Ftx_index = -1, Falign_group = -1;
};

// Each array holds four colours in the shared order, one set per highlight state; a new scheme
// starts with all of them zero.
class TColor_Scheme : public TCollectionItem, public IPublished {
 public:
  using TCollectionItem::TCollectionItem;
  QString Name;
  // Background, pattern, emphasis 1 and emphasis 2 of a highlighted and an activated button.
  std::array<uint32_t, 4> selection{}, action{};
  void AssignTo(TPersistent& Dest) const override;
  const TMenuProps& PublishedProps() const override;
};

// The 24 bytes of the table are three schemes of 8 bytes, 4 for the selected and 4 for the
// activated state. With two schemes A and B the table therefore holds A, B, B and the result is
// false.
class TColor_Schemes : public TCollectionOf<TColor_Scheme> {
 public:
  explicit TColor_Schemes(TPersistent* Owner);
  // The 24-byte button colour table of a highlight; its colours go into Palette. False
  // when fewer than three schemes exist (the last is repeated; none: zeros).
  bool FillColorTable(std::array<uint8_t, 24>& BCIT, TSub_Palette& Palette) const;
};

class TMenu_Buttons : public TCollectionOf<TMenu_Button>, public IPublished {
 public:
  explicit TMenu_Buttons(TPersistent* Owner);

  // Hands out a modifiable reference even from a const collection, so const does not protect the
  // schemes. The pointer is dereferenced unchecked and must be set for the collection's whole
  // life.
  TColor_Schemes& color_schemes() const { return *Fcolor_schemes; }
  uint32_t background() const { return Fcolors[0]; }
  void Setbackground(uint32_t v) { Fcolors[0] = v; }
  uint32_t pattern() const { return Fcolors[1]; }
  void Setpattern(uint32_t v) { Fcolors[1] = v; }
  uint32_t emphasis1() const { return Fcolors[2]; }
  void Setemphasis1(uint32_t v) { Fcolors[2] = v; }
  uint32_t emphasis2() const { return Fcolors[3]; }
  void Setemphasis2(uint32_t v) { Fcolors[3] = v; }

  uint16_t HLI_ST = 0;
  // Signed 64-bit, so the initial end of -1 lies below any non-negative time and differs from an
  // end that was really set to 0.
  int64_t HLI_S_PTM = 0, HLI_E_PTM = -1;
  int32_t clip_width = 0, clip_height = 0;
  float x_scale = 1.0f, y_scale = 1.0f;

  TMenu_Button* FindByName(const QString& name) const;
  bool FindButton(TMenu_Button*& button, EMenuLocation Action, int Index) const;
  int FindButton(EMenuLocation Action, int Index) const;
  int Button_Index(std::initializer_list<EMenuLocation> locations) const;
  int CountButtonsAt(EMenuLocation location) const;
  bool Valid_all() const;
  bool Auto_Build_Links(bool all);
  // Entries 0 to 3 from the page's four colours, R, G, B, A in memory order.
  const std::array<uint32_t, 16>& RGBA_Palette();

  void AssignTo(TPersistent& Dest) const override;
  const TMenuProps& PublishedProps() const override;

 private:
  std::unique_ptr<TColor_Schemes> Fcolor_schemes;
  // The defaults have a zero top byte, while a button's own Fsrc defaults have 0xFF there, so
  // values of the two sets do not compare equal even for the same colour.
  std::array<uint32_t, 4> Fcolors{0, 0x00FFFFFFu, 0x00AAAAAAu, 0x00555555u};
  // RGBA_Palette returns a reference to a member array, so a caller that needs the entries beyond
  // a later call or the collection's life must copy them.
  std::array<uint32_t, 16> Fpalette{};
};
