#pragma once
// One named text style: font, four colours with their opacities, outline, shadow, anchor,
// margins, scaling, wrapping, render resolution, code page and renderer. Its published
// properties, in declaration order, are its persisted form.

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <type_traits>

#include "dvd/subtitlestyle/SubtitleColor.h"
#include "dvd/subtitlestyle/SubtitleEnums.h"
#include "dvd/subtitlestyle/SubtitleFont.h"

class TTypeSettingList;

// The right-to-left code pages; every other one reads left to right.
bool IsRtlCodePage(int CodePage);

class TTypeSettingEntry {
  Q_GADGET
  Q_PROPERTY(QString Name READ Name WRITE SetName)
  Q_PROPERTY(bool Default_style READ Default_style WRITE SetDefault_style)
  Q_PROPERTY(quint16 RenderResX READ RenderResX WRITE SetRenderResX)
  Q_PROPERTY(quint16 RenderResY READ RenderResY WRITE SetRenderResY)
  Q_PROPERTY(bool Bitmap32Renderer READ Bitmap32Renderer WRITE SetBitmap32Renderer)
  Q_PROPERTY(TFont Font READ Font WRITE SetFont)
  Q_PROPERTY(QString font_file READ font_file WRITE Setfont_file)
  Q_PROPERTY(quint32 CodePage READ CodePage WRITE SetCodePage)
  Q_PROPERTY(bool RTLReadingOrder READ RTLReadingOrder WRITE SetRTLReadingOrder)
  Q_PROPERTY(quint32 BackGroundColor READ BackGroundColor WRITE SetBackGroundColor)
  Q_PROPERTY(quint32 OutlineColor READ OutlineColor WRITE SetOutlineColor)
  Q_PROPERTY(quint32 ShadowColor READ ShadowColor WRITE SetShadowColor)
  Q_PROPERTY(quint32 TextColor READ TextColor WRITE SetTextColor)
  Q_PROPERTY(quint16 LeftMargin READ LeftMargin WRITE SetLeftMargin)
  Q_PROPERTY(quint16 RightMargin READ RightMargin WRITE SetRightMargin)
  Q_PROPERTY(quint16 VertMargin READ VertMargin WRITE SetVertMargin)
  Q_PROPERTY(E_Subtitle_Align Align READ Align WRITE SetAlign)
  Q_PROPERTY(quint16 OutlineSize READ OutlineSize WRITE SetOutlineSize)
  Q_PROPERTY(quint16 ShadowOffset READ ShadowOffset WRITE SetShadowOffset)
  Q_PROPERTY(E_Subtitle_Align ShadowAlign READ ShadowAlign WRITE SetShadowAlign)
  Q_PROPERTY(bool OpaqueBox READ OpaqueBox WRITE SetOpaqueBox)
  Q_PROPERTY(quint16 ScaleX READ ScaleX WRITE SetScaleX)
  Q_PROPERTY(quint16 ScaleY READ ScaleY WRITE SetScaleY)
  Q_PROPERTY(qint32 Angle READ Angle WRITE SetAngle)
  Q_PROPERTY(quint8 CharSpacing READ CharSpacing WRITE SetCharSpacing)
  Q_PROPERTY(quint8 LineSpacing READ LineSpacing WRITE SetLineSpacing)
  Q_PROPERTY(quint16 LineBreak READ LineBreak WRITE SetLineBreak)
  Q_PROPERTY(E_Wrap_Style WrapStyle READ WrapStyle WRITE SetWrapStyle)
  Q_PROPERTY(bool FullConnexity READ FullConnexity WRITE SetFullConnexity)
  Q_PROPERTY(qint32 AntiAlias READ AntiAlias WRITE SetAntiAlias)
  Q_PROPERTY(qint32 ShadowRadius READ ShadowRadius WRITE SetShadowRadius)
  Q_PROPERTY(qint32 ShadowSharpness READ ShadowSharpness WRITE SetShadowSharpness)

 public:
  explicit TTypeSettingEntry(TTypeSettingList* Collection = nullptr);
  TTypeSettingEntry(const TTypeSettingEntry&) = delete;
  TTypeSettingEntry& operator=(const TTypeSettingEntry&) = delete;

  TTypeSettingList* Collection() const { return FCollection; }

