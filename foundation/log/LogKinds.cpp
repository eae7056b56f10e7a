/*
 * Both directions go through one table indexed by the kind's number, so its entries must stay in
 * the order of TLog_Kind.
 */
#include "foundation/log/LogKinds.h"

namespace {

constexpr const char16_t* kKindTexts[LOG_KIND_COUNT] = {
    u"----        ", u"Verbose     ", u"Info        ", u"Important   ", u"Hint        ",
    u"Warning     ", u"Error       ", u"Critical    ", u"DEBUG LVL 1 ", u"DEBUG LVL 2 ",
    u"DEBUG LVL 3 ", u"DEBUG LVL 4 ", u"DEBUG LVL 5 ",
};

}  // namespace

QString LogKindText(TLog_Kind kind) { return kind < LOG_KIND_COUNT ? QString::fromUtf16(kKindTexts[kind]) : QString(); }

std::optional<TLog_Kind> LogKindFromText(const QString& text) {
  for (int k = 0; k < LOG_KIND_COUNT; ++k) {
    // The padding counts in the comparison: "Error" without its trailing spaces matches nothing.
    if (text == QStringView(kKindTexts[k])) return static_cast<TLog_Kind>(k);
  }
  return std::nullopt;
}
