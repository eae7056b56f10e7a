#pragma once
// The Scheduler's settings under HKEY_CURRENT_USER "Software\Qel\Dravolt".

#include <QString>

// "PrefixWithDate": on only when the value exists and is "1".
bool ReadPrefixWithDate();
void WritePrefixWithDate(bool on);
