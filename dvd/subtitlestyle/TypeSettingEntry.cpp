/*
 * Fills, copies, rescales and compares the settings of one text style. Writes mostly go through
 * Store, which raises the modified flag only when a value really changes. Some setters do more
 * than store: the font writes into the text colour, the code page sets the reading order, and the
 * default flag reaches into the other styles of the owning list. Code that sets several values
 * therefore depends on their order, or calls Store directly to avoid the side effect. The list
 * pointer may be null, and the style then acts as if it stood alone.
 */
#include "dvd/subtitlestyle/TypeSettingEntry.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cmath>

#include "dvd/subtitlestyle/AnsiCodePage.h"
#include "dvd/subtitlestyle/TypeSettingList.h"
#include "foundation/system/CodePages.h"

namespace {

constexpr std::array kRtlCodePages{708,   709,   710,   720,   862,   864,   1255,  1256,
                                   10004, 10005, 20420, 20424, 20838, 28596, 28598, 38598};

// Nearest, ties to even, kept in the field's own width.
template <class T>
T Scaled(T value, double f) {
  // The product becomes a wide integer before it is narrowed, because converting an out-of-range
  // double straight to a small type is undefined. Ties show the rounding: 5 × 0.5 = 2.5 gives 2,
  // while 7 × 0.5 = 3.5 gives 4.
  return static_cast<T>(static_cast<long long>(std::nearbyint(value * f)));
}

}  // namespace

bool IsRtlCodePage(int CodePage) { return std::ranges::find(kRtlCodePages, CodePage) != kRtlCodePages.end(); }

TTypeSettingEntry::TTypeSettingEntry(TTypeSettingList* Collection) : FCollection(Collection) {
  SetDefaults();
  // The defaults went in through setters that raise the flag, so it is lowered again: a new style
  // counts as unmodified.
  FModified = false;
}

void TTypeSettingEntry::ApplyDefaults(bool bitmap32) {
  SetName(UniqueDefaultName());
  SetRenderResX(720);
  SetRenderResY(576);
  SetBitmap32Renderer(bitmap32);
  TFont font;
  font.Name = QStringLiteral("Arial");
  // 20 points at 96 pixels per inch is 26.67, stored as a height of -27.
  font.SetSize(20);
  font.Style = fsBold;
  font.Color = 0xFFFFFF;
  Store(FFont, font);
  Store(Ffont_file, QString());
  // Stored directly, since SetCodePage would also reset the reading order, which the defaults
  // leave alone. The process setting is read at this moment; changing it later does not touch
  // existing styles.
  Store(FCodePage, quint32{SubtitleAnsiCodePage()});
  SetBackGroundColor(0x00000000);
  SetOutlineColor(0xFF000000);
  SetShadowColor(0x7F000000);
  SetTextColor(0xFFFFFFFF);
  SetLeftMargin(75);
  SetRightMargin(75);
  SetVertMargin(62);
  SetAlign(STTA_BOTTOM_CENTER);
  SetOutlineSize(1);
  SetShadowOffset(2);
  SetShadowAlign(STTA_BOTTOM_RIGHT);
  SetOpaqueBox(false);
  SetScaleX(100);
  SetScaleY(100);
  SetAngle(0);
  SetCharSpacing(0);
  SetLineSpacing(0);
  SetLineBreak(80);
  SetWrapStyle(WS_SMART_EVEN);
  SetFullConnexity(true);
  SetShadowRadius(0);
  SetShadowSharpness(1);
  FRescaleX = FRescaleY = 1.0f;
}

// A style without a list gets the renderer switched off, as does one in a video list.
void TTypeSettingEntry::SetDefaults() { ApplyDefaults(FCollection && FCollection->Usage() == TSU_SUBTITLE); }

void TTypeSettingEntry::SetVimbrelDefaults() { ApplyDefaults(true); }

