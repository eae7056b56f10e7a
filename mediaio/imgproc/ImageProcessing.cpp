/*
 * Holds the picture settings of one stream and turns them into what the rest of a conversion
 * needs: a libpostproc filter chain, scaler flags, texts for display and answers on whether
 * padding or resizing is needed. The sizes before and after resizing are stored results of
 * ComputeWithInput, so resize_needed and soft_scaler_flags mean something only after it has run
 * for the current input and settings. The output resolution should be set before that call, which
 * otherwise picks a preview frame. The wide flag is shared with the owning collection when there
 * is one.
 */
#include "mediaio/imgproc/ImageProcessing.h"

#include <algorithm>

#include "foundation/tasks/Processors.h"
#include "mediaio/imgproc/ImageProcessings.h"

TImageProcessing::TImageProcessing(TCollection* Collection)
    : TCollectionItem(Collection), Fpad_color(std::make_unique<TPadColorTable>()) {
  Clear();
  // Y 16 with both chroma values at 128 is black in limited-range video. Clear leaves the table
  // alone, so it has to be filled here.
  Fpad_color->fill({16, 128, 128, 0});
}

TImageProcessing::~TImageProcessing() {
  // The table is released before the handler runs: during OnDestroy pad_color_ptr() returns null
  // and pad_color() must not be called.
  Fpad_color.reset();
  if (FOnDestroy) FOnDestroy(this);
}

void TImageProcessing::Clear() {
  Fscaler = SCALER_QEL_FASTLINEAR;
  Fdeinterleave_method = IDM_NONE;
  Fdering = Fauto_brightness = Fdenoise = Fdeblock = false;
  Fpadding_method = IPM_LETTERBOX;
  Fpad_right = Fcrop_top = Fcrop_left = Fpad_bottom = Fpad_top = Fpad_left = 0;
  Setmax_threads(1);
}

void TImageProcessing::CopySettingsTo(TImageProcessing& Dest) const {
  Dest.Fdering = Fdering;
  Dest.Fauto_brightness = Fauto_brightness;
  Dest.Fdenoise = Fdenoise;
  Dest.Fdeblock = Fdeblock;
  Dest.Fscaler = Fscaler;
  Dest.Fdeinterleave_method = Fdeinterleave_method;
  Dest.Fpadding_method = Fpadding_method;
  Dest.Fpad_left = Fpad_left;
  Dest.Fpad_right = Fpad_right;
  Dest.Fpad_top = Fpad_top;
  Dest.Fpad_bottom = Fpad_bottom;
  Dest.Fcrop_left = Fcrop_left;
  Dest.Fcrop_right = Fcrop_right;
  Dest.Fcrop_top = Fcrop_top;
  Dest.Fcrop_bottom = Fcrop_bottom;
  Dest.Fwidth_before_resize = Fwidth_before_resize;
  Dest.Fheight_before_resize = Fheight_before_resize;
  Dest.Fwidth_after_resize = Fwidth_after_resize;
  Dest.Fheight_after_resize = Fheight_after_resize;
  Dest.Finput_height = Finput_height;
  Dest.Finput_width = Finput_width;
  Dest.Ffinal_height = Ffinal_height;
  Dest.Ffinal_width = Ffinal_width;
  // The colours are copied, not the pointer, so each item keeps its own table and a pointer taken
  // from Dest's pad_color_ptr() stays valid.
  if (Fpad_color && Dest.Fpad_color) *Dest.Fpad_color = *Fpad_color;
  Dest.Fmax_threads = Fmax_threads;
}

// A target of another type, or the item itself, is left unchanged without an error. CopySettingsTo
// is virtual, so a derived source can add its own settings.
void TImageProcessing::AssignTo(TPersistent& Dest) const {
  auto* dest = dynamic_cast<TImageProcessing*>(&Dest);
  if (!dest || dest == this) return;
  CopySettingsTo(*dest);
  dest->Fstream_uid = Fstream_uid;
  dest->FQueue_Pos = FQueue_Pos;
}

// Borders, sizes, colour and thread count are not compared, so this cannot tell whether the
// geometry has to be computed again.
bool TImageProcessing::Equal(const TImageProcessing& Dest) const {
  return Fscaler == Dest.Fscaler && Fdeinterleave_method == Dest.Fdeinterleave_method &&
         Fauto_brightness == Dest.Fauto_brightness && Fdenoise == Dest.Fdenoise && Fdering == Dest.Fdering &&
         Fdeblock == Dest.Fdeblock;
}

bool TImageProcessing::need_PP() const {
  // The range test relies on the enum keeping the libpostproc deinterlacers next to each other. It
  // has to agree with the switch in PP_string, or a chain would be requested that is empty.
  return Fdering || Fdenoise || Fdeblock || Fauto_brightness ||
         (Fdeinterleave_method >= IDM_LINEAR_BLEND && Fdeinterleave_method <= IDM_FIR_LOWPASS);
}

QString TImageProcessing::PP_string() const {
  QString s;
  if (Fdeblock) s += QStringLiteral("x1hdeblock:a,x1vdeblock:a,");
  if (Fdering) s += QStringLiteral("dering:a,");
  if (Fauto_brightness) s += QStringLiteral("autolevels,");
  if (Fdenoise) s += QStringLiteral("tmpnoise:64:128:256,");
  switch (Fdeinterleave_method) {
    case IDM_LINEAR_BLEND: s += QStringLiteral("linblenddeint,"); break;
    case IDM_LINEAR_INTERPOLATE: s += QStringLiteral("linipoldeint,"); break;
    case IDM_CUBIC_INTERPOLATE: s += QStringLiteral("cubicipoldeint,"); break;
    case IDM_MEDIAN: s += QStringLiteral("mediandeint,"); break;
    case IDM_FIR_LOWPASS: s += QStringLiteral("lowpass5,"); break;
    // IDM_FFMPEG adds nothing here; FFMpeg_deinterlace() reports it instead.
    default: break;
  }
  // Every part ends in a comma, so the last one is cut: dering with the median deinterlacer gives
  // "dering:a,mediandeint". On an empty string chop does nothing.
  s.chop(1);
  return s;
}

