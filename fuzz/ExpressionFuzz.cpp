#include "fuzz/ExpressionFuzz.h"

#include <QString>
#include <string_view>

#include "media/eval/ExpressionEvaluator.h"
#include "media/eval/PrefixedNumber.h"

int FuzzExpressionEvaluator(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  StrToFloatWithPrefix(bytes);
  const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  Texpression_evaluator ev;
  if (!ev.parse(text)) return 0;
  // Loops run as long as their text says (while(1,1) never ends): parsing them is
  // what is fuzzed, not running them.
  if (text.contains(QStringLiteral("while"), Qt::CaseInsensitive) ||
      text.contains(QStringLiteral("for"), Qt::CaseInsensitive))
    return 0;
  ev.eval();
  return 0;
}
