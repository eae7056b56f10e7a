#pragma once
// The language list of Tuner's "Language" page: the translation files its localiser
// found, each with its flag. A click applies the chosen file through the localiser;
// a refused change shows the localiser's own choice again.

#include <QListWidget>
#include <QPointer>

#include "foundation/localiser/Localiser.h"

class TLocaleListBox : public QListWidget {
  Q_OBJECT
  Q_PROPERTY(int flag_margin READ flag_margin WRITE set_flag_margin)
  Q_PROPERTY(int text_margin READ text_margin WRITE set_text_margin)

 public:
  static constexpr int kItemHeight = 32;

  explicit TLocaleListBox(QWidget* parent = nullptr);
  ~TLocaleListBox() override;

  TLocaliser* localiser() const { return FLocaliser; }
  void set_localiser(TLocaliser* value);
  int flag_margin() const { return FFlagMargin; }
  // Clamped to 0 .. (item height - 12) / 2.
  void set_flag_margin(int value);
  int text_margin() const { return FTextMargin; }
  void set_text_margin(int value) { FTextMargin = value; }

  // The translation file of row; null when the row holds none of the localiser's files.
  TLocale_file* FileOf(int row) const;
  // The selected row's file becomes the localiser's.
  void ApplyListSelection();

 private:
  QPointer<TLocaliser> FLocaliser;
  int FFlagMargin = 2;
  int FTextMargin = 6;
  bool FdontUpdate = false;
};
