#pragma once
// A typed registry value as the suite's code knows it: one of the Windows data types
// and its data. Texts are UTF-16 (QString) here and UTF-8 in the store.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <stdexcept>

namespace fenwix::platform {

// The Windows numbers, so code that compares or stores them keeps working.
enum RegDataType : uint32_t {
  REG_NONE = 0,
  REG_SZ = 1,
  REG_EXPAND_SZ = 2,
  REG_BINARY = 3,
  REG_DWORD = 4,
  REG_MULTI_SZ = 7,
  REG_QWORD = 11,
};

// "REG_SZ" and so on; an empty text for a number that is not one of the above.
QString RegDataTypeName(RegDataType type);
// The inverse of RegDataTypeName (case-insensitive, "REG_" optional); REG_NONE when unknown.
RegDataType RegDataTypeFromName(const QString& name);

// Raised by the typed reads of Registry for a missing value or one of another type,
// and by RegistryStore when its database cannot be opened or written.
class ERegistryException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class RegValue {
 public:
  RegValue() = default;

  static RegValue String(const QString& text);
  static RegValue ExpandString(const QString& text);
  static RegValue MultiString(const QStringList& texts);
  static RegValue Dword(uint32_t value);
  static RegValue Qword(uint64_t value);
  static RegValue Binary(const QByteArray& bytes);

  RegDataType Type() const { return type_; }
  bool IsNone() const { return type_ == REG_NONE; }

  // Accessors of the matching types; other types answer an empty or zero value.
  QString Text() const;                               // REG_SZ, REG_EXPAND_SZ
  QStringList Texts() const;                          // REG_MULTI_SZ
  uint32_t AsDword() const;                           // REG_DWORD
  uint64_t AsQword() const;                           // REG_QWORD
  const QByteArray& Bytes() const { return bytes_; }  // REG_BINARY; stored form of the others

  // The size Windows reports for the value: UTF-16 bytes with terminators for texts
  // ((length + 1) * 2; a multi-string adds one more terminator), 4, 8, or the byte count.
  int WindowsDataSize() const;

  bool operator==(const RegValue&) const = default;

 private:
  RegValue(RegDataType type, QByteArray bytes) : type_(type), bytes_(std::move(bytes)) {}
  RegDataType type_ = REG_NONE;
  QByteArray bytes_;
};

}  // namespace fenwix::platform
