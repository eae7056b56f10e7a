#pragma once
// The picture settings of one video stream of a conversion: the scaler, the clean-up
// filters and deinterlacer, and how the decoded picture is fitted into the output
// frame (crop, pad or stretch), with the geometry computed from them.

#include <QString>
#include <QtCore/qobjectdefs.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "mediaio/imgproc/ImgProcessingTypes.h"
#include "mediaio/imgproc/PadColor.h"
#include "media/model/ModelCollection.h"
#include "picture/scale/ScalerTable.h"

class TImageProcessings;

class TImageProcessing : public TCollectionItem {
  Q_GADGET
  Q_PROPERTY(EScaler scaler READ scaler WRITE Setscaler)
  Q_PROPERTY(bool deblock READ deblock WRITE Setdeblock)
  Q_PROPERTY(bool dering READ dering WRITE Setdering)
  Q_PROPERTY(bool auto_brightness READ auto_brightness WRITE Setauto_brightness)
  Q_PROPERTY(bool denoise READ denoise WRITE Setdenoise)
  Q_PROPERTY(EImgDeinterleaveMethod deinterleave_method READ deinterleave_method WRITE Setdeinterleave_method)
  Q_PROPERTY(int max_threads READ max_threads WRITE Setmax_threads)
  Q_PROPERTY(EImgPaddingMethod padding_method READ padding_method WRITE Setpadding_method)
  Q_PROPERTY(int pad_left READ pad_left WRITE Setpad_left)
  Q_PROPERTY(int pad_right READ pad_right WRITE Setpad_right)
  Q_PROPERTY(int pad_top READ pad_top WRITE Setpad_top)
  Q_PROPERTY(int pad_bottom READ pad_bottom WRITE Setpad_bottom)
  Q_PROPERTY(uint pad_color READ pad_color WRITE Setpad_color)
  Q_PROPERTY(int crop_left READ crop_left WRITE Setcrop_left)
  Q_PROPERTY(int crop_top READ crop_top WRITE Setcrop_top)
  Q_PROPERTY(int crop_right READ crop_right WRITE Setcrop_right)
  Q_PROPERTY(int crop_bottom READ crop_bottom WRITE Setcrop_bottom)
  Q_PROPERTY(bool wide READ wide WRITE Setwide)
  Q_PROPERTY(uint stream_uid READ stream_uid WRITE Setstream_uid)
  Q_PROPERTY(ushort Queue_Pos READ Queue_Pos WRITE SetQueue_Pos)

 public:
  // 16 entries of Y, Cr, Cb, 0, all holding the same colour.
  using TPadColorTable = std::array<std::array<int32_t, 4>, 16>;
  using TNotifyEvent = std::function<void(TImageProcessing* sender)>;

  explicit TImageProcessing(TCollection* Collection = nullptr);
  // Raises OnDestroy.
  ~TImageProcessing() override;

  // Fast linear scaler, letterbox, no filter or deinterlacing, no border, one thread.
  // The right and bottom crops, the sizes and the pad colour stay.
  void Clear();
  // The settings and the computed geometry, not the stream identity.
  virtual void CopySettingsTo(TImageProcessing& Dest) const;
  // To another item: the settings, then stream_uid and Queue_Pos.
  void AssignTo(TPersistent& Dest) const override;
  // Same scaler, deinterlacer and filters.
  bool Equal(const TImageProcessing& Dest) const;

  bool need_PP() const;
  // The post-processing chain in libpostproc's filter syntax; empty when none is on.
  QString PP_string() const;
  QString Friendly_PP_String() const;
  QString Friendly_resampler_string() const;
  bool FFMpeg_deinterlace() const { return Fdeinterleave_method == IDM_FFMPEG; }
  // The scaler's own number for its provider. A super-sampling downscaler that would
  // not shrink in both directions falls back to Lanczos when CheckDimensions.
  int32_t soft_scaler_flags(bool CheckDimensions) const;
  bool crop() const { return Fcrop_top > 0 || Fcrop_left > 0; }
  bool pad() const;
  bool resize_needed() const;

  // Crops, pads and sizes for an input picture and its pixel aspect (width over
  // height) in the final frame; always true.
  bool ComputeWithInput(int I_Width, int I_Height, double I_Par, bool Wide);
  // A frame of Width (rounded up to 4) at 16:9 or 4:3; returns its height.
  int set_output_resolution_for_preview(int Width, bool Wide);
  void set_output_resolution(int f_width, int f_height);
  void set_input_size(int I_Width, int I_Height, double I_Par);

