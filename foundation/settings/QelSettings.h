#pragma once
// The base of settings objects. Every published property (Q_PROPERTY, in declaration
// order, base class first) is a setting, saved under HKEY_CURRENT_USER at the object's
// key with the property's name as the value name:
//   bool          REG_SZ "TRUE" / "FALSE"
//   enumeration   REG_SZ the identifier (Q_ENUM), e.g. "MSP_ASK"
//   int           REG_DWORD
//   char          REG_DWORD, the character code (0 for none)
//   float         REG_BINARY, the 10-byte 80-bit extended value (Extended80.h)
//   qint64        REG_SZ, decimal
//   QString       REG_SZ
// Reading is tolerant (see LoadFromRegistry). A subclass declares its settings as
// properties, fills SetDefaults and calls it from its constructor.

#include <QMetaProperty>
#include <QObject>
#include <QSet>
#include <QString>

class TQelSettings : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString AppVersion READ AppVersion WRITE SetAppVersion)

 public:
  enum class TSettingKind { Unsupported, Boolean, Enumeration, Integer, Character, Float, Int64, Text };

  // With an empty path the key is the running product's (family key and major
  // version, no program key); EQelError when the product table does not know the
  // running program. AppVersion becomes the running program's file version text.
  explicit TQelSettings(const QString& fullRegistryPath = {}, QObject* parent = nullptr);

  const QString& FullRegistryPath() const { return FFullRegistryPath; }
  QString AppVersion() const { return FAppVersion; }
  void SetAppVersion(const QString& value) { FAppVersion = value; }

  // Every setting to its default.
  virtual void SetDefaults() = 0;

  // A missing key gets every default first. Each stored value is read into its
  // setting; a missing value keeps the current one. Booleans also accept "YES", "Y",
  // "NO", "N" in any case or a number (non-zero is true); an enumeration also accepts
  // its identifier in any case or its ordinal. A value that cannot be used (another
  // type, a float that is not 10 bytes, a 64-bit value that is not decimal, an
  // ordinal out of range) keeps the current value and is reported. Then the settings
  // are saved, so missing and damaged values are written in their canonical form;
  // a value the store failed to read keeps its current setting, is reported and is
  // not saved over. False, with nothing saved, when the key could not be read at
  // all; false when it could not be written (the settings are kept).
  bool LoadFromRegistry();
  // Writes every setting; false when the registry could not be written.
  bool SaveToRegistry() const;

  // Copies the settings into the same-named controls of form and back. GUI side: these
  // two are in fenwix_foundation_settings_components.
  void PutToComp(QObject* form) const;
  void GetFromComp(QObject* form);

  // Copies the registry path and AppVersion into another settings object; any other
  // target raises EQelError.
  virtual void AssignTo(QObject* dest) const;

  // The settings of this object in declaration order, AppVersion first.
  QList<QMetaProperty> SettingProperties() const;
  static TSettingKind SettingKind(const QMetaProperty& property);

 private:
  // Writes every setting but the skipped names.
  bool WriteSettings(const QSet<QString>& skipped) const;

  QString FFullRegistryPath;
  QString FAppVersion;
};
