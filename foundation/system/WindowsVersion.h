#pragma once
// The operating-system version the suite reports. None of the Windows platform flags
// holds here, so the Windows-only branches (virtual store probe, image-path process
// search) are never taken.

#include <QString>

bool IsWin2000();
bool IsWinXP();
bool IsWinVista();
bool IsWin7();

// A description of the running system ("Linux 6.1.0-13-amd64 (Debian GNU/Linux 12)").
QString WindowsVersionName();
