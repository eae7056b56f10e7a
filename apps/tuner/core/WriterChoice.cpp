#include "apps/tuner/core/WriterChoice.h"

#include <cctype>

char GetComboWriter(const QList<char>& letters, int index) {
  if (index == -1) index = 0;
  return index >= 0 && index < letters.size() ? letters[index] : char(0);
}

int SelectComboWriter(const QList<char>& letters, char letter) {
  if (letters.isEmpty()) return -1;
  if (letter == 0) return 0;
  const auto upper = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
  for (int i = 0; i < letters.size(); ++i) {
    if (letters[i] != 0 && upper(letters[i]) == upper(letter)) return i;
  }
  return 0;
}
