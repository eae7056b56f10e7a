#pragma once
// The CD-R/CD-RW manufacturers by ATIP lead-in start, and the recording layer texts by
// the lead-in frame's last digit: dyes for CD-R, phase change for CD-RW.

#include <cstdint>
#include <span>
#include <string>

struct CDRVendorTable {
  uint8_t m1, s1, f1;  // first lead-in key
  uint8_t m2, s2, f2;  // second key; 00:00:00 for none
  const char* id;
  const char* ShortID;
};

std::span<const CDRVendorTable> CdrVendors();

struct TCdVendorMatch {
  bool found = false;
  std::string MediaID;      // ShortID + "-" + the frame's last digit
  std::string LongMediaID;  // the manufacturer's name
  std::string Dye;          // the recording layer text of that digit
};

// The first row, in table order, one of whose keys is M:S:(F less its last digit).
TCdVendorMatch FindCdVendor(uint8_t m, uint8_t s, uint8_t f, bool rewritable = false);
