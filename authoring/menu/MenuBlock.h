/*
 * Declares the block, which ties together a page rectangle, the graphics drawn in it and the
 * keyframes that animate it, and the collection that holds such blocks. The block owns both child
 * collections for its whole life and is their owner in the model's tree. It offers its geometry
 * through IVisualItem and its saved fields through PublishedProps.
 */
#pragma once
// A rectangle of a page with its graphics, opacity, reflection and animation track.

#include <memory>

#include "authoring/menu/MenuGraphic.h"
#include "authoring/menu/SceneAnimation.h"

class TMenu_Block : public TCollectionItem, public IPublished, public IVisualItem {
 public:
  explicit TMenu_Block(TCollection* Collection = nullptr);

  const QString& name() const { return Fname; }
  void Setname(const QString& v) { Fname = v; }
  // A const block still hands out its graphics and keyframes for changing, since constness stops
  // at the pointer.
  TMenu_Graphics& Gfx() const { return *FGfx; }
  TScene_Item_Animations& Anim() const { return *FAnim; }
  int32_t Alpha() const { return FAlpha; }
  void SetAlpha(int32_t v) { FAlpha = v; }
  int32_t Left() const override { return FLeft; }
  void SetLeft(int32_t v) override { FLeft = v; }
  int32_t Top() const override { return FTop; }
  void SetTop(int32_t v) override { FTop = v; }
  int32_t Width() const override { return FWidth; }
  void SetWidth(int32_t v) override { FWidth = v; }
  int32_t Height() const override { return FHeight; }
  void SetHeight(int32_t v) override { FHeight = v; }
  int32_t param() const override { return FParam; }
  void Setparam(int32_t v) override { FParam = v; }
  int32_t align_group() const override { return Falign_group; }
  void Setalign_group(int32_t v) override { Falign_group = v; }

  // The other mirror fields can hold values while mirror_size is 0, but have_mirror() is then
  // false.
  int32_t mirror_size = 0, mirror_start_alpha = 0, mirror_end_alpha = 0;
  ERelativePosition mirror_position = RP_BOTTOM;
  int32_t mirror_distance = 0, mirror_origin = 0;
  float mirror_stretch = 1.0f, mirror_perspective = 0.0f;
  bool have_mirror() const { return mirror_size > 0; }

  // Right and Bottom lie just past the block: Left 10 and Width 100 give Right 110.
  TMenuRect BoundRect() const override { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  void SetBoundRect(const TMenuRect& r) override;
  void SetBounds(int32_t L, int32_t T, int32_t W, int32_t H);
  // Integer halves round toward zero, so a width of 101 counts as 50.
  TMenuPoint Center() const override { return {FLeft + FWidth / 2, FTop + FHeight / 2}; }
  // Moves the block and its keyframes.
  void SetCenter(const TMenuPoint& p) override;

  // Null unless the block's collection is owned directly by a page.
  TMenu_Scene* Owner_Scene() const;
  int Build_File_List(QStringList* Fl) const;
  void make_path_absolute(const QString& load_path);
  void make_path_relative(const QString& load_path);
  void ResizeToFit();
  void SetBoundsToGraphicsUnion();

  void AssignTo(TPersistent& Dest) const override;
  const TMenuProps& PublishedProps() const override;

 private:
  QString Fname;
  // Created in the constructor and not replaced by AssignTo, so references from Gfx() and Anim()
  // stay valid as long as the block.
  std::unique_ptr<TMenu_Graphics> FGfx;
  std::unique_ptr<TScene_Item_Animations> FAnim;
  int32_t FAlpha = 255, FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0, FParam = 0, Falign_group = -1;
};

class TMenu_Blocks : public TCollectionOf<TMenu_Block> {
 public:
  explicit TMenu_Blocks(TPersistent* Owner);
};
