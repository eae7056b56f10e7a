#include "drive/mmc/DeviceSupportIdentifier.h"

#include <utility>

#include "drive/mmc/ModePage2A.h"
#include "drive/mmc/ProfileList.h"

namespace {

std::string JoinNames(std::initializer_list<std::pair<bool, const char*>> names) {
  std::string out;
  for (const auto& [set, name] : names)
    if (set) out += std::string(name) + ", ";
  if (!out.empty()) out.resize(out.size() - 2);
  return out;
}

// Bit b of byte at of a feature's data; a byte past its end reads as 0.
bool Bit(std::span<const uint8_t> data, size_t at, int b) { return at < data.size() && ((data[at] >> b) & 1); }

}  // namespace

TDeviceSupportIdentifier::TDeviceSupportIdentifier(TAbstractDevice* dev) : FDev(dev) {
  if (FDev != nullptr) Identify();
}

void TDeviceSupportIdentifier::Identify() {
  TProfileList list(FDev);
  list.SetRetryMax(3);
  list.SetRT(0);
  list.SetStartingFeatureNumber(0);
  if (list.ReadPage()) {
    const int count = list.FeatureCount();
    for (int i = 0; i < count; ++i) TakeFeature(list.FeatureCode(i), list.FeatureData(i));
  } else {
    FErrorText = "Profile list not found: " + FDev->GetSenseDetails();
    ++FFailCount;
  }
  TModePage2A page(FDev);
  if (page.ReadPage()) {
    FWriteCDRW |= page.Write_CDRW();
    FWriteCDR |= page.Write_CDR();
    FWriteDVDR |= page.Write_DVD_R();
    FReadDVDRAM |= page.Read_DVD_Ram();
    FWriteDVDRAM |= page.Write_DVD_Ram();
  } else {
    FErrorText += " Page 2A not found: " + FDev->GetSenseDetails();
    ++FFailCount;
  }
}

void TDeviceSupportIdentifier::TakeFeature(uint16_t code, std::span<const uint8_t> data) {
  const size_t n = data.size();
  auto cdReadAll = [&] { FReadCDR = FReadCDROM = FReadCDRW = true; };
  switch (code) {
    case 0x0010: FReadCDROM = true; break;
    case 0x001D: cdReadAll(); break;
    case 0x001E:
      FReadCDROM = true;
      if (n > 0) {
        FDapAllowed = Bit(data, 0, 7);
        FReadC2Pointer = Bit(data, 0, 1);
        FReadCdText = Bit(data, 0, 0);
      }
      break;
    case 0x001F:
      FReadDVDROM = true;
      if (n < 4) {
        FMulti110 = FReadDLDVDR = FReadDLDVDRW = false;
      } else {
        FMulti110 = Bit(data, 0, 0);
        FReadDLDVDR = Bit(data, 2, 0);
        FReadDLDVDRW = Bit(data, 2, 1);
      }
      break;
    case 0x0020:
    case 0x0021:
    case 0x002D:
    case 0x002E:
      cdReadAll();
      FWriteCDR = true;
      break;
    case 0x0027:
      cdReadAll();
      FWriteCDRW = true;
      break;
    case 0x002A:
      FReadDVDPLUSRW = true;
      if (n > 0) FWriteDVDPLUSRW = Bit(data, 0, 0);
      break;
    case 0x002B:
      FReadDVDPLUSR = true;
      if (n > 0) FWriteDVDPLUSR = Bit(data, 0, 0);
      break;
    case 0x002F:
      FReadDVDR = FWriteDVDR = true;
      if (n > 0) {
        FWriteDVDRWSEQ = FWriteDVDRWRO = Bit(data, 0, 1);
        if (Bit(data, 0, 1)) FReadDVDRW = true;
        FWriteDLDVDMINUSR = Bit(data, 0, 3);
        if (Bit(data, 0, 3)) FReadDLDVDR = true;
      }
      break;
    case 0x0030: FReadDDCDROM = true; break;
    case 0x0031: FReadDDCDROM = FWriteDDCDR = true; break;
    case 0x0032: FReadDDCDROM = FWriteDDCDRW = true; break;
    case 0x0033:
    case 0x0034: FReadDLDVDR = FWriteDLDVDMINUSR = true; break;
    case 0x0035: FStopLongOp = true; break;
    case 0x0037: FReadCDRW = FWriteCDRW = true; break;
    // Pseudo-overwrite is a way of writing BD-R: which BD media the drive writes is
    // for feature 41h to say.
    case 0x0038: FReadBD = true; break;
    case 0x003A:
      FReadDLDVDPLUSRW = true;
      if (n > 0) FWriteDLDVDPLUSRW = Bit(data, 0, 0);
      break;
    case 0x003B:
      FReadDLDVDPLUSR = true;
      if (n > 0) FWriteDLDVDPLUSR = Bit(data, 0, 0);
      break;
    default: TakeBdAndHdDvdFeature(code, data); break;
  }
}