  EScaler scaler() const { return Fscaler; }
  void Setscaler(EScaler value) { Fscaler = value; }
  bool deblock() const { return Fdeblock; }
  void Setdeblock(bool value) { Fdeblock = value; }
  bool dering() const { return Fdering; }
  void Setdering(bool value) { Fdering = value; }
  bool auto_brightness() const { return Fauto_brightness; }
  void Setauto_brightness(bool value) { Fauto_brightness = value; }
  bool denoise() const { return Fdenoise; }
  void Setdenoise(bool value) { Fdenoise = value; }
  EImgDeinterleaveMethod deinterleave_method() const { return Fdeinterleave_method; }
  void Setdeinterleave_method(EImgDeinterleaveMethod value) { Fdeinterleave_method = value; }
  // Never more than the processors the process may use.
  int max_threads() const;
  void Setmax_threads(int value);
  EImgPaddingMethod padding_method() const { return Fpadding_method; }
  // A value beyond IPM_USER is stored as IPM_AUTO.
  void Setpadding_method(EImgPaddingMethod value);
  int pad_left() const { return Fpad_left; }
  void Setpad_left(int value) { Fpad_left = value; }
  int pad_right() const { return Fpad_right; }
  void Setpad_right(int value) { Fpad_right = value; }
  int pad_top() const { return Fpad_top; }
  void Setpad_top(int value) { Fpad_top = value; }
  int pad_bottom() const { return Fpad_bottom; }
  void Setpad_bottom(int value) { Fpad_bottom = value; }
  TColor32 pad_color() const;
  void Setpad_color(TColor32 value);
  int crop_left() const { return Fcrop_left; }
  void Setcrop_left(int value) { Fcrop_left = value; }
  int crop_top() const { return Fcrop_top; }
  void Setcrop_top(int value) { Fcrop_top = value; }
  int crop_right() const { return Fcrop_right; }
  void Setcrop_right(int value) { Fcrop_right = value; }
  int crop_bottom() const { return Fcrop_bottom; }
  void Setcrop_bottom(int value) { Fcrop_bottom = value; }
  // The owning collection's flag when the item has one; writing sets both.
  bool wide() const;
  void Setwide(bool value);
  uint32_t stream_uid() const { return Fstream_uid; }
  void Setstream_uid(uint32_t value) { Fstream_uid = value; }
  uint16_t Queue_Pos() const { return FQueue_Pos; }
  void SetQueue_Pos(uint16_t value) { FQueue_Pos = value; }
  // The position identifies the stream only while it has no uid: a writer of the
  // published properties stores Queue_Pos only then.
  bool Queue_Pos_stored() const { return Fstream_uid == 0; }

  int input_width() const { return Finput_width; }
  int input_height() const { return Finput_height; }
  double input_par() const { return Finput_par; }
  int final_width() const { return Ffinal_width; }
  int final_height() const { return Ffinal_height; }
  // The frame less the pads (not clamped).
  int width_after_resize() const { return Narrowed(int64_t{Ffinal_width} - Fpad_left - Fpad_right); }
  int height_after_resize() const { return Narrowed(int64_t{Ffinal_height} - Fpad_top - Fpad_bottom); }
  int width_before_resize() const { return Fwidth_before_resize; }
  void Setwidth_before_resize(int value) { Fwidth_before_resize = value; }
  int height_before_resize() const { return Fheight_before_resize; }
  void Setheight_before_resize(int value) { Fheight_before_resize = value; }
  const TPadColorTable* pad_color_ptr() const { return Fpad_color.get(); }
  const TNotifyEvent& OnDestroy() const { return FOnDestroy; }
  void SetOnDestroy(TNotifyEvent value) { FOnDestroy = std::move(value); }

 private:
  TImageProcessings* Processings() const;
  static int Narrowed(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

  bool Fdering = false;
  bool Fauto_brightness = false;
  bool Fdenoise = false;
  bool Fdeblock = false;
  EImgDeinterleaveMethod Fdeinterleave_method = IDM_NONE;
  EImgPaddingMethod Fpadding_method = IPM_LETTERBOX;
  int32_t Fpad_right = 0, Fcrop_top = 0, Fcrop_left = 0, Fpad_bottom = 0, Fpad_top = 0, Fpad_left = 0;
  int32_t Fwidth_after_resize = 0, Fheight_before_resize = 0, Fheight_after_resize = 0, Fwidth_before_resize = 0;
  int32_t Ffinal_height = 0, Ffinal_width = 0;
  int32_t Fcrop_right = 0, Fcrop_bottom = 0;
  std::unique_ptr<TPadColorTable> Fpad_color;
  uint16_t FQueue_Pos = 0;
  int32_t Finput_height = 0, Finput_width = 0;
  int32_t Fmax_threads = 1;
  EScaler Fscaler = SCALER_QEL_FASTLINEAR;
  TNotifyEvent FOnDestroy;
  double Finput_par = 1;
  bool Fwide = false;
  uint32_t Fstream_uid = 0;
};
