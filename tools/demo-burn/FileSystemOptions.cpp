#include "tools/demo-burn/FileSystemOptions.h"

#include "platform/base/QelError.h"
#include "image/tree/ImageTree.h"
#include "image/tree/LayoutRefusal.h"

const char* const kFileSystemUsage =
    "  file systems: ISO 9660 and Joliet unless one of these is given:\n"
    "    --udf REVISION  UDF 1.02, 1.50, 2.00 or 2.01 beside ISO 9660 and Joliet; 2.50 or 2.60 alone\n"
    "    --iso-only      ISO 9660 alone\n"
    "    --no-joliet     no Joliet beside ISO 9660\n";

void Refuse(const QString& reason) { throw EQelBadInput(reason.toStdString()); }

namespace {

TUDF_Revision ParseRevision(const QString& text) {
  static const struct {
    const char* text;
    TUDF_Revision revision;
  } kRevisions[] = {{"1.02", UDF_102}, {"1.50", UDF_150}, {"2.00", UDF_200},
                    {"2.01", UDF_201}, {"2.50", UDF_250}, {"2.60", UDF_260}};
  for (const auto& r : kRevisions)
    if (text == QLatin1String(r.text)) return r.revision;
  Refuse(QStringLiteral("--udf takes 1.02, 1.50, 2.00, 2.01, 2.50 or 2.60, not \"%1\"").arg(text));
}

}  // namespace

bool TakeFileSystemOption(const QStringList& args, qsizetype& i, TFileSystemChoice& choice) {
  const QString& a = args[i];
  if (a == u"--iso-only") {
    choice.IsoOnly = true;
  } else if (a == u"--no-joliet") {
    choice.NoJoliet = true;
  } else if (a == u"--udf") {
    if (i + 1 >= args.size()) Refuse(QStringLiteral("--udf needs a value"));
    choice.Udf = ParseRevision(args[++i]);
  } else {
    return false;
  }
  return true;
}

void CheckFileSystemChoice(const TFileSystemChoice& choice) {
  if (choice.IsoOnly && choice.Udf) Refuse(QStringLiteral("--iso-only and --udf exclude each other"));
}

void ApplyFileSystemChoice(const TFileSystemChoice& choice, TImageTree& tree) {
  const bool iso = !choice.Udf || IsUdfClassicRevision(*choice.Udf);
  tree.IncludeIso = iso;
  tree.IncludeJoliet = iso && !choice.IsoOnly && !choice.NoJoliet;
  tree.IncludeUdf = choice.Udf.has_value();
  if (choice.Udf) tree.SetUDF_Rev(*choice.Udf);
}

QString LayoutRefusalHint(const ELayoutRefused& refusal) {
  return refusal.Limit() == ELayoutRefused::LR_FILE_OF_4GIB
             ? QStringLiteral("Use --udf 1.02 (or a later revision) to write it.")
             : QStringLiteral("Use --udf 2.50 or --udf 2.60 for a UDF-only session.");
}
