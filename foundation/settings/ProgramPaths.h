#pragma once
// The suite's install folder and the programs that the Manager, Tuner and Starter
// start from it. The folders are text values of HKEY_LOCAL_MACHINE "\SOFTWARE\Qel".

#include <QString>
#include <optional>

// The text value name of HKEY_LOCAL_MACHINE "\SOFTWARE\Qel"; nothing when it is
// missing, of another type, or the hive cannot be read.
std::optional<QString> ReadQelMachineText(const QString& name);

// The value "Fenwix" without one trailing delimiter when that folder exists, else the
// folder of the running program.
QString GetFenwixInstallFolder();
// The install folder with a trailing delimiter (none when it is empty) + "Tarvex" / "Tuner".
QString GetEnginePath();
QString GetTunerPath();
// The value "Eraser" as an absolute path; empty when missing.
QString GetEraserFolder();
// The eraser folder with a trailing delimiter (none when it is empty) + "eraser".
QString GetEraserPath();
