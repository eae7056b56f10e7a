#include "media/ff/AvOptions.h"

#include <cmath>

#include "media/eval/ExpressionEvaluator.h"
#include "media/ff/AvLibraries.h"
#include "media/ff/Rational.h"

namespace {

enum class TMode { Set, Add, Subtract };

bool EndsToken(QChar c) { return c.unicode() <= 32 || c == u'+' || c == u'-' || c == u';'; }

// The text inside leading double quotes, a doubled quote standing for one.
QString Unquoted(const QString& text) {
  QString out;
  for (qsizetype i = 1; i < text.size(); ++i) {
    if (text[i] == u'"') {
      if (i + 1 < text.size() && text[i + 1] == u'"') {
        out += u'"';
        ++i;
        continue;
      }
      break;
    }
    out += text[i];
  }
  return out.trimmed();
}

// Numbers of floating-point options sit in default_val.dbl, all others in .i64.
double NumberOf(const AVOption* o) {
  const bool real = o->type == AV_OPT_TYPE_RATIONAL || o->type == AV_OPT_TYPE_DOUBLE || o->type == AV_OPT_TYPE_FLOAT;
  return real ? o->default_val.dbl : static_cast<double>(o->default_val.i64);
}

double TokenValue(const AVOption* o, void* object, const QString& token) {
  if (const AVOption* c = FindAvNamedConstant(object, token, o->unit)) return NumberOf(c);
  if (token == QLatin1String("default")) return NumberOf(o);
  if (token == QLatin1String("min")) return o->min;
  if (token == QLatin1String("max")) return o->max;
  if (token == QLatin1String("none")) return 0;
  if (token == QLatin1String("all")) return -1;
  return EvaluateExpression(token);
}

bool Apply(const AVOption* o, void* object, TMode mode, double value) {
  const TAvutilEntries& av = Avutil();
  switch (o->type) {
    case AV_OPT_TYPE_DOUBLE:
    case AV_OPT_TYPE_FLOAT: {
      double now = 0;
      if (mode != TMode::Set && av.av_opt_get_double(object, o->name, 0, &now) < 0) return false;
      const double v = mode == TMode::Set ? value : mode == TMode::Add ? now + value : now - value;
      return av.av_opt_set_double(object, o->name, v, 0) >= 0;
    }
    case AV_OPT_TYPE_RATIONAL: {
      AVRational now{0, 1};
      if (mode != TMode::Set && av.av_opt_get_q(object, o->name, 0, &now) < 0) return false;
      const double base = now.den ? static_cast<double>(now.num) / now.den : 0;
      const double v = mode == TMode::Set ? value : mode == TMode::Add ? base + value : base - value;
      return av.av_opt_set_q(object, o->name, DoubleToRational(2147483647, v), 0) >= 0;
    }
    default: {
      if (!(std::fabs(value) < 9.2e18)) return false;  // beyond int64
      const int64_t v = static_cast<int64_t>(value);
      int64_t now = 0;
      if (mode != TMode::Set && av.av_opt_get_int(object, o->name, 0, &now) < 0) return false;
      int64_t next = v;
      if (o->type == AV_OPT_TYPE_FLAGS)
        next = mode == TMode::Set ? v : mode == TMode::Add ? (now | v) : (now & ~v);
      else if (mode != TMode::Set)
        next = mode == TMode::Add ? now + v : now - v;
      return av.av_opt_set_int(object, o->name, next, 0) >= 0;
    }
  }
}

bool SetNumbers(const AVOption* o, void* object, const QString& text) {
  bool applied = false;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    TMode mode = TMode::Set;
    for (; i < n && (text[i] == u'+' || text[i] == u'-' || text[i] == u' '); ++i) {
      if (text[i] == u'+' && mode == TMode::Set) mode = TMode::Add;
      if (text[i] == u'-')
        mode = mode == TMode::Set ? TMode::Subtract : mode == TMode::Add ? TMode::Subtract : TMode::Add;
    }
    const qsizetype start = i;
    if (i < n) ++i;  // the token's first character is always taken
    while (i < n && !EndsToken(text[i])) ++i;
    const QString token = text.mid(start, i - start).trimmed();
    if (token.isEmpty()) break;
    const double value = TokenValue(o, object, token);
    if (std::isnan(value) || !Apply(o, object, mode, value)) break;
    applied = true;
    while (i < n && text[i] == u' ') ++i;
    if (i >= n || text[i].unicode() < 32 || text[i] == u';') break;
  }
  return applied;
}

// Hexadecimal, two characters a byte.
bool SetBinary(const AVOption* o, void* object, const QString& text) {
  const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
  if (bytes.size() * 2 != text.size()) return false;
  return Avutil().av_opt_set_bin(object, o->name, reinterpret_cast<const uint8_t*>(bytes.constData()),
                                 static_cast<int>(bytes.size()), 0) >= 0;
}

}  // namespace

bool SetAvOptionFromText(const AVOption* option, void* object, const QString& text) {
  if (!option || !object || option->type == AV_OPT_TYPE_CONST || option->offset <= 0) return false;
  QString value = text.trimmed();
  if (value.startsWith(u'"')) value = Unquoted(value);
  if (value.isEmpty()) return false;
  switch (option->type) {
    case AV_OPT_TYPE_FLAGS:
    case AV_OPT_TYPE_INT:
    case AV_OPT_TYPE_INT64:
    case AV_OPT_TYPE_UINT64:
    case AV_OPT_TYPE_BOOL:
    case AV_OPT_TYPE_DOUBLE:
    case AV_OPT_TYPE_FLOAT:
    case AV_OPT_TYPE_RATIONAL: return SetNumbers(option, object, value);
    case AV_OPT_TYPE_BINARY: return SetBinary(option, object, value);
    default: return Avutil().av_opt_set(object, option->name, value.toUtf8().constData(), 0) >= 0;
  }
}

const AVOption* FindAvNamedConstant(void* object, const QString& name, const char* unit) {
  if (!unit || !object) return nullptr;
  return Avutil().av_opt_find(object, name.toUtf8().constData(), unit, 0, 0);
}

const AVDictionaryEntry* GetAvMetadataEntry(const AVDictionary* metadata, const QString& key, int flags) {
  if (!metadata) return nullptr;
  return Avutil().av_dict_get(metadata, key.toUtf8().constData(), nullptr, flags);
}

QString GetAvMetadataValue(const AVDictionary* metadata, const QString& key, const QString& fallback, int flags) {
  if (!metadata) return QString();
  const AVDictionaryEntry* e = GetAvMetadataEntry(metadata, key, flags);
  return e ? QString::fromUtf8(e->value) : fallback;
}