void TTypeSettingEntry::AssignTo(TTypeSettingEntry& Dest) const {
  if (&Dest == this) return;
  Dest.Setfont_file(Ffont_file);
  Dest.SetAlign(FAlign);
  Dest.SetAntiAlias(FAntiAlias);
  Dest.SetShadowRadius(FShadowRadius);
  Dest.SetShadowSharpness(FShadowSharpness);
  Dest.SetBackGroundColor(FBackGroundColor);
  Dest.SetOutlineColor(FOutlineColor);
  Dest.SetShadowColor(FShadowColor);
  Dest.SetTextColor(FTextColor);
  Dest.SetName(FName);
  // The code page must come before the reading order: SetCodePage derives the order afresh and
  // would overwrite a copied value that differs from the derived one.
  Dest.SetCodePage(FCodePage);
  Dest.SetRTLReadingOrder(FRTLReadingOrder);
  Dest.SetShadowOffset(FShadowOffset);
  Dest.SetOpaqueBox(FOpaqueBox);
  Dest.SetAngle(FAngle);
  Dest.SetScaleX(FScaleX);
  Dest.SetOutlineSize(FOutlineSize);
  Dest.SetLineBreak(FLineBreak);
  Dest.SetScaleY(FScaleY);
  // Store instead of SetFont, which would replace the red, green and blue of the text colour
  // copied above with those of the font.
  Dest.Store(Dest.FFont, FFont);
  Dest.SetShadowAlign(FShadowAlign);
  Dest.SetWrapStyle(FWrapStyle);
  Dest.SetLeftMargin(FLeftMargin);
  Dest.SetCharSpacing(FCharSpacing);
  Dest.SetLineSpacing(FLineSpacing);
  Dest.SetVertMargin(FVertMargin);
  Dest.SetRightMargin(FRightMargin);
  Dest.SetFullConnexity(FFullConnexity);
  Dest.SetRenderResX(FRenderResX);
  Dest.SetRenderResY(FRenderResY);
  Dest.FRescaleX = FRescaleX;
  Dest.FRescaleY = FRescaleY;
  Dest.SetBitmap32Renderer(FBitmap32Renderer);
  // If this style is the default, the copy becomes the default of its own list and the other
  // styles there lose the flag.
  Dest.SetDefault_style(FDefault_style);
  FModified = true;
}

QString TTypeSettingEntry::UniqueDefaultName() const {
  if (!FCollection || FCollection->Count() <= 1) return QStringLiteral("qel default");
  // Counting starts at the list's size and goes up past names already taken. With three styles the
  // first try is #3, then #4 if another style bears that name.
  for (int n = FCollection->Count();; ++n) {
    QString name = QStringLiteral("qel default style #%1").arg(n);
    if (!StyleExist(name)) return name;
  }
}

