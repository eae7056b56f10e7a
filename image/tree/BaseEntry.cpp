#include "image/tree/BaseEntry.h"

#include <algorithm>

namespace {

const QString& NoName() {
  static const QString none;
  return none;
}

}  // namespace

TBaseEntry::TExtras& TBaseEntry::Extras() {
  if (!FExtras) FExtras = NewExtras();
  return *FExtras;
}

QByteArrayView TBaseEntry::CompIsoNameView() const {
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
  if (FJolietIdIsName) Extras().JolietId = FJolietName;
  if (FUdfNameIsName) Extras().UdfName = FJolietName;
  FJolietIdIsName = FUdfNameIsName = false;
  FJolietName = v;
}

const QString& TBaseEntry::JolietIdentifier() const {
  if (FJolietIdIsName) return FJolietName;
  return FExtras ? FExtras->JolietId : NoName();
}

void TBaseEntry::SetJolietIdentifier(const QString& v) {
  FJolietIdIsName = !v.isNull() && v == FJolietName;
  if (!FJolietIdIsName)
    Extras().JolietId = v;
  else if (FExtras)
    FExtras->JolietId.clear();
}

const QString& TBaseEntry::UdfName() const {
  if (FUdfNameIsName) return FJolietName;
  return FExtras ? FExtras->UdfName : NoName();
}

void TBaseEntry::SetUdfName(const QString& v) {
  FUdfNameIsName = !v.isNull() && v == FJolietName;
  if (!FUdfNameIsName)
    Extras().UdfName = v;
  else if (FExtras)
    FExtras->UdfName.clear();
}
