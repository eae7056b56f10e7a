#pragma once
// A text, picture or video of a block, with its role on the page, its bounds relative to
// the block, its source settings and the composition settings it is drawn with.

#include "authoring/menu/LoadableElement.h"
#include "authoring/menu/VisualItem.h"

class TMenu_Block;
class TTypeSettingEntry;

// The composition settings of a graphic.
enum TScaleMode { smNormal, smStretch, smScale, smResize, smOptimal, smOptimalScaled };
enum TBitmapAlign { baTopLeft, baCenter, baTile, baCustom };
enum TDrawMode { dmOpaque, dmBlend, dmCustom, dmTransparent };
enum TCombineMode { cmBlend, cmMerge };
enum TWrapMode { wmClamp, wmRepeat, wmMirror };

class TMenu_Graphic : public TLoadable_element, public IVisualItem {
 public:
  explicit TMenu_Graphic(TCollection* Collection = nullptr) : TLoadable_element(Collection) {}

  EGraphicType gfx_type() const { return Fgfx_type; }
  void Setgfx_type(EGraphicType v) { Fgfx_type = v; }
  EMenuLocation Location() const { return FLocation; }
  void SetLocation(EMenuLocation v) { FLocation = v; }
  int32_t param() const override { return Fparam; }
  void Setparam(int32_t v) override { Fparam = v; }
  int32_t Left() const override { return FLeft; }
  void SetLeft(int32_t v) override {
    FLeft = v;
    Fbounds_defined = true;
  }
  int32_t Top() const override { return FTop; }
  void SetTop(int32_t v) override {
    FTop = v;
    Fbounds_defined = true;
  }
  int32_t Width() const override { return FWidth; }
  void SetWidth(int32_t v) override {
    FWidth = v;
    Fbounds_defined = true;
  }
  int32_t Height() const override { return FHeight; }
  void SetHeight(int32_t v) override {
    FHeight = v;
    Fbounds_defined = true;
  }
  uint8_t Alpha() const { return FAlpha; }
  void SetAlpha(uint8_t v) { FAlpha = v; }
  int32_t src_stream_index() const { return Fsrc_stream_index; }
  void Setsrc_stream_index(int32_t v) { Fsrc_stream_index = v; }
  int64_t src_start_pts() const { return Fsrc_start_pts; }
  virtual void Setsrc_start_pts(int64_t v) { Fsrc_start_pts = v; }
  bool src_loop() const { return Fsrc_loop; }
  void Setsrc_loop(bool v) { Fsrc_loop = v; }
  const QString& Style() const { return FStyle; }
  void SetStyle(const QString& v) { FStyle = v; }
  int32_t align_group() const override { return Falign_group; }
  void Setalign_group(int32_t v) override { Falign_group = v; }

  TScaleMode ScaleMode = smStretch;
  TBitmapAlign BitmapAlign = baTopLeft;
  TDrawMode DrawMode = dmBlend;
  uint32_t OuterColor = 0;
  TCombineMode CombineMode = cmMerge;
  TWrapMode WrapMode = wmClamp;
  QString Resampler;

  bool bounds_defined() const { return Fbounds_defined; }
  void SetBounds(int32_t L, int32_t T, int32_t W, int32_t H);
  TMenuRect Relative_BoundRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  void SetRelative_BoundRect(const TMenuRect& r);
  TMenuPoint Relative_Center() const { return {FLeft + FWidth / 2, FTop + FHeight / 2}; }
  void SetRelative_Center(const TMenuPoint& p);
  TMenuRect BoundRect() const override;
  void SetBoundRect(const TMenuRect& r) override;
  TMenuPoint Center() const override;
  void SetCenter(const TMenuPoint& p) override;

  TMenu_Block* Owner_Block() const;
  TMenu_Scene* owner_scene() const;
  // The template's style for Style (or its default style); null without a template.
  TTypeSettingEntry* used_typesetting() const;

  void Clear();
  bool Equal(const TLoadable_element& Src) const override;
  bool Valid() const override;
  bool is_equivalent(const TMenu_Graphic& gfx) const;
  TMenu_Graphic* add_duplicate() const;
  // The type the graphic's file calls for; the graphic is not changed.
  EGraphicType fix_gfx_type() const;
  QString Get_TypeSetting_As_FileName() const { return localized_file_of(FStyle); }

  // The template item takes the user's content of snap (or chapter); Remove tells
  // whether the item is to be dropped.
  void map_snap(const class TMenu_customizer& snap, bool& Remove);
  void map_chapter(const class TChapter_customizer& Chapter, bool& Remove);

  void AssignTo(TPersistent& Dest) const override;
  const TMenuProps& PublishedProps() const override;

 protected:
  static TMenuProps GraphicProps();

 private:
  EGraphicType Fgfx_type = GT_TEXT;
  EMenuLocation FLocation = ML_UNSPECIFIED;
  int32_t Fparam = 0, FLeft = 0, FTop = 0, FHeight = 0, FWidth = 0;
  uint8_t FAlpha = 255;
  int32_t Fsrc_stream_index = 0;
  int64_t Fsrc_start_pts = 0;
  bool Fsrc_loop = true;
  QString FStyle;
  int32_t Falign_group = -1;
  bool Fbounds_defined = false;
};

class TMenu_Graphics : public TCollectionOf<TMenu_Graphic> {
 public:
  explicit TMenu_Graphics(TPersistent* Owner);
};