QString TImageProcessing::Friendly_PP_String() const {
  QString s;
  if (Fdeblock) s += QStringLiteral("deblock, ");
  if (Fdering) s += QStringLiteral("dering, ");
  if (Fauto_brightness) s += QStringLiteral("adjust contrast/brightness, ");
  if (Fdenoise) s += QStringLiteral("video noise removal, ");
  switch (Fdeinterleave_method) {
    case IDM_LINEAR_BLEND: s += QStringLiteral("deinterleave (linear blend), "); break;
    case IDM_LINEAR_INTERPOLATE: s += QStringLiteral("deinterleave (linear interpolate), "); break;
    case IDM_CUBIC_INTERPOLATE: s += QStringLiteral("deinterleave (cubic interpolate), "); break;
    case IDM_MEDIAN: s += QStringLiteral("deinterleave (median value), "); break;
    case IDM_FIR_LOWPASS: s += QStringLiteral("deinterleave (FIR lowpass 5), "); break;
    // Named here but not in PP_string, so this text can be non-empty while the filter chain is
    // empty.
    case IDM_FFMPEG: s += QStringLiteral("deinterleave (FFMPEG), "); break;
    default: break;
  }
  s.chop(2);
  return s;
}

QString TImageProcessing::Friendly_resampler_string() const {
  // The enum value is the table index, unchecked, so the table's order must follow EScaler.
  return QString::fromUtf8(ScalerTable[Fscaler].shortname);
}

int32_t TImageProcessing::soft_scaler_flags(bool CheckDimensions) const {
  // Both directions must get strictly smaller: 1920x1080 to 1280x1080 falls back, since the height
  // stays. The size after resizing is worked out from the current pads, the size before it is the
  // stored one.
  if (Fscaler == SCALER_IPP_SUPER && CheckDimensions &&
      !(width_after_resize() < Fwidth_before_resize && height_after_resize() < Fheight_before_resize))
    return ScalerTable[SCALER_IPP_LANCZOS].enum_;
  return ScalerTable[Fscaler].enum_;
}

bool TImageProcessing::pad() const {
  // Pad values set by hand may remain under stretch, where they have no effect.
  if (Fpadding_method == IPM_STRETCH) return false;
  return Fpad_left >= 1 || Fpad_right >= 1 || Fpad_top >= 1 || Fpad_bottom >= 1;
}

bool TImageProcessing::resize_needed() const {
  return Fwidth_before_resize != Fwidth_after_resize || Fheight_before_resize != Fheight_after_resize;
}

int TImageProcessing::set_output_resolution_for_preview(int Width, bool Wide) {
  auto up4 = [](int v) { return (v + 3) & ~3; };
  Ffinal_width = up4(Width);
  // The height comes from the width already rounded, then is rounded up itself: 720 wide gives
  // 405, stored as 408, at 16:9 and 540 at 4:3.
  Ffinal_height = up4(Wide ? Ffinal_width * 9 / 16 : Ffinal_width * 3 / 4);
  return Ffinal_height;
}

void TImageProcessing::set_output_resolution(int f_width, int f_height) {
  Ffinal_width = f_width;
  Ffinal_height = f_height;
}

void TImageProcessing::set_input_size(int I_Width, int I_Height, double I_Par) {
  Finput_width = I_Width;
  Finput_height = I_Height;
  Finput_par = I_Par;
}

// Capped again on reading, because CopySettingsTo writes the field directly and the usable
// processor count may have changed. There is no lower limit.
int TImageProcessing::max_threads() const { return std::min(Fmax_threads, GetUsableProcessorCount()); }

void TImageProcessing::Setmax_threads(int value) { Fmax_threads = std::min(value, GetUsableProcessorCount()); }

void TImageProcessing::Setpadding_method(EImgPaddingMethod value) {
  // Values below IPM_AUTO become IPM_AUTO as well.
  Fpadding_method = (value >= IPM_AUTO && value <= IPM_USER) ? value : IPM_AUTO;
}

TColor32 TImageProcessing::pad_color() const {
  // All entries hold the same colour, so the first one stands for the table.
  const auto& e = (*Fpad_color)[0];
  return ColorFromYCrCb({e[0], e[1], e[2]});
}

void TImageProcessing::Setpad_color(TColor32 value) {
  const TYCrCb y = YCrCbFromColor(value);
  Fpad_color->fill({y.Y, y.Cr, y.Cb, 0});
}

// Null when the item has no collection or one of another type; wide and Setwide then use the
// item's own flag.
TImageProcessings* TImageProcessing::Processings() const { return dynamic_cast<TImageProcessings*>(Collection()); }

bool TImageProcessing::wide() const {
  const TImageProcessings* owner = Processings();
  return owner ? owner->Wide() : Fwide;
}

void TImageProcessing::Setwide(bool value) {
  Fwide = value;
  // The flag belongs to the whole collection, so this changes what wide() returns for the sibling
  // items too.
  if (TImageProcessings* owner = Processings()) owner->SetWide(value);
}
