#pragma once
// The writing-speed boxes: the speeds they list as texts ("Auto", "52x", "2.4x") and
// the settings' speeds (single-precision, 0 for "Auto") converted both ways.

#include <QString>
#include <QStringList>

QStringList CdSpeedTexts();
QStringList DvdSpeedTexts();
QStringList BdSpeedTexts();

// The digits of text with "," or "." as the decimal separator, every other character
// dropped; 0 when nothing readable is left ("Auto" 0, "2.4x" 2.4, "72x" 72).
float SpeedTextToNumber(const QString& text);

// The speed of item index; 0 for no selection, a negative number or not a number.
float ComboSpeedValue(const QStringList& items, int index);

struct TSpeedSelection {
  int Index = -1;  // -1: the box is empty
  bool Exact = false;
};
// The item to show for speed: the first ("Auto") for 0 or a box of one item, else the
// smallest listed speed not below it (the largest when it is above all of them).
TSpeedSelection SelectComboSpeed(const QStringList& items, float speed);