bool TTypeSettingEntry::StyleExist(const QString& name) const {
  if (!FCollection) return false;
  for (int i = 0; i < FCollection->Count(); ++i) {
    const TTypeSettingEntry* other = FCollection->Items(i);
    if (other != this && other->Name().compare(name, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

QString TTypeSettingEntry::NameWithCp() const {
  const int index = FindInstalledCodePage(static_cast<int>(FCodePage));
  if (index < 0) return FName;
  return FName + QStringLiteral(", ") + InstalledCodePages()[static_cast<size_t>(index)].text;
}

// False means that the file is missing or that the private collection is absent or refused it.
bool TTypeSettingEntry::Init_private_font() const {
  if (Ffont_file.isEmpty()) return true;
  if (!QFileInfo(Ffont_file).isFile()) return false;
  return AddPrivateFontFile(Ffont_file);
}

void TTypeSettingEntry::ScaleRenderResolution(int NewX, int NewY) {
  // Both factors start at 1, so an axis that is kept, or whose old resolution was 0, reports no
  // rescaling. With an old resolution of 0 there is no ratio to apply, and only the new resolution
  // is stored. From 720 to 1440 the factor is 2: a left margin of 75 becomes 150 and an outline of
  // 1 becomes 2.
  FRescaleX = FRescaleY = 1.0f;
  if (NewX != 0 && NewX != FRenderResX) {
    if (FRenderResX != 0) {
      const double f = static_cast<double>(NewX) / FRenderResX;
      FRescaleX = static_cast<float>(f);
      SetLeftMargin(Scaled(FLeftMargin, f));
      SetRightMargin(Scaled(FRightMargin, f));
      SetShadowOffset(Scaled(FShadowOffset, f));
      SetScaleX(Scaled(FScaleX, f));
      SetOutlineSize(Scaled(FOutlineSize, f));
      SetCharSpacing(Scaled(FCharSpacing, f));
      SetLineSpacing(Scaled(FLineSpacing, f));
    }
    SetRenderResX(static_cast<quint16>(NewX));
  }
  if (NewY != 0 && NewY != FRenderResY) {
    if (FRenderResY != 0) {
      const double f = static_cast<double>(NewY) / FRenderResY;
      FRescaleY = static_cast<float>(f);
      TFont font = FFont;
      font.Height = Scaled(font.Height, f);
      // Only the height changes, and its sign survives. SetFont here would pull the font's own
      // colour into the text colour.
      Store(FFont, font);
      SetVertMargin(Scaled(FVertMargin, f));
      SetScaleY(Scaled(FScaleY, f));
    }
    SetRenderResY(static_cast<quint16>(NewY));
  }
}

// Applies the factor left by the last ScaleRenderResolution call, which is 1 when that call did
// not scale the axis.
int TTypeSettingEntry::GetReScaledX(int x) const { return static_cast<int>(std::nearbyint(x * double{FRescaleX})); }

int TTypeSettingEntry::GetReScaledY(int y) const { return static_cast<int>(std::nearbyint(y * double{FRescaleY})); }

TColor32 TTypeSettingEntry::NearestColor(TColor32 colour) const {
  const auto distance = [colour](TColor32 c) {
    const auto d = [&](int shift) {
      const int delta = static_cast<int>(c >> shift & 0xFF) - static_cast<int>(colour >> shift & 0xFF);
      return static_cast<uint32_t>(delta * delta);
    };
    // Alpha weighs most: a difference of 1 there adds 65536, more than the 65025 that a single
    // colour channel can reach. The largest possible sum, 65025 × 65536 + 3 × 65025, still fits 32
    // bits.
    return d(24) * 65536u + d(16) + d(8) + d(0);
  };
  // The strict comparison below lets the earlier candidate win a tie, in the order text, outline,
  // shadow, background.
  TColor32 best = FTextColor;
  for (TColor32 c : {FOutlineColor, FShadowColor, FBackGroundColor})
    if (distance(c) < distance(best)) best = c;
  return best;
}

// Replaces the alpha byte and keeps the colour. 50 percent is 127.5, which rounds to 128; values
// outside 0 to 100 are clamped first.
void TTypeSettingEntry::SetOpacityOf(TColor32& colour, float percent) {
  const double value = std::clamp(double{percent}, 0.0, 100.0);
  const auto alpha = static_cast<uint32_t>(std::clamp(static_cast<int>(std::lround(value * 255 / 100)), 0, 255));
  Store(colour, (colour & 0x00FFFFFFu) | alpha << 24);
}

// Passing false clears this style alone and can leave the list without a default. The others are
// cleared by direct assignment, so losing the flag does not mark them modified.
void TTypeSettingEntry::SetDefault_style(bool v) {
  Store(FDefault_style, v);
  if (!v || !FCollection) return;
  for (int i = 0; i < FCollection->Count(); ++i)
    if (TTypeSettingEntry* other = FCollection->Items(i); other != this) other->FDefault_style = false;
}

// The link runs one way: SetTextColor leaves the font's colour as it was, so the two may differ.
// When both are set, TextColor has to come second to keep its own value.
void TTypeSettingEntry::SetFont(const TFont& v) {
  Store(FFont, v);
  SetTextColor((FTextColor & 0xFF000000u) | (v.Color & 0x00FFFFFFu));
}

// The path is kept even when the file does not exist, and the outcome of the registration is not
// reported; Init_private_font gives that answer.
void TTypeSettingEntry::Setfont_file(const QString& v) {
  Store(Ffont_file, v);
  if (!v.isEmpty() && QFileInfo(v).isFile()) AddPrivateFontFile(v);
}

void TTypeSettingEntry::SetCodePage(quint32 v) {
  Store(FCodePage, v);
  FRTLReadingOrder = IsRtlCodePage(static_cast<int>(v));
}

void TTypeSettingEntry::SetWrapStyle(E_Wrap_Style v) {
  if (v > WS_BOTTOM_WIDER || v < WS_SMART_EVEN) return;
  Store(FWrapStyle, v);
}
