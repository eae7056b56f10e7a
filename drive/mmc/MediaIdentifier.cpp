#include "drive/mmc/MediaIdentifier.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "drive/mmc/DiscInformation.h"
#include "drive/mmc/DiscStructures.h"
#include "drive/mmc/CdVendorTable.h"
#include "drive/mmc/ModePage2A.h"
#include "drive/mmc/Performance.h"
#include "drive/mmc/ProfileList.h"

namespace {

bool In(uint16_t p, std::initializer_list<uint16_t> set) { return std::find(set.begin(), set.end(), p) != set.end(); }

std::span<uint8_t, 16> Digest(std::array<uint8_t, 20>& hash) { return std::span<uint8_t, 16>(hash.data(), 16); }

// The standard factor nearest to s measured against the family's 1x speed.
float Nearest(uint32_t s, float oneX, std::initializer_list<float> factors) {
  const float measured = float(s) / oneX;
  float best = *factors.begin();
  for (float f : factors)
    if (std::fabs(f - measured) < std::fabs(best - measured)) best = f;
  return best;
}

std::string ComposedId(const std::string& a, const std::string& b, const std::string& c) {
  return a + "-" + b + "-" + c;
}

// An identifier names the disc when its first two parts are not both empty: the
// revision part is two digits even when the structure holds nothing.
bool Named(const std::string& id) { return !id.starts_with("--"); }

}  // namespace

TMediaIdentifier::TMediaIdentifier(TAbstractDevice* dev) : FDev(dev) {}

float TMediaIdentifier::CdSpeedFactor(uint32_t s) { return float(int((float(s) + 88.2f) / 176.4f)); }

float TMediaIdentifier::DvdSpeedFactor(uint32_t s) {
  return Nearest(s, 1385.0f, {0.5f, 1, 1.5f, 2, 2.4f, 3, 4, 5, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 28, 32, 40, 48});
}

float TMediaIdentifier::HdDvdSpeedFactor(uint32_t s) {
  const std::initializer_list<std::pair<uint32_t, float>> steps = {{4823, 1}, {9391, 2}, {18527, 4}, {36799, 8}};
  for (const auto& [below, factor] : steps)
    if (s < below) return factor;
  return 12;
}

float TMediaIdentifier::BdSpeedFactor(uint32_t s) { return Nearest(s, 4495.5f, {1, 2, 4, 6, 8, 10, 12, 14, 16}); }

float TMediaIdentifier::FactorOf(uint32_t s) const {
  switch (FMediaType) {
    case MT_CD: return CdSpeedFactor(s);
    case MT_DVD: return DvdSpeedFactor(s);
    case MT_HDDVD: return HdDvdSpeedFactor(s);
    case MT_BD: return BdSpeedFactor(s);
    default: return 0;
  }
}

float TMediaIdentifier::RefSpeed() const { return FRefSpeed != 0 ? FRefSpeed : GetMediaTypeRefSpeed(FMediaType); }

void TMediaIdentifier::Populate() {
  if (FDev == nullptr) return;
  TProfileList list(FDev);
  SetProfile(list.ReadPage() ? list.CurrentProfile() : 0);
}

void TMediaIdentifier::SetProfile(uint16_t p) {
  FProfile = p;
  FMediaType = GetProfileMediaType(p);
  FRefSpeed = 0;
  FMediaIdValid = false;
  FMediaId.clear();
  // A disc never keeps the previous disc's identifier.
  FLongMediaID.clear();
  FWriteSpeedValid = false;
  SpeedList.clear();
  DataHash.fill(0);
  if (FDev == nullptr) return;

  if (In(p, {0, 2, 8, 32, 33, 34, 128, 129, 130})) return;
  if (p == 9 || p == 10) {
    IdentifyCd();
    RefreshWriteSpeeds();
    return;
  }
  if (p == 18) {
    RefreshWriteSpeeds();
    return;
  }
  if (In(p, {16, 17, 19, 20, 21, 22}))
    IdentifyDvdMinus();
  else if (In(p, {26, 27, 42, 43}))
    IdentifyDvdPlus();
  else if (p >= 64 && p <= 67)
    IdentifyBd();
  else if (In(p, {80, 81, 82, 83, 88, 90}))
    IdentifyHdDvd();
  else {
    CheckReadiness();
    return;
  }
  RefreshWriteSpeeds();
  CheckReadiness();
}

void TMediaIdentifier::IdentifyCd() {
  TDiscInformation info(FDev);
  FMediaIdValid = info.ReadPage();
  if (!FMediaIdValid) return;
  FMediaIdValid = false;
  if (info.DiscEmpty()) {
    const TCdVendorMatch match =
        FindCdVendor(info.Page()[17], info.Page()[18], info.Page()[19], FProfile == PROFILE_CDRW);
    FMediaIdValid = match.found;
    FMediaId = match.MediaID;
    if (match.found) FLongMediaID = match.LongMediaID + ", " + match.Dye;
  }
  info.DataHash(Digest(DataHash));
}

