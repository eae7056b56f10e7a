#pragma once
// The file systems of the demo's session: ISO 9660 with Joliet unless told otherwise;
// UDF of a chosen revision beside them (1.02 to 2.01) or alone (2.50 and 2.60, which
// carry no ISO 9660).

#include <QString>
#include <QStringList>
#include <optional>

#include "image/udf/UdfTypes.h"

class ELayoutRefused;
class TImageTree;

struct TFileSystemChoice {
  std::optional<TUDF_Revision> Udf;
  bool IsoOnly = false;
  bool NoJoliet = false;
};

extern const char* const kFileSystemUsage;

// Throws EQelBadInput with the reason: the command line makes no command.
[[noreturn]] void Refuse(const QString& reason);

// Takes args[i] (and its value, moving i on) when it is a file-system option; false
// when it is none. Throws EQelBadInput for a revision it does not know.
bool TakeFileSystemOption(const QStringList& args, qsizetype& i, TFileSystemChoice& choice);
// Throws EQelBadInput for options that contradict each other.
void CheckFileSystemChoice(const TFileSystemChoice& choice);
void ApplyFileSystemChoice(const TFileSystemChoice& choice, TImageTree& tree);
// The option that lifts the limit a refused layout met.
QString LayoutRefusalHint(const ELayoutRefused& refusal);
