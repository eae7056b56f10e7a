#pragma once
// The code pages installed on the system: the Windows code pages that the system's
// character conversion (iconv) offers, as texts "%.5d (description)" sorted by text,
// first "00000 (No code page)" with the number 0. Built once on first use.

#include <QString>
#include <vector>

struct TCodePageEntry {
  QString text;
  int number = 0;
};

const std::vector<TCodePageEntry>& InstalledCodePages();
// The index of the first entry with that number; -1 when the code page is not installed.
int FindInstalledCodePage(int number);
