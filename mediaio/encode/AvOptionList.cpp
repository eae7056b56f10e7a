/*
 * Looks up options in an FFmpeg option table and sets them from text lines; the setter passes mask
 * 0 and flags 0, which lets options with any flags match.
 */
#include "mediaio/encode/AvOptionList.h"

#include "media/ff/AvOptions.h"

const AVOption* FindAvOption(const AVOption* table, const QString& name, const char* unit, int mask, int flags) {
  if (!table) return nullptr;
  const QByteArray wanted = name.toUtf8();
  for (const AVOption* o = table; o->name; ++o) {
    if (o->type == AV_OPT_TYPE_CONST || (o->flags & mask) != flags || wanted != o->name) continue;
    if (unit && (!o->unit || qstrcmp(unit, o->unit) != 0)) continue;
    return o;
  }
  return nullptr;
}

int ApplyAvOptions(void* object, const QStringList& options) {
  if (!object) return 0;
  // FFmpeg objects with options begin with a pointer to their AVClass, and that leads to the
  // table.
  const AVClass* cls = *static_cast<const AVClass* const*>(object);
  if (!cls) return 0;
  int count = 0;
  for (const QString& line : options) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0) continue;
    const AVOption* o = FindAvOption(cls->option, line.left(eq).trimmed(), nullptr, 0, 0);
    if (o && SetAvOptionFromText(o, object, line.mid(eq + 1))) ++count;
  }
  return count;
}
