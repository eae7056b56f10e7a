// fenwix-reg: lists, reads, writes and deletes registry values of HKCU and HKLM,
// the suite's registry editor for tests and support.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/RegistryStore.h"
#include "platform/registry/RegistryValue.h"

using namespace fenwix::platform;

namespace {

constexpr int kExitNotFound = 1;
constexpr int kExitUsage = 2;
constexpr int kExitFailed = 3;

constexpr const char* kUsage =
    "usage: fenwix-reg list   HIVE\\KEY\n"
    "       fenwix-reg get    HIVE\\KEY NAME\n"
    "       fenwix-reg set    HIVE\\KEY NAME TYPE VALUE...\n"
    "       fenwix-reg delete HIVE\\KEY [NAME]\n"
    "HIVE is HKCU or HKLM (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE). TYPE is REG_SZ,\n"
    "REG_EXPAND_SZ, REG_MULTI_SZ (one VALUE per text), REG_DWORD, REG_QWORD (decimal or\n"
    "0x hexadecimal) or REG_BINARY (hexadecimal bytes). delete without NAME deletes the\n"
    "key with its sub-keys. FENWIX_HOME and FENWIX_MACHINE choose the hive files.\n";

int Error(int code, const QString& message) {
  std::fprintf(stderr, "fenwix-reg: %s\n", message.toUtf8().constData());
  return code;
}

void Print(const QString& line) { std::printf("%s\n", line.toUtf8().constData()); }

struct KeyArg {
  RegRoot root;
  QString key;
};

std::optional<KeyArg> ParseKey(const QString& text) {
  const qsizetype slash = text.indexOf(QLatin1Char('\\'));
  const QString hive = (slash < 0 ? text : text.left(slash)).toUpper();
  const QString key = slash < 0 ? QString() : text.mid(slash + 1);
  if (hive == QLatin1String("HKCU") || hive == QLatin1String("HKEY_CURRENT_USER"))
    return KeyArg{HKEY_CURRENT_USER, key};
  if (hive == QLatin1String("HKLM") || hive == QLatin1String("HKEY_LOCAL_MACHINE"))
    return KeyArg{HKEY_LOCAL_MACHINE, key};
  return std::nullopt;
}

// Decimal or 0x hexadecimal; a negative decimal is taken in two's complement.
std::optional<uint64_t> ParseNumber(const QString& text, int bits) {
  const QByteArray digits = text.trimmed().toLatin1();
  if (digits.isEmpty()) return std::nullopt;
  const bool negative = digits.startsWith('-');
  const bool hex = digits.startsWith("0x") || digits.startsWith("0X");
  const uint64_t limit = bits == 64 ? UINT64_MAX : (uint64_t{1} << bits) - 1;
  char* end = nullptr;
  errno = 0;
  if (negative) {
    const long long value = std::strtoll(digits.constData(), &end, 10);
    const long long least = bits == 64 ? INT64_MIN : -(int64_t{1} << (bits - 1));
    if (errno != 0 || *end != '\0' || value < least) return std::nullopt;
    return static_cast<uint64_t>(value) & limit;
  }
  if (!hex && !std::isdigit(static_cast<unsigned char>(digits[0]))) return std::nullopt;
  const unsigned long long value = std::strtoull(digits.constData(), &end, hex ? 16 : 10);
  if (errno != 0 || *end != '\0' || end == digits.constData() + (hex ? 2 : 0) || value > limit) return std::nullopt;
  return value;
}

std::optional<QByteArray> ParseHex(const QString& text) {
  QString digits = text;
  digits.remove(QLatin1Char(' ')).remove(QLatin1Char(',')).remove(QLatin1Char(':'));
  if (digits.size() % 2 != 0) return std::nullopt;
  for (QChar c : digits)
    if (!c.isDigit() && !QStringLiteral("abcdefABCDEF").contains(c)) return std::nullopt;
  return QByteArray::fromHex(digits.toLatin1());
}

std::optional<RegValue> ParseValue(RegDataType type, const QStringList& args) {
  if (type == REG_MULTI_SZ) return RegValue::MultiString(args);
  if (args.size() != 1) return std::nullopt;
  const QString& text = args.front();
  switch (type) {
    case REG_SZ: return RegValue::String(text);
    case REG_EXPAND_SZ: return RegValue::ExpandString(text);
    case REG_DWORD:
      if (auto n = ParseNumber(text, 32)) return RegValue::Dword(static_cast<uint32_t>(*n));
      return std::nullopt;
    case REG_QWORD:
      if (auto n = ParseNumber(text, 64)) return RegValue::Qword(*n);
      return std::nullopt;
    case REG_BINARY:
      if (auto bytes = ParseHex(text)) return RegValue::Binary(*bytes);
      return std::nullopt;
    default: return std::nullopt;
  }
}

QStringList FormatData(const RegValue& value) {
  switch (value.Type()) {
    case REG_SZ:
    case REG_EXPAND_SZ: return {value.Text()};
    case REG_MULTI_SZ: return value.Texts();
    case REG_DWORD: return {QString::number(value.AsDword())};
    case REG_QWORD: return {QString::number(value.AsQword())};
    default: return {QString::fromLatin1(value.Bytes().toHex(' '))};
  }
}

// A name or text on one line of list: tab, line ends and the other control characters
// written as \t, \n, \r and \xHH, so that each value stays one line of three fields.
QString OneLine(const QString& text) {
  QString out;
  for (QChar c : text) {
    if (c == u'\t')
      out += QStringLiteral("\\t");
    else if (c == u'\n')
      out += QStringLiteral("\\n");
    else if (c == u'\r')
      out += QStringLiteral("\\r");
    else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
      out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    else
      out += c;
  }
  return out;
}

int List(RegistryStore& store, const KeyArg& arg) {
  if (!store.KeyExists(arg.key)) return Error(kExitNotFound, QStringLiteral("key not found"));
  for (const QString& sub : store.SubKeyNames(arg.key)) Print(OneLine(sub) + QLatin1Char('\\'));
  for (const QString& name : store.ValueNames(arg.key)) {
    std::optional<RegValue> value;
    const QString shown = name.isEmpty() ? QStringLiteral("(Default)") : OneLine(name);
    try {
      value = store.GetValue(arg.key, name);
    } catch (const ERegistryException& e) {
      // One value this build cannot read costs the listing of no other.
      Print(QStringLiteral("%1\t(unreadable)\t%2").arg(shown, OneLine(QString::fromUtf8(e.what()))));
      continue;
    }
    if (!value) continue;  // deleted meanwhile by another process
    QStringList data = FormatData(*value);
    for (QString& text : data) text = OneLine(text);
    Print(QStringLiteral("%1\t%2\t%3").arg(shown, RegDataTypeName(value->Type()), data.join(QStringLiteral("\\0"))));
  }
  return 0;
}

int Run(const QStringList& args) {
  if (args.size() < 2) return Error(kExitUsage, QString::fromLatin1(kUsage).trimmed());
  const QString command = args[0].toLower();
  const auto key = ParseKey(args[1]);
  if (!key) return Error(kExitUsage, QStringLiteral("unknown hive in '%1' (use HKCU\\... or HKLM\\...)").arg(args[1]));
  // Reading a hive that does not exist yet finds nothing and makes no file.
  const bool reads =
      (command == QLatin1String("list") && args.size() == 2) || (command == QLatin1String("get") && args.size() == 3);
  std::error_code ec;
  if (reads && !std::filesystem::exists(HiveFile(key->root), ec))
    return Error(kExitNotFound, command == QLatin1String("list")
                                    ? QStringLiteral("key not found")
                                    : QStringLiteral("value '%1' not found").arg(args.value(2)));
  auto store = Hive(key->root);

  if (command == QLatin1String("list") && args.size() == 2) return List(*store, *key);
  if (command == QLatin1String("get") && args.size() == 3) {
    auto value = store->GetValue(key->key, args[2]);
    if (!value) return Error(kExitNotFound, QStringLiteral("value '%1' not found").arg(args[2]));
    for (const QString& line : FormatData(*value)) Print(line);
    return 0;
  }
  if (command == QLatin1String("set") && args.size() >= 5) {
    const RegDataType type = RegDataTypeFromName(args[3]);
    if (type == REG_NONE) return Error(kExitUsage, QStringLiteral("unknown value type '%1'").arg(args[3]));
    auto value = ParseValue(type, args.mid(4));
    if (!value)
      return Error(kExitUsage, QStringLiteral("'%1' is not a valid %2 value")
                                   .arg(args.mid(4).join(QLatin1Char(' ')), RegDataTypeName(type)));
    if (!store->SetValue(key->key, args[2], *value))
      return Error(kExitFailed, QStringLiteral("could not write '%1'").arg(args[2]));
    return 0;
  }
  if (command == QLatin1String("delete") && (args.size() == 2 || args.size() == 3)) {
    if (args.size() == 3) {
      if (!store->DeleteValue(key->key, args[2]))
        return Error(kExitNotFound, QStringLiteral("value '%1' not found").arg(args[2]));
      return 0;
    }
    if (SplitKeyPath(key->key).isEmpty()) return Error(kExitUsage, QStringLiteral("a hive's root cannot be deleted"));
    if (!store->DeleteKey(key->key)) return Error(kExitNotFound, QStringLiteral("key not found"));
    return 0;
  }
  return Error(kExitUsage, QString::fromLatin1(kUsage).trimmed());
}

}  // namespace

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) {
    // Broken bytes would all decode to U+FFFD, so two different names would meet.
    const QByteArray bytes(argv[i]);
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes) {
      return Error(kExitUsage, QStringLiteral("argument %1 is not valid UTF-8 text").arg(i));
    }
    args << text;
  }
  try {
    return Run(args);
  } catch (const ERegistryException& e) {
    return Error(kExitFailed, QString::fromUtf8(e.what()));
  }
}
