#include "image/tree/BaseEntry.h"

#include <algorithm>

namespace {

const QString& NoName() {
  static const QString none;
  return none;
}

}  // namespace

TBaseEntry::TOtherNames& TBaseEntry::OtherNames() {
  if (!FOtherNames) FOtherNames = std::make_unique<TOtherNames>();
  return *FOtherNames;
}

QByteArrayView TBaseEntry::CompIsoNameView() const {
  if (FIsoNameLength > kIsoNameInPlace) return FOtherNames->LongIsoName;
  return {FIsoName, FIsoNameLength};
}

void TBaseEntry::SetCompIsoName(QByteArrayView v) {
  if (static_cast<std::size_t>(v.size()) > kIsoNameInPlace) {
    OtherNames().LongIsoName = v.toByteArray();
    FIsoNameLength = kIsoNameInPlace + 1;
    return;
  }
  if (FOtherNames) FOtherNames->LongIsoName.clear();
  std::copy(v.begin(), v.end(), FIsoName);
  FIsoNameLength = static_cast<std::uint8_t>(v.size());
}

void TBaseEntry::SetJolietName(const QString& v) {
  if (FJolietIdIsName) OtherNames().JolietId = FJolietName;
  if (FUdfNameIsName) OtherNames().UdfName = FJolietName;
  FJolietIdIsName = FUdfNameIsName = false;
  FJolietName = v;
}

const QString& TBaseEntry::JolietIdentifier() const {
  if (FJolietIdIsName) return FJolietName;
  return FOtherNames ? FOtherNames->JolietId : NoName();
}

void TBaseEntry::SetJolietIdentifier(const QString& v) {
  FJolietIdIsName = !v.isNull() && v == FJolietName;
  if (!FJolietIdIsName)
    OtherNames().JolietId = v;
  else if (FOtherNames)
    FOtherNames->JolietId.clear();
}

const QString& TBaseEntry::UdfName() const {
  if (FUdfNameIsName) return FJolietName;
  return FOtherNames ? FOtherNames->UdfName : NoName();
}

void TBaseEntry::SetUdfName(const QString& v) {
  FUdfNameIsName = !v.isNull() && v == FJolietName;
  if (!FUdfNameIsName)
    OtherNames().UdfName = v;
  else if (FOtherNames)
    FOtherNames->UdfName.clear();
}
