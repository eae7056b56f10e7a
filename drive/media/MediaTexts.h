#pragma once
// How the drive dialogs' texts are put together: translated through the catalogue,
// line breaks between their parts.

#include <QString>

#include "foundation/locale/LocaliseText.h"

namespace media_texts {

inline QString L(const char* text) { return LocaliseText(QString::fromUtf8(text)); }

// The break between the lines of a status text.
inline constexpr char16_t kBreak = u'\n';

// "Not ready:", a break, five blanks and the reason.
inline QString NotReady(const char* reason) { return L("Not ready:") + kBreak + QStringLiteral("     ") + L(reason); }

}  // namespace media_texts
