#pragma once
// The video attribute word of a menu or title domain (bytes 256 or 512 of an IFO),
// with the stream counts that follow it.

#include "dvd/titleset/IfoPart.h"

class TIFOVideoAttributes : public TIfoPart {
 public:
  using TIfoPart::TIfoPart;

  int CodingMode() const { return Bits(0, 6, 2); }
  void SetCodingMode(int v) { SetBits(0, 6, 2, v); }
  int Standard() const { return Bits(0, 4, 2); }
  void SetStandard(int v) { SetBits(0, 4, 2, v); }
  int AspectRatio() const { return Bits(0, 2, 2); }
  void SetAspectRatio(int v) { SetBits(0, 2, 2, v); }
  bool DisableAutomaticPanScan() const { return Bits(0, 1, 1); }
  void SetDisableAutomaticPanScan(bool v) { SetBits(0, 1, 1, v); }
  bool DisableAutomaticLetterBox() const { return Bits(0, 0, 1); }
  void SetDisableAutomaticLetterBox(bool v) { SetBits(0, 0, 1, v); }
  bool CCForLine21_1() const { return Bits(1, 7, 1); }
  void SetCCForLine21_1(bool v) { SetBits(1, 7, 1, v); }
  bool CCForLine21_2() const { return Bits(1, 6, 1); }
  void SetCCForLine21_2(bool v) { SetBits(1, 6, 1, v); }
  bool CBR() const { return Bits(1, 5, 1); }
  void SetCBR(bool v) { SetBits(1, 5, 1, v); }
  int Resolution() const { return Bits(1, 3, 2); }
  void SetResolution(int v) { SetBits(1, 3, 2, v); }
  bool LetterBoxed() const { return Bits(1, 2, 1); }
  void SetLetterBoxed(bool v) { SetBits(1, 2, 1, v); }
  bool Film() const { return Bits(1, 0, 1); }
  void SetFilm(bool v) { SetBits(1, 0, 1, v); }
  int NumberOfAudioStreams() const { return GetBE16(2); }
  void SetNumberOfAudioStreams(int v) { SetBE16(2, static_cast<uint16_t>(v)); }
  int NumberOfsubpicStreams() const { return GetBE16(84); }
  void SetNumberOfsubpicStreams(int v) { SetBE16(84, static_cast<uint16_t>(v)); }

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
  int Bits(int byte, int shift, int width) const { return (GetByte(byte) >> shift) & ((1 << width) - 1); }
  void SetBits(int byte, int shift, int width, int v);
};