void TDeviceSupportIdentifier::TakeBdAndHdDvdFeature(uint16_t code, std::span<const uint8_t> data) {
  const size_t n = data.size();
  switch (code) {
    case 0x0040: FReadBD = true; break;
    case 0x0041:
      FReadBD = true;
      if (n >= 20) {
        // Low bytes of the class version words: BD-RE classes 0-3, then BD-R.
        FWriteBDRS = FWriteBDRR = data[13] || data[15] || data[17] || data[19];
        FWriteBDRE = data[5] || data[7] || data[9] || data[11];
      }
      break;
    case 0x0050:
      if (n >= 4) {
        FReadHDDVD = FReadHDDVDRW = Bit(data, 0, 0);
        FReadHDDVDRAM = Bit(data, 2, 0);
      }
      break;
    case 0x0051:
      if (n >= 4) {
        FWriteHDDVDR = FWriteHDDVDRW = Bit(data, 0, 0);
        FWriteHDDVDRAM = Bit(data, 2, 0);
      }
      break;
    case 0x0052: FReadHDDVDRW = FWriteHDDVDRW = true; break;
    case 0x0080: FReadHybridDisc = true; break;
    default: break;
  }
}

bool TDeviceSupportIdentifier::BurnDVD() const {
  return FWriteDVDR || FWriteDVDPLUSRW || FWriteDVDRAM || FWriteDVDPLUSR || FWriteDVDRWSEQ || FWriteDVDRWRO ||
         FWriteDLDVDPLUSR || FWriteDLDVDPLUSRW || FWriteDLDVDMINUSR || FWriteDLDVDMINUSRW || FWriteBDRS || FWriteBDRR ||
         FWriteBDRE || FWriteHDDVDR || FWriteHDDVDRW || FWriteHDDVDRAM || FWriteDLHDDVDR || FWriteDLHDDVDRW;
}

bool TDeviceSupportIdentifier::IsWriter() const {
  return FWriteCDR || FWriteCDRW || FWriteHDBCDRW || FWriteDDCDRW || FWriteHDBCDR || FWriteDDCDR || BurnDVD();
}

std::string TDeviceSupportIdentifier::SupportedMediaNames() const {
  return JoinNames({{FWriteDVDR, "DVD-R"},
                    {FWriteDVDRWSEQ, "DVD-RW Seq."},
                    {FWriteDVDRWRO, "DVD-RW RO"},
                    {FWriteDVDRAM, "DVDRAM"},
                    {FWriteDVDPLUSR, "DVD+R"},
                    {FWriteDVDPLUSRW, "DVD+RW"},
                    {FWriteCDR, "CD-R"},
                    {FWriteCDRW, "CD-RW"},
                    {FWriteDDCDR, "DDCD-R"},
                    {FWriteDDCDRW, "DDCD-RW"},
                    {FWriteHDBCDR, "HDB CD-R"},
                    {FWriteHDBCDRW, "HDB CD-RW"},
                    {FWriteDLDVDPLUSR, "DL DVD+R"},
                    {FWriteDLDVDMINUSR, "DL DVD-R"},
                    {FWriteBDRS, "Blu Ray-R Seq."},
                    {FWriteBDRR, "Blu Ray-R Rnd."},
                    {FWriteBDRE, "Blu Ray-RE"},
                    {FWriteHDDVDR, "HD DVD-R"},
                    {FWriteHDDVDRW, "HD DVD-RW"},
                    {FWriteHDDVDRAM, "HD DVD-RAM"},
                    {FWriteDLHDDVDR, "DL HD DVD-R"},
                    {FWriteDLHDDVDRW, "DL HD DVD-RW"}});
}

std::string TDeviceSupportIdentifier::SupportedReadMediaNames() const {
  return JoinNames({{FReadCDROM, "CD-ROM"},
                    {FReadCDR, "CD-R"},
                    {FReadCDRW, "CD-RW"},
                    {FReadDVDROM, "DVD-ROM"},
                    {FReadDVDR, "DVD-R"},
                    {FReadDVDRW, "DVD-RW"},
                    {FReadDVDRAM, "DVD-RAM"},
                    {FReadDVDPLUSR, "DVD+R"},
                    {FReadDVDPLUSRW, "DVD+RW"},
                    {FReadHDBCDROM, "HDBURN CD-ROM"},
                    {FReadHDBCDR, "HDBURN CD-R"},
                    {FReadHDBCDRW, "HDBURN CD-RW"},
                    {FReadDDCDROM, "DD CD-ROM"},
                    {FReadDDCDR, "DD CD-R"},
                    {FReadDDCDRW, "DD CD-RW"},
                    {FReadBD, "Blu Ray"},
                    {FReadHDDVD, "HD DVD"}});
}
