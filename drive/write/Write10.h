#pragma once
// WRITE(10) (MMC-5, operation code 2Ah), the one place its command block is built.
// Bytes 2-5: the first logical block address; bytes 7-8: the number of blocks, both
// big-endian; every other byte 0 (no FUA, no DPO, group 0).

#include <array>
#include <cstdint>

class TAbstractDevice;

std::array<uint8_t, 16> Write10Block(uint32_t lba, uint16_t blocks);

// Sends blocks × blockBytes bytes from data to lba; true on good status, the sense of a
// failure kept on dev. Zero blocks with no data is the empty write that some drives
// take as the end of a background format.
bool Write10(TAbstractDevice& dev, uint32_t lba, uint16_t blocks, uint32_t blockBytes, void* data, int timeOutMs);
