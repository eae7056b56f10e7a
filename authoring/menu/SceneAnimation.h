#pragma once
// Keyframe tracks of a page: the opacity, position and size of a block, and the gain of
// an audio source. A keyframe's time counts from the start of one part of the page
// (intro, main, outro) or, for MNUP_NONE, from the page's start. Drawing and mixing
// between keyframes is the renderer's business.

#include <cstdint>

#include "authoring/menu/MenuProps.h"

class TMenu_Scene;
class TMenu_Block;

class TBase_Animation_Item : public TCollectionItem, public IPublished {
 public:
  explicit TBase_Animation_Item(TCollection* Collection = nullptr) : TCollectionItem(Collection) {}

  EMenuPart Origin() const { return FOrigin; }
  void SetOrigin(EMenuPart v) { FOrigin = v; }
  int64_t TimeStamp() const { return FTimeStamp; }
  void SetTimeStamp(int64_t v) { FTimeStamp = v; }
  int64_t PTS_Reset() const { return FPTS_Reset; }
  void SetPTS_Reset(int64_t v) { FPTS_Reset = v; }

  virtual TMenu_Scene* Owner_Scene() const = 0;
  int64_t TimeStamp_Absolute() const;
  void SetTimeStamp_Absolute(int64_t value);
  // A page-relative keyframe moves into the part its time falls in.
  void Fix_TimeStamp();

  void AssignTo(TPersistent& Dest) const override;

 protected:
  static TMenuProps BaseProps();

 private:
  EMenuPart FOrigin = MNUP_NONE;
  int64_t FTimeStamp = 0;
  int64_t FPTS_Reset = -1;
};

class TBase_Animation_Collection : public TCollection {
 public:
  using TCollection::TCollection;
  TBase_Animation_Item* Keys(int i) const { return static_cast<TBase_Animation_Item*>(Item(i)); }
  virtual TMenu_Scene* Owner_Scene() const = 0;
  bool Sorted() const { return FSorted; }
  void SetSorted(bool v);
  TBase_Animation_Item* AddKey();
  // By Origin, then by TimeStamp.
  void Sort();
  // Binary search of a sorted track; Index is the match or where it would go.
  bool Find(EMenuPart Origin, int64_t TimeStamp, int& Index) const;
  void Fix_TimeStamps();

 private:
  bool FSorted = false;
};

class TScene_Item_Animation : public TBase_Animation_Item {
 public:
  static constexpr int32_t kStatic = 2147483647;
  explicit TScene_Item_Animation(TCollection* Collection = nullptr) : TBase_Animation_Item(Collection) {}

  int32_t alpha() const { return Falpha; }
  void Setalpha(int32_t v) { Falpha = v; }
  int32_t left() const { return Fleft; }
  void Setleft(int32_t v) { Fleft = v; }
  int32_t top() const { return Ftop; }
  void Settop(int32_t v) { Ftop = v; }
  int32_t height() const { return Fheight; }
  void Setheight(int32_t v) { Fheight = v; }
  int32_t width() const { return Fwidth; }
  void Setwidth(int32_t v) { Fwidth = v; }
  bool static_alpha() const { return Falpha == kStatic; }
  bool static_left() const { return Fleft == kStatic; }
  bool static_top() const { return Ftop == kStatic; }
  bool static_height() const { return Fheight == kStatic; }
  bool static_width() const { return Fwidth == kStatic; }
  // Any value written marks the value static.
  void Setstatic_alpha(bool) { Falpha = kStatic; }
  void Setstatic_left(bool) { Fleft = kStatic; }
  void Setstatic_top(bool) { Ftop = kStatic; }
  void Setstatic_height(bool) { Fheight = kStatic; }
  void Setstatic_width(bool) { Fwidth = kStatic; }
  // The values in effect: a static one comes from the keyframe before, or the block.
  int32_t Alpha_R() const;
  int32_t left_R() const;
  int32_t top_R() const;
  int32_t height_R() const;
  int32_t width_R() const;
  void SetRect(int32_t L, int32_t T, int32_t W, int32_t H);
  void MatchOwnerSize();

  bool Projective_transform = false;
  float X0 = 0, Y0 = 0, X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, X3 = 0, Y3 = 0;

  TMenu_Block* Owner_Block() const;
  TMenu_Scene* Owner_Scene() const override;
  void AssignTo(TPersistent& Dest) const override;
  const TMenuProps& PublishedProps() const override;

 private:
  const TScene_Item_Animation* previous() const;
  int32_t Falpha = kStatic, Fleft = kStatic, Ftop = kStatic, Fheight = kStatic, Fwidth = kStatic;
};

class TScene_Item_Animations : public TBase_Animation_Collection {
 public:
  explicit TScene_Item_Animations(TPersistent* Owner);
  TScene_Item_Animation* Items(int i) const { return static_cast<TScene_Item_Animation*>(Item(i)); }
  TScene_Item_Animation* Add() { return static_cast<TScene_Item_Animation*>(AddKey()); }
  TMenu_Block* Owner_Block() const;
  TMenu_Scene* Owner_Scene() const override;
  void offset_center(int32_t Dx, int32_t Dy);

  void BuildFade(EMenuPart Origin, int64_t Start, int64_t Duration, bool fade_in);
  void BuildSpringZoomIn(EMenuPart Origin, int64_t Start, int64_t Duration);
  void BuildSpringZoomout(EMenuPart Origin, int64_t Start, int64_t Duration);
  void BuildTranslation(EMenuPart Origin, int64_t Start, int64_t Duration, int side, bool Dir_In);
  void FastMove(EMenuPart Origin, int64_t Start, int32_t amplitude, int direction);

 private:
  TScene_Item_Animation* Key(EMenuPart Origin, int64_t at);
};

class TScene_audio_processing : public TBase_Animation_Item {
 public:
  explicit TScene_audio_processing(TCollection* Collection = nullptr) : TBase_Animation_Item(Collection) {}
  float Gain_dB() const { return FGain_dB; }
  void SetGain_dB(float v) { FGain_dB = v; }
  float read_rate() const { return Fread_rate; }
  void Setread_rate(float v) { Fread_rate = v; }
  TMenu_Scene* Owner_Scene() const override;
  void AssignTo(TPersistent& Dest) const override;
  const TMenuProps& PublishedProps() const override;

 private:
  float FGain_dB = 0;
  float Fread_rate = 1.0f;
};

class TScene_audio_processings : public TBase_Animation_Collection {
 public:
  explicit TScene_audio_processings(TPersistent* Owner);
  TScene_audio_processing* Items(int i) const { return static_cast<TScene_audio_processing*>(Item(i)); }
  TScene_audio_processing* Add() { return static_cast<TScene_audio_processing*>(AddKey()); }
  TMenu_Scene* Owner_Scene() const override;
  void BuildFade(EMenuPart Origin, int64_t start_pts, int64_t duration, bool Fade_In);
};
