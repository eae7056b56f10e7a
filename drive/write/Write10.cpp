/*
 * Fills a zeroed 16-byte command block for WRITE(10) and sends it with a byte count worked out
 * from the block count.
 */
#include "drive/write/Write10.h"

#include "drive/scsi/AbstractDevice.h"
#include "drive/scsi/AspiBase.h"

std::array<uint8_t, 16> Write10Block(uint32_t lba, uint16_t blocks) {
  std::array<uint8_t, 16> cdb{};
  cdb[0] = 0x2A;
  WriteBigEndianLongWord(cdb.data() + 2, lba);
  WriteBigEndianWord(cdb.data() + 7, blocks);
  return cdb;
}

bool Write10(TAbstractDevice& dev, uint32_t lba, uint16_t blocks, uint32_t blockBytes, void* data, int timeOutMs) {
  std::array<uint8_t, 16> cdb = Write10Block(lba, blocks);
  // The length needs 32 bits: 32 blocks of 2048 bytes already make 65536.
  return dev.FastSendCommand(cdb.data(), timeOutMs, true, data, uint32_t(blocks) * blockBytes, nullptr);
}