void TMediaIdentifier::IdentifyDvdMinus() {
  TDvdStructure0Eh pre(FDev);
  FMediaIdValid = pre.ReadPage();
  pre.DataHash(Digest(DataHash));
  if (!FMediaIdValid) return;
  FMediaId = pre.ManufacturerId();
  FLongMediaID = FMediaId;
}

void TMediaIdentifier::IdentifyDvdPlus() {
  TDvdStructure00h physical(FDev);
  FMediaIdValid = physical.ReadPage();
  physical.DataHash(Digest(DataHash));
  if (FMediaIdValid) {
    FMediaId = ComposedId(physical.ManufacturerId(), physical.MediaTypeId(), physical.ProductRevision());
    FLongMediaID = FMediaId;
    FMediaIdValid = Named(FMediaId);
  }
  if (FMediaIdValid) return;
  TDvdStructure11h adip(FDev);
  FMediaIdValid = adip.ReadPage();
  adip.DataHash(Digest(DataHash));
  if (!FMediaIdValid) return;
  FMediaId = ComposedId(adip.ManufacturerID(), adip.MediaTypeId(), adip.ProductRevision());
  FLongMediaID = FMediaId;
  FMediaIdValid = Named(FMediaId);
}

void TMediaIdentifier::IdentifyBd() {
  TDvdStructure00h di(FDev);
  di.BDROM = true;
  FMediaIdValid = di.ReadPage();
  di.DataHash(Digest(DataHash));
  if (!FMediaIdValid) return;
  FMediaId = ComposedId(di.ManufacturerId(), di.MediaTypeId(), di.ProductRevision());
  FLongMediaID = FMediaId;
  FMediaIdValid = Named(FMediaId);
}

void TMediaIdentifier::IdentifyHdDvd() {
  TDvdStructure04h dmi(FDev);
  const bool read = dmi.ReadPage();
  dmi.DataHash(Digest(DataHash));
  if (!read) return;
  FMediaId = ComposedId(dmi.ManufacturerID(), dmi.FactoryLocation(), dmi.MediaTypeId());
  FLongMediaID = FMediaId;
  FMediaIdValid = Named(FMediaId);
}

void TMediaIdentifier::CheckReadiness() {
  if (FDev->Ready(0)) return;
  FDev->UnlockTray();
  FDev->OpenTray(true, 5);
  FDev->CloseTray(true, 5);
  FDev->WaitForNewlyInsertedMediaReadiness(30);
}

void TMediaIdentifier::SpeedsFromPage2A() {
  TModePage2A page(FDev);
  if (!page.ReadPage()) return;
  if (page.Maximum_Write_Speed_Obsolete() == 0) return;
  const int count = page.WriteSpeedDescriptorCount();
  for (int i = 0; i < count; ++i) SpeedList.push_back(page.WriteSpeedDescriptor(i));
  if (count == 0) SpeedList.push_back(page.Maximum_Write_Speed_Obsolete());
  FWriteSpeedValid = true;
}

void TMediaIdentifier::RefreshWriteSpeeds() {
  FWriteSpeedValid = false;
  SpeedList.clear();
  FRefSpeed = 0;
  if (FDev == nullptr) return;
  const uint16_t p = FProfile;
  if (In(p, {9, 10, 33, 34, 129, 130})) {
    SpeedsFromPage2A();
  } else if ((p >= 17 && p <= 22) || In(p, {26, 27, 42, 43}) || (p >= 64 && p <= 67) || (p >= 80 && p <= 82)) {
    TWriteSpeedPerformance perf(FDev);
    perf.SetStartingLba(0);
    if (perf.ReadPage()) {
      const int count = int(perf.AvailableDescriptorCount());
      for (int i = 0; i < count; ++i) SpeedList.push_back(perf.WriteSpeed(i));
      FWriteSpeedValid = true;
    } else {
      SpeedsFromPage2A();
    }
  } else {
    return;
  }
  // The fastest speed gives the disc's 1x speed; a factor of 0 (a CD speed below
  // half of 1x) is never a candidate, so nothing divides by zero.
  float best = 0;
  uint32_t bestSpeed = 0;
  for (uint32_t s : SpeedList) {
    if (s == 0 || s >= 65535) continue;
    const float f = FactorOf(s);
    if (f > best) {
      best = f;
      bestSpeed = s;
    }
  }
  if (best > 0) FRefSpeed = float(bestSpeed) / best;
}