  // Every value back to its default but Default_style, RTLReadingOrder and AntiAlias.
  void SetDefaults();
  // The same, with the true-colour renderer always on (the encoder's caption stream).
  void SetVimbrelDefaults();
  // Copies every setting through the destination's setters; marks this style modified.
  void AssignTo(TTypeSettingEntry& Dest) const;
  void Assign(const TTypeSettingEntry& Source) { Source.AssignTo(*this); }

  // "qel default" alone, else "qel default style #n" from the list's count on.
  QString UniqueDefaultName() const;
  // Another style of the list bears the name, ignoring case.
  bool StyleExist(const QString& name) const;
  // Name, plus ", " and the installed code page's text when it is installed.
  QString NameWithCp() const;

  // Registers font_file in the private font collection; true when there is none to load.
  bool Init_private_font() const;
  // Adapts the pixel values from RenderResX x RenderResY to NewX x NewY (0 keeps an axis).
  void ScaleRenderResolution(int NewX, int NewY);
  int GetReScaledX(int x) const;
  int GetReScaledY(int y) const;
  float RescaleX() const { return FRescaleX; }
  float RescaleY() const { return FRescaleY; }
  // Which of text, outline, shadow and background colour is nearest.
  TColor32 NearestColor(TColor32 colour) const;

  bool Modified() const { return FModified; }
  void ClearChangeFlag() { FModified = false; }

  float TextOpacityPercent() const { return OpacityOf(FTextColor); }
  void SetTextOpacityPercent(float value) { SetOpacityOf(FTextColor, value); }
  float OutlineOpacityPercent() const { return OpacityOf(FOutlineColor); }
  void SetOutlineOpacityPercent(float value) { SetOpacityOf(FOutlineColor, value); }
  float ShadowOpacityPercent() const { return OpacityOf(FShadowColor); }
  void SetShadowOpacityPercent(float value) { SetOpacityOf(FShadowColor, value); }
  float BackgroundOpacityPercent() const { return OpacityOf(FBackGroundColor); }
  void SetBackgroundOpacityPercent(float value) { SetOpacityOf(FBackGroundColor, value); }

