#pragma once
// CD addressing and raw-sector helpers: MSF/BCD frame counts, the ECMA-130
// scrambler, the raw sync search, P-W subchannel unpacking and speed factors.

#include <cstdint>

// (M*60+S)*75+F; FF:FF:FF gives -1; above 405 000 the lead-in wrap (-450 000) applies.
int MsfToFrames(const uint8_t* msf);
int BcdMsfToFrames(const uint8_t* msf);
void FramesToMsf(int frames, uint8_t& m, uint8_t& s, uint8_t& f);
// The LBA of an absolute MSF frame count: 00:02:00 is LBA 0. A negative count (unset,
// or a lead-in address) is kept as it is.
int MsfFramesToLba(int frames);

// XORs bytes 12..2351 of a 2352-byte sector with the ECMA-130 Annex B sequence.
// Scrambles and descrambles alike.
void ScrambleSector(uint8_t* sector);

// Looks for the 12-byte sync at offsets 0..2336 of a raw buffer (at least 2352 bytes).
// On a hit gives its offset, the BCD header address and the mode byte.
bool FindRawSectorSync(const uint8_t* raw, int& offset, int& address, uint8_t& mode);

// 96 interleaved P-W bytes to eight packed 12-byte channels P..W. dst may equal src.
void DeinterleaveSubchannel(const uint8_t* src, uint8_t* dst);

// kB/s (0xFFFF: unknown, gives -1) to a factor of divisor, halves to even.
int KbpsToSpeedFactor(uint16_t kbps, float divisor);
int SpeedFactorToKbps(int factor, float divisor);
// The CD speed factor when kB/s is a whole multiple of one of the CD base speeds, else 0.
int CdSpeedFactor(uint16_t kbps);
