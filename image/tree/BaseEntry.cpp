/*
 * Keeps an entry's names in little memory: a short ISO name lies in the entry itself, and a Joliet
 * identifier or UDF name equal to the long name is just a flag. What does not fit goes into an
 * extras block made on first need. Setters keep flag or length in step with the stored text, and
 * getters rely on that to pick the source.
 */
#include "image/tree/BaseEntry.h"

#include <algorithm>

TBaseEntry::TExtras& TBaseEntry::Extras() {
  // NewExtras is virtual, so a derived entry gets its own kind of block; a call from the base
  // constructor would not reach it.
  if (!FExtras) FExtras = NewExtras();
  return *FExtras;
}

QByteArrayView TBaseEntry::CompIsoNameView() const {
  // A length above 31 is set only after the extras exist, so the pointer needs no test.
  if (FIsoNameLength > kIsoNameInPlace) return FExtras->LongIsoName;
  return {FIsoName, FIsoNameLength};
}

void TBaseEntry::SetCompIsoName(QByteArrayView v) {
  if (static_cast<std::size_t>(v.size()) > kIsoNameInPlace) {
    Extras().LongIsoName = v.toByteArray();
    FIsoNameLength = kIsoNameInPlace + 1;
    return;
  }
  if (FExtras) FExtras->LongIsoName.clear();
  std::copy(v.begin(), v.end(), FIsoName);
  FIsoNameLength = static_cast<std::uint8_t>(v.size());
}

void TBaseEntry::SetJolietName(const QString& v) {
  // Both copies must be taken before FJolietName changes, or the identifiers would follow the new
  // name.
  if (FJolietIdIsName) Extras().JolietId = JolietName();
  if (FUdfNameIsName) Extras().UdfName = JolietName();
  FJolietIdIsName = FUdfNameIsName = false;
  FJolietName = v;
}

QString TBaseEntry::JolietIdentifier() const {
  if (FJolietIdIsName) return JolietName();
  return FExtras ? FExtras->JolietId : QString();
}

void TBaseEntry::SetJolietIdentifier(const QString& v) {
  // A null string compares equal to an empty name, so it is excluded first and stored as null.
  FJolietIdIsName = !v.isNull() && QAnyStringView(v) == JolietNameView();
  if (!FJolietIdIsName)
    Extras().JolietId = v;
  else if (FExtras)
    FExtras->JolietId.clear();
}

QString TBaseEntry::UdfName() const {
  if (FUdfNameIsName) return JolietName();
  return FExtras ? FExtras->UdfName : QString();
}

void TBaseEntry::SetUdfName(const QString& v) {
  FUdfNameIsName = !v.isNull() && QAnyStringView(v) == JolietNameView();
  if (!FUdfNameIsName)
    Extras().UdfName = v;
  else if (FExtras)
    FExtras->UdfName.clear();
}
