#pragma once
// TDeviceSupportIdentifier: what the drive can read and write, decided once when it
// is created, from its feature list (GET CONFIGURATION) completed by page 2Ah.

#include <cstdint>
#include <span>
#include <string>

#include "drive/scsi/AbstractDevice.h"

class TDeviceSupportIdentifier {
 public:
  explicit TDeviceSupportIdentifier(TAbstractDevice* dev);

  bool IsWriter() const;
  bool WriteBDR() const { return FWriteBDRS || FWriteBDRR; }
  bool BurnDVD() const;
  bool BurnCDOnly() const { return !BurnDVD(); }
  // "CD-R, CD-RW": the writable kinds, empty when none.
  std::string SupportedMediaNames() const;
  std::string SupportedReadMediaNames() const;

  bool WriteCDR() const { return FWriteCDR; }
  bool WriteDVDR() const { return FWriteDVDR; }
  bool WriteCDRW() const { return FWriteCDRW; }
  bool WriteHDBCDRW() const { return FWriteHDBCDRW; }
  bool WriteDVDPLUSRW() const { return FWriteDVDPLUSRW; }
  bool WriteDVDRAM() const { return FWriteDVDRAM; }
  bool WriteDDCDRW() const { return FWriteDDCDRW; }
  bool WriteHDBCDR() const { return FWriteHDBCDR; }
  bool WriteDVDPLUSR() const { return FWriteDVDPLUSR; }
  bool WriteDVDRWSEQ() const { return FWriteDVDRWSEQ; }
  bool WriteDDCDR() const { return FWriteDDCDR; }
  bool WriteDVDRWRO() const { return FWriteDVDRWRO; }
  bool WriteDLDVDPLUSR() const { return FWriteDLDVDPLUSR; }
  bool WriteDLDVDPLUSRW() const { return FWriteDLDVDPLUSRW; }
  bool WriteDLDVDMINUSR() const { return FWriteDLDVDMINUSR; }
  bool WriteDLDVDMINUSRW() const { return FWriteDLDVDMINUSRW; }
  bool WriteBDRS() const { return FWriteBDRS; }
  bool WriteBDRR() const { return FWriteBDRR; }
  bool WriteBDRE() const { return FWriteBDRE; }
  bool WriteHDDVDR() const { return FWriteHDDVDR; }
  bool WriteHDDVDRW() const { return FWriteHDDVDRW; }
  bool WriteDLHDDVDR() const { return FWriteDLHDDVDR; }
  bool WriteDLHDDVDRW() const { return FWriteDLHDDVDRW; }
  bool WriteHDDVDRAM() const { return FWriteHDDVDRAM; }
  bool ReadCDROM() const { return FReadCDROM; }
  bool ReadCDR() const { return FReadCDR; }
  bool ReadCDRW() const { return FReadCDRW; }
  bool ReadDVDROM() const { return FReadDVDROM; }
  bool ReadDVDR() const { return FReadDVDR; }
  bool ReadDVDRW() const { return FReadDVDRW; }
  bool ReadDVDRAM() const { return FReadDVDRAM; }
  bool ReadDVDPLUSR() const { return FReadDVDPLUSR; }
  bool ReadDVDPLUSRW() const { return FReadDVDPLUSRW; }
  bool ReadHDBCDROM() const { return FReadHDBCDROM; }
  bool ReadHDBCDR() const { return FReadHDBCDR; }
  bool ReadHDBCDRW() const { return FReadHDBCDRW; }
  bool ReadDDCDROM() const { return FReadDDCDROM; }
  bool ReadDDCDR() const { return FReadDDCDR; }
  bool ReadDDCDRW() const { return FReadDDCDRW; }
  bool ReadDLDVDPLUSR() const { return FReadDLDVDPLUSR; }
  bool ReadDLDVDPLUSRW() const { return FReadDLDVDPLUSRW; }
  bool ReadBD() const { return FReadBD; }
  bool ReadHDDVD() const { return FReadHDDVD; }
  bool ReadDLDVDR() const { return FReadDLDVDR; }
  bool ReadDLDVDRW() const { return FReadDLDVDRW; }
  bool ReadCdText() const { return FReadCdText; }
  const std::string& ErrorText() const { return FErrorText; }
  int32_t FailCount() const { return FFailCount; }
  bool StopLongOp() const { return FStopLongOp; }

 private:
  void Identify();
  // The abilities one feature descriptor gives; data holds its n data bytes.
  void TakeFeature(uint16_t code, std::span<const uint8_t> data);
  // Features 40h on: BD, HD DVD and hybrid discs.
  void TakeBdAndHdDvdFeature(uint16_t code, std::span<const uint8_t> data);

  TAbstractDevice* FDev;
  bool FWriteCDR = false;
  bool FWriteDVDR = false;
  bool FWriteCDRW = false;
  bool FWriteHDBCDRW = false;
  bool FWriteDVDPLUSRW = false;
  bool FWriteDVDRAM = false;
  bool FWriteDDCDRW = false;
  bool FWriteHDBCDR = false;
  bool FWriteDVDPLUSR = false;
  bool FWriteDVDRWSEQ = false;
  bool FWriteDDCDR = false;
  bool FWriteDVDRWRO = false;
  bool FWriteDLDVDPLUSR = false;
  bool FWriteDLDVDPLUSRW = false;
  bool FWriteDLDVDMINUSR = false;
  bool FWriteDLDVDMINUSRW = false;
  bool FWriteBDRS = false;
  bool FWriteBDRR = false;
  bool FWriteBDRE = false;
  bool FWriteHDDVDR = false;
  bool FWriteHDDVDRW = false;
  bool FWriteDLHDDVDR = false;
  bool FWriteDLHDDVDRW = false;
  bool FWriteHDDVDRAM = false;
  bool FReadCDROM = false;
  bool FReadCDR = false;
  bool FReadCDRW = false;
  bool FReadDVDROM = false;
  bool FReadDVDR = false;
  bool FReadDVDRW = false;
  bool FReadDVDRAM = false;
  bool FReadDVDPLUSR = false;
  bool FReadDVDPLUSRW = false;
  bool FReadHDBCDROM = false;
  bool FReadHDBCDR = false;
  bool FReadHDBCDRW = false;
  bool FReadDDCDROM = false;
  bool FReadDDCDR = false;
  bool FReadDDCDRW = false;
  bool FReadDLDVDPLUSR = false;
  bool FReadDLDVDPLUSRW = false;
  bool FReadBD = false;
  bool FReadHybridDisc = false;
  bool FReadHDDVD = false;
  bool FReadHDDVDRW = false;
  bool FReadHDDVDRAM = false;
  bool FMulti110 = false;
  bool FReadDLDVDR = false;
  bool FReadDLDVDRW = false;
  bool FDapAllowed = false;
  bool FReadC2Pointer = false;
  bool FReadCdText = false;
  std::string FErrorText;
  int32_t FFailCount = 0;
  bool FStopLongOp = false;
};
