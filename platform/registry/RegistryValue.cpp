/*
 * Pairs a registry type with bytes in the form the store keeps, texts as UTF-8 and numbers as
 * little-endian, and decodes them again. The makers fix both parts, and each decoding reader
 * checks the type first, so a mismatch gives an empty or zero answer rather than misread bytes.
 * One table serves both directions of the type names. The Windows size is computed from the
 * decoded texts, because UTF-8 and UTF-16 lengths differ.
 */
#include "platform/registry/RegistryValue.h"

#include <QtEndian>
#include <array>
#include <utility>

namespace fenwix::platform {

namespace {

struct TypeName {
  RegDataType type;
  const char* name;
};

constexpr std::array<TypeName, 6> kTypeNames{{
    {REG_SZ, "REG_SZ"},
    {REG_EXPAND_SZ, "REG_EXPAND_SZ"},
    {REG_BINARY, "REG_BINARY"},
    {REG_DWORD, "REG_DWORD"},
    {REG_MULTI_SZ, "REG_MULTI_SZ"},
    {REG_QWORD, "REG_QWORD"},
}};

template <typename T>
QByteArray LittleEndianBytes(T value) {
  QByteArray bytes(sizeof(T), '\0');
  qToLittleEndian(value, bytes.data());
  return bytes;
}

}  // namespace

QString RegDataTypeName(RegDataType type) {
  for (const auto& entry : kTypeNames)
    if (entry.type == type) return QString::fromLatin1(entry.name);
  return {};
}

RegDataType RegDataTypeFromName(const QString& name) {
  QString upper = name.trimmed().toUpper();
  // "dword" becomes "REG_DWORD" here, so the table needs full names only.
  if (!upper.startsWith(QLatin1String("REG_"))) upper.prepend(QLatin1String("REG_"));
  for (const auto& entry : kTypeNames)
    if (upper == QLatin1String(entry.name)) return entry.type;
  return REG_NONE;
}

RegValue RegValue::String(const QString& text) { return {REG_SZ, text.toUtf8()}; }

RegValue RegValue::ExpandString(const QString& text) { return {REG_EXPAND_SZ, text.toUtf8()}; }

// Ends each text with a NUL and adds none for the list, so {} is zero bytes, {""} is one NUL, and
// Texts can tell them apart.
RegValue RegValue::MultiString(const QStringList& texts) {
  QByteArray bytes;
  for (const QString& text : texts) {
    bytes += text.toUtf8();
    bytes += '\0';
  }
  return {REG_MULTI_SZ, bytes};
}

RegValue RegValue::Dword(uint32_t value) { return {REG_DWORD, LittleEndianBytes(value)}; }

RegValue RegValue::Qword(uint64_t value) { return {REG_QWORD, LittleEndianBytes(value)}; }

RegValue RegValue::Binary(const QByteArray& bytes) { return {REG_BINARY, bytes}; }

QString RegValue::Text() const {
  if (type_ != REG_SZ && type_ != REG_EXPAND_SZ) return {};
  return QString::fromUtf8(bytes_);
}

QStringList RegValue::Texts() const {
  QStringList texts;
  if (type_ != REG_MULTI_SZ) return texts;
  qsizetype start = 0;
  while (start < bytes_.size()) {
    qsizetype end = bytes_.indexOf('\0', start);
    // Data without a final NUL still yields its last text.
    if (end < 0) end = bytes_.size();
    texts << QString::fromUtf8(bytes_.mid(start, end - start));
    start = end + 1;
  }
  return texts;
}

uint32_t RegValue::AsDword() const {
  if (type_ != REG_DWORD || bytes_.size() != 4) return 0;
  return qFromLittleEndian<uint32_t>(bytes_.constData());
}

uint64_t RegValue::AsQword() const {
  if (type_ != REG_QWORD || bytes_.size() != 8) return 0;
  return qFromLittleEndian<uint64_t>(bytes_.constData());
}

int RegValue::WindowsDataSize() const {
  switch (type_) {
    case REG_SZ:
    // "é" is two bytes in the store but one UTF-16 unit, so it counts (1 + 1) * 2 = 4.
    case REG_EXPAND_SZ: return static_cast<int>((Text().size() + 1) * 2);
    case REG_MULTI_SZ: {
      // Starts at 1 for the list's own terminator: {"x", "y"} gives 1 + 2 + 2 = 5 units, 10 bytes.
      qsizetype units = 1;
      for (const QString& text : Texts()) units += text.size() + 1;
      return static_cast<int>(units * 2);
    }
    case REG_NONE: return 0;
    default: return static_cast<int>(bytes_.size());
  }
}

}  // namespace fenwix::platform