  QString Name() const { return FName; }
  void SetName(const QString& v) { Store(FName, v); }
  bool Default_style() const { return FDefault_style; }
  // Setting it clears it on the other styles of the list.
  void SetDefault_style(bool v);
  quint16 RenderResX() const { return FRenderResX; }
  void SetRenderResX(quint16 v) { Store(FRenderResX, v); }
  quint16 RenderResY() const { return FRenderResY; }
  void SetRenderResY(quint16 v) { Store(FRenderResY, v); }
  bool Bitmap32Renderer() const { return FBitmap32Renderer; }
  void SetBitmap32Renderer(bool v) { Store(FBitmap32Renderer, v); }
  const TFont& Font() const { return FFont; }
  // Also takes the font's colour into TextColor, keeping its alpha.
  void SetFont(const TFont& v);
  QString font_file() const { return Ffont_file; }
  // Registers the file in the private font collection when it exists.
  void Setfont_file(const QString& v);
  // Stores the path only.
  void Setfont_file_text(const QString& v) { Store(Ffont_file, v); }
  quint32 CodePage() const { return FCodePage; }
  // Also sets RTLReadingOrder from the code page.
  void SetCodePage(quint32 v);
  bool RTLReadingOrder() const { return FRTLReadingOrder; }
  void SetRTLReadingOrder(bool v) { Store(FRTLReadingOrder, v); }
  quint32 BackGroundColor() const { return FBackGroundColor; }
  void SetBackGroundColor(quint32 v) { Store(FBackGroundColor, v); }
  quint32 OutlineColor() const { return FOutlineColor; }
  void SetOutlineColor(quint32 v) { Store(FOutlineColor, v); }
  quint32 ShadowColor() const { return FShadowColor; }
  void SetShadowColor(quint32 v) { Store(FShadowColor, v); }
  quint32 TextColor() const { return FTextColor; }
  void SetTextColor(quint32 v) { Store(FTextColor, v); }
  quint16 LeftMargin() const { return FLeftMargin; }
  void SetLeftMargin(quint16 v) { Store(FLeftMargin, v); }
  quint16 RightMargin() const { return FRightMargin; }
  void SetRightMargin(quint16 v) { Store(FRightMargin, v); }
  quint16 VertMargin() const { return FVertMargin; }
  void SetVertMargin(quint16 v) { Store(FVertMargin, v); }
  E_Subtitle_Align Align() const { return FAlign; }
  void SetAlign(E_Subtitle_Align v) { Store(FAlign, v); }
  quint16 OutlineSize() const { return FOutlineSize; }
  void SetOutlineSize(quint16 v) { Store(FOutlineSize, v); }
  quint16 ShadowOffset() const { return FShadowOffset; }
  void SetShadowOffset(quint16 v) { Store(FShadowOffset, v); }
  E_Subtitle_Align ShadowAlign() const { return FShadowAlign; }
  void SetShadowAlign(E_Subtitle_Align v) { Store(FShadowAlign, v); }
  bool OpaqueBox() const { return FOpaqueBox; }
  void SetOpaqueBox(bool v) { Store(FOpaqueBox, v); }
  quint16 ScaleX() const { return FScaleX; }
  void SetScaleX(quint16 v) { Store(FScaleX, v); }
  quint16 ScaleY() const { return FScaleY; }
  void SetScaleY(quint16 v) { Store(FScaleY, v); }
  qint32 Angle() const { return FAngle; }
  void SetAngle(qint32 v) { Store(FAngle, v); }
  quint8 CharSpacing() const { return FCharSpacing; }
  void SetCharSpacing(quint8 v) { Store(FCharSpacing, v); }
  quint8 LineSpacing() const { return FLineSpacing; }
  void SetLineSpacing(quint8 v) { Store(FLineSpacing, v); }
  quint16 LineBreak() const { return FLineBreak; }
  void SetLineBreak(quint16 v) { Store(FLineBreak, v); }
  E_Wrap_Style WrapStyle() const { return FWrapStyle; }
  // Values past WS_BOTTOM_WIDER are ignored.
  void SetWrapStyle(E_Wrap_Style v);
  bool FullConnexity() const { return FFullConnexity; }
  void SetFullConnexity(bool v) { Store(FFullConnexity, v); }
  qint32 AntiAlias() const { return FAntiAlias; }
  void SetAntiAlias(qint32 v) { Store(FAntiAlias, v); }
  qint32 ShadowRadius() const { return FShadowRadius; }
  void SetShadowRadius(qint32 v) { Store(FShadowRadius, v); }
  qint32 ShadowSharpness() const { return FShadowSharpness; }
  void SetShadowSharpness(qint32 v) { Store(FShadowSharpness, v); }

 private:
  template <class T>
  void Store(T& field, const std::type_identity_t<T>& value) {
    if (field == value) return;
    field = value;
    FModified = true;
  }
  static float OpacityOf(TColor32 colour) { return (colour >> 24) * 100.0f / 255.0f; }
  void SetOpacityOf(TColor32& colour, float percent);
  void ApplyDefaults(bool bitmap32);

  TTypeSettingList* FCollection;
  QString FName;
  bool FDefault_style = false;
  quint16 FRenderResX = 0;
  quint16 FRenderResY = 0;
  bool FBitmap32Renderer = false;
  TFont FFont;
  QString Ffont_file;
  quint32 FCodePage = 0;
  bool FRTLReadingOrder = false;
  quint32 FBackGroundColor = 0;
  quint32 FOutlineColor = 0;
  quint32 FShadowColor = 0;
  quint32 FTextColor = 0;
  quint16 FLeftMargin = 0;
  quint16 FRightMargin = 0;
  quint16 FVertMargin = 0;
  E_Subtitle_Align FAlign = STTA_BOTTOM_CENTER;
  quint16 FOutlineSize = 0;
  quint16 FShadowOffset = 0;
  E_Subtitle_Align FShadowAlign = STTA_BOTTOM_RIGHT;
  bool FOpaqueBox = false;
  quint16 FScaleX = 0;
  quint16 FScaleY = 0;
  qint32 FAngle = 0;
  quint8 FCharSpacing = 0;
  quint8 FLineSpacing = 0;
  quint16 FLineBreak = 0;
  E_Wrap_Style FWrapStyle = WS_SMART_EVEN;
  bool FFullConnexity = false;
  qint32 FAntiAlias = 0;
  qint32 FShadowRadius = 0;
  qint32 FShadowSharpness = 0;
  mutable bool FModified = false;
  float FRescaleX = 1.0f;
  float FRescaleY = 1.0f;
};
