#pragma once
// The video attribute word of a menu or title domain (bytes 256 or 512 of an IFO),
// with the stream counts that follow it.

#include "dvd/titleset/IfoPart.h"

// Byte positions from the video attribute word of a domain: the word's two bytes, the
// audio stream count and the subpicture stream count.
namespace VideoAttributesField {
inline constexpr int64_t Coding = 0, Picture = 1, NumberOfAudioStreams = 2, NumberOfSubpictureStreams = 84;
}  // namespace VideoAttributesField

class TIFOVideoAttributes : public TIfoPart {
 public:
  using TIfoPart::TIfoPart;

  int CodingMode() const { return Bits(VideoAttributesField::Coding, 6, 2); }
  void SetCodingMode(int v) { SetBits(VideoAttributesField::Coding, 6, 2, v); }
  int Standard() const { return Bits(VideoAttributesField::Coding, 4, 2); }
  void SetStandard(int v) { SetBits(VideoAttributesField::Coding, 4, 2, v); }
  int AspectRatio() const { return Bits(VideoAttributesField::Coding, 2, 2); }
  void SetAspectRatio(int v) { SetBits(VideoAttributesField::Coding, 2, 2, v); }
  bool DisableAutomaticPanScan() const { return Bits(VideoAttributesField::Coding, 1, 1); }
  void SetDisableAutomaticPanScan(bool v) { SetBits(VideoAttributesField::Coding, 1, 1, v); }
  bool DisableAutomaticLetterBox() const { return Bits(VideoAttributesField::Coding, 0, 1); }
  void SetDisableAutomaticLetterBox(bool v) { SetBits(VideoAttributesField::Coding, 0, 1, v); }
  bool CCForLine21_1() const { return Bits(VideoAttributesField::Picture, 7, 1); }
  void SetCCForLine21_1(bool v) { SetBits(VideoAttributesField::Picture, 7, 1, v); }
  bool CCForLine21_2() const { return Bits(VideoAttributesField::Picture, 6, 1); }
  void SetCCForLine21_2(bool v) { SetBits(VideoAttributesField::Picture, 6, 1, v); }
  bool CBR() const { return Bits(VideoAttributesField::Picture, 5, 1); }
  void SetCBR(bool v) { SetBits(VideoAttributesField::Picture, 5, 1, v); }
  int Resolution() const { return Bits(VideoAttributesField::Picture, 3, 2); }
  void SetResolution(int v) { SetBits(VideoAttributesField::Picture, 3, 2, v); }
  bool LetterBoxed() const { return Bits(VideoAttributesField::Picture, 2, 1); }
  void SetLetterBoxed(bool v) { SetBits(VideoAttributesField::Picture, 2, 1, v); }
  bool Film() const { return Bits(VideoAttributesField::Picture, 0, 1); }
  void SetFilm(bool v) { SetBits(VideoAttributesField::Picture, 0, 1, v); }
  int NumberOfAudioStreams() const { return GetBE16(VideoAttributesField::NumberOfAudioStreams); }
  void SetNumberOfAudioStreams(int v) { SetBE16(VideoAttributesField::NumberOfAudioStreams, static_cast<uint16_t>(v)); }
  int NumberOfsubpicStreams() const { return GetBE16(VideoAttributesField::NumberOfSubpictureStreams); }
  void SetNumberOfsubpicStreams(int v) {
    SetBE16(VideoAttributesField::NumberOfSubpictureStreams, static_cast<uint16_t>(v));
  }

  int Width() const;
  int Height() const;

  QString AspectRatioAsString() const;
  QString StandardAsString() const;
  QString CodingModeAsString() const;
  QString FilmAsString() const;
  QString LetterBoxedAsString() const;
  QString CBRAsString() const;
  QString ResolutionAsString() const;

 private:
  int Bits(int64_t byte, int shift, int width) const { return (GetByte(byte) >> shift) & ((1 << width) - 1); }
  void SetBits(int64_t byte, int shift, int width, int v);
};
