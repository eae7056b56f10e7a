#pragma once
// Named values of a program under one registry key, and the state of controls kept
// there by their object names. Tarvex keeps "AttemptCount" and "Web_media_stats" in
// one (base key "Software\Qel\FenwixDVD").

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/registry/Registry.h"

class QObject;
class QVariant;

enum TRootKey {
  RK_CLASSES_ROOT,
  RK_CURRENT_CONFIG,
  RK_CURRENT_USER,
  RK_LOCAL_MACHINE,
  RK_USERS,
  RK_PERFORMANCE_DATA,
  RK_DYN_DATA
};
enum TOpenMode { OM_READONLY, OM_READWRITE, OM_ALLACCESS };

class TParamHolder {
 public:
  TParamHolder();

  bool Active() const { return FActive; }
  // True opens (creating it) the full key; Active then tells whether that worked.
  void SetActive(bool value);
  // Whether the last activation created the key.
  bool Created() const { return FCreated; }
  bool Exists() const;
  const QString& BaseKey() const { return FBaseKey; }
  // A root name at its start ("HKEY_LOCAL_MACHINE\Software\X") selects that root.
  void SetBaseKey(const QString& value);
  TRootKey RegRoot() const { return FRegRoot; }
  void SetRegRoot(TRootKey value);
  const QString& SubKey() const { return FSubKey; }
  void SetSubKey(const QString& value);
  TOpenMode Access() const { return FAccess; }
  void SetAccess(TOpenMode value);

  // BaseKey, "\", SubKey, without a trailing "\".
  QString GetFullKeyName() const;
  bool ValueExists(const QString& Name) const;
  bool EraseValue(const QString& Name);
  // Deactivates, then deletes the full key.
  bool EraseKey();
  void GetSubKeyList(QStringList& list) const;
  void GetValuesList(QStringList& list) const;

  // A value of another type, a missing one, or an inactive holder give the default.
  int32_t GetInteger(const QString& Value, int32_t Default) const;
  QString GetString(const QString& Value, const QString& Default) const;
  bool GetBoolean(const QString& Value, bool Default) const;
  QDateTime GetDateTime(const QString& Value, const QDateTime& Default) const;
  // The stored bytes (empty when inactive or missing).
  QByteArray GetData(const QString& Value) const;
  // False when read-only or the write failed; an inactive holder writes nothing.
  bool SetInteger(const QString& Value, int32_t Data);
  bool SetString(const QString& Value, const QString& Data);
  bool SetBoolean(const QString& Value, bool Data);
  bool SetDateTime(const QString& Value, const QDateTime& Data);
  bool SetData(const QString& Value, const QByteArray& Data);

  // Control state by the control's object name (its Qt property of that role).
  bool SaveItemIndex(const QObject& aComp);
  bool LoadItemIndex(QObject& aComp, int aDefault);
  bool SaveText(const QObject& aComp);
  bool LoadText(QObject& aComp, const QString& aDefault);
  bool SaveChecked(const QObject& aComp);
  bool LoadChecked(QObject& aComp, bool aDefault);
  bool SaveValue(const QObject& aComp);
  bool LoadValue(QObject& aComp, int aDefault);
  bool SavePosition(const QObject& aComp);
  bool LoadPosition(QObject& aComp, int aDefault);
  bool SaveFormPlacement(const QObject& aControl);
  bool LoadFormPlacement(QObject& aControl);

 private:
  void Reapply();
  bool Write(const QString& name, const fenwix::platform::RegValue& value);
  std::optional<fenwix::platform::RegValue> Read(const QString& name) const;
  bool SaveProperty(const QObject& comp, const char* property);
  bool LoadProperty(QObject& comp, const char* property, const QVariant& fallback);

  bool FActive = false;
  TRootKey FRegRoot = RK_CURRENT_USER;
  std::unique_ptr<fenwix::platform::Registry> FKey;  // open while active
  QString FBaseKey;
  QString FSubKey;
  TOpenMode FAccess = OM_ALLACCESS;
  bool FCreated = false;
};
