// What the recorder answers where real drives were seen to differ from a first reading
// of MMC: DVD-R reservations, border zones, book type and structures; the identity of a
// blank DVD+R; a blank DVD+RW's invisible track; DVD-RAM's book type and formats; the
// CD-RW ATIP's speed data flags.
#include <gtest/gtest.h>

#include <string>

#include "platform/vrec/tests/RecorderTestSupport.h"

namespace fenwix::platform::vrec::test {
namespace {

std::vector<uint8_t> PhysicalFormat(uint8_t format) { return {0xAD, 0, 0, 0, 0, 0, 0, format, 0x08, 0x04, 0, 0}; }
std::vector<uint8_t> Reserve(uint8_t sectors) { return {0x53, 0, 0, 0, 0, 0, 0, 0, sectors, 0}; }
const std::vector<uint8_t> kReadCapacity = {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const std::vector<uint8_t> kToc = {0x43, 0, 0, 0, 0, 0, 0, 0, 100, 0};

// A reservation stays incremental until written; once closed after 16 of its 160
// sectors, READ CAPACITY and the TOC's lead-out count those 16 only. The DVD-R book type
// shows in 00h from the first written track on, before any close; the lead-in's copy
// (10h) keeps DVD-ROM's book type and the legacy lead-out after the data zone, written
// and reserved. The end of the data area (bytes 12-15), as published drive replies give
// it: 00h says 0 while no border is closed, then 0307FCh (a "last border-out" at 2 045)
// whatever the border's size, while 10h ends at the closed border (its legacy lead-out
// at 16 for a first session of 16 blocks); once the disc is closed 00h gives its last
// recorded sector (chosen for DVD-R after a published DVD-RW reply).
TEST(RealDriveRules, DvdRReservationBookTypeAndStructures) {
  auto device = Open(MakeDrive("dvdrw", "dvd-r"));
  ClearAttention(*device);
  ASSERT_TRUE(ModeSelect(*device, Page05(0, 5, 8, 3)).Good());
  EXPECT_EQ(Send(*device, PhysicalFormat(0x00), {}, 2052).data[4], 0x00);  // blank: DVD-ROM book
  ASSERT_TRUE(Send(*device, Reserve(160)).Good());
  Reply reserved = Send(*device, TrackInfo(1), {}, 48);
  EXPECT_EQ(reserved.data[6] & 0xE0, 0x80 | 0x40 | 0x20);  // reserved, blank, incremental
  ASSERT_TRUE(Send(*device, Write10(0, 16), Pattern(16, 3)).Good());
  const struct {
    uint8_t format, bookType;  // DVD-R book version 5; DVD-ROM
    uint32_t writtenEnd, borderEnd;
  } written[] = {{0x00, 0x25, 0, 0x0307FC}, {0x10, 0x00, 0x030000 + 2298496 - 1, 0x030000 + 16 - 1}};
  for (const auto& w : written) {
    Reply physical = Send(*device, PhysicalFormat(w.format), {}, 2052);
    ASSERT_TRUE(physical.Good()) << int(w.format);
    EXPECT_EQ(physical.data[4], w.bookType) << int(w.format);
    EXPECT_EQ(Be(physical.data, 12, 4), w.writtenEnd) << int(w.format);
  }
  ASSERT_TRUE(Send(*device, Close(1, 1)).Good());
  ASSERT_TRUE(Send(*device, Close(2, 0)).Good());
  EXPECT_EQ(Be(Send(*device, kReadCapacity, {}, 8).data, 0, 4), 15u);
  for (const auto& w : written) {
    Reply physical = Send(*device, PhysicalFormat(w.format), {}, 2052);
    EXPECT_EQ(physical.data[4], w.bookType) << int(w.format);
    EXPECT_EQ(Be(physical.data, 12, 4), w.borderEnd) << int(w.format);
  }
  Reply toc = Send(*device, kToc, {}, 100);
  ASSERT_TRUE(toc.Good());
  ASSERT_EQ(Be(toc.data, 0, 2), 2u + 2 * 8);
  EXPECT_EQ(toc.data[4 + 8 + 2], 0xAA);
  EXPECT_EQ(Be(toc.data, 4 + 8 + 4, 4), 16u);
  // The next session starts after the reservation and the first border zone.
  const uint32_t second = Be(Send(*device, TrackInfo(0xFF), {}, 48).data, 8, 4);
  EXPECT_EQ(second, 160u + 28672);
  ASSERT_TRUE(Send(*device, Write10(second, 32), Pattern(32, 4)).Good());
  ASSERT_TRUE(Send(*device, Close(1, 2)).Good());
  ASSERT_TRUE(Send(*device, Close(2, 0)).Good());
  EXPECT_EQ(Be(Send(*device, PhysicalFormat(0x00), {}, 2052).data, 12, 4), 0x0307FCu);  // two borders
  ASSERT_TRUE(Send(*device, Close(5, 0)).Good());
  ASSERT_EQ(Send(*device, kDiscInfo, {}, 34).data[2] & 3, 2);
  EXPECT_EQ(Be(Send(*device, PhysicalFormat(0x00), {}, 2052).data, 12, 4), 0x030000u + second + 32 - 1);
}

// The write speed descriptors of a 12 cm DVD-R end with its data zone (the legacy
// lead-out - 1), past the 2 297 888 writable blocks; other media end at their last
// block. An 8 cm DVD-R has 713 952 writable blocks, the legacy lead-out 608 later at
// 714 560: a published drive reply ends its descriptors at 713 951 and gives that
// lead-out in 10h.
TEST(RealDriveRules, SpeedDescriptorsEndWithTheDataZone) {
  const struct {
    const char* medium;
    uint32_t end, free, leadOut;
  } cases[] = {{"dvd-r", 2298496 - 1, 2297888, 2298496},
               {"dvd+r", 2295104 - 1, 2295104, 2295104},
               {"dvd-r-8cm", 713952 - 1, 713952, 714560}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.medium);
    auto device = Open(MakeDrive("dvdrw", c.medium));
    ClearAttention(*device);
    Reply speeds = Send(*device, {0xAC, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0x03, 0}, {}, 255);
    ASSERT_TRUE(speeds.Good());
    EXPECT_EQ(Be(speeds.data, 8 + 4, 4), c.end);
    EXPECT_EQ(Be(Send(*device, TrackInfo(1), {}, 48).data, 16, 4), c.free);
    EXPECT_EQ(Be(Send(*device, PhysicalFormat(0x10 * (c.leadOut != c.free)), {}, 2052).data, 12, 4),
              0x030000u + c.leadOut - 1);
  }
}

// A writer's profile list (feature 0000h) ends with profile 0002h, removable disk,
// after CD-ROM and never current, as a published BD writer's list does; a DVD-ROM
// reader's does not (chosen).
TEST(RealDriveRules, ProfileListEndsWithRemovableDisk) {
  for (const char* preset : {"cdrw", "dvdrw", "bd", "hddvd", "dvdrom"}) {
    SCOPED_TRACE(preset);
    auto device = Open(MakeDrive(preset, "cd-r"));
    ClearAttention(*device);
    Reply list = Send(*device, {0x46, 2, 0, 0, 0, 0, 0, 0, 255, 0}, {}, 255);
    ASSERT_TRUE(list.Good());
    std::vector<uint32_t> profiles;
    std::vector<bool> current;
    for (size_t at = 12; at + 4 <= 12 + size_t(list.data[11]); at += 4) {
      profiles.push_back(Be(list.data, at, 2));
      current.push_back(list.data[at + 2] & 1);
    }
    ASSERT_GE(profiles.size(), 2u);
    const bool writer = std::string(preset) != "dvdrom";
    EXPECT_EQ(profiles.back() == 0x0002, writer);
    EXPECT_EQ(profiles[profiles.size() - (writer ? 2 : 1)], 0x0008u);
    EXPECT_FALSE(writer && current.back());
  }
}

// Write speed descriptors flag the speeds written at constant angular velocity (WRC
// 01b in byte 0), as a published BD-R reply does for 6x and up and not for 4x; the
// other media's thresholds are the recorder's own (chosen). A DVD+R DL, written in
// zones of constant speed, flags none (a published 6x drive's reply).
TEST(RealDriveRules, SpeedDescriptorsFlagConstantAngularVelocity) {
  const struct {
    const char* preset;
    const char* medium;
    std::vector<uint8_t> flags;
  } cases[] = {{"bd", "bd-r", {0x08, 0x08, 0x08, 0x08, 0x00, 0x00}},
               {"dvdrw", "dvd+r", {0x08, 0x08, 0x08, 0x00, 0x00, 0x00}},
               {"dvdrw", "dvd+rw", {0x00, 0x00}},
               {"dvdrw", "dvd+r-dl", {0x00, 0x00, 0x00, 0x00}},
               {"cdrw", "cd-r", {0x08, 0x08, 0x08, 0x08, 0x08, 0x00, 0x00, 0x00}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.medium);
    auto device = Open(MakeDrive(c.preset, c.medium));
    ClearAttention(*device);
    Reply speeds = Send(*device, {0xAC, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0x03, 0}, {}, 8 + 16 * 16);
    ASSERT_TRUE(speeds.Good());
    std::vector<uint8_t> flags;
    for (size_t at = 8; at + 16 <= speeds.data.size(); at += 16) flags.push_back(speeds.data[at]);
    EXPECT_EQ(flags, c.flags);
  }
}

// A DVD+R DL's nominal write performance (GET PERFORMANCE type 00h, write bit) comes
// in zones of constant speed, not one ramp: from the inner edge of layer 0 up through
// the disc's speeds to the current write speed, and down again towards layer 1's inner
// edge at the disc's end. At 4x the zones equal a published 4x drive's reply (2.4x up
// to 219 903 and from 3 953 920); the further zones at 8x, 720 896 blocks each, are
// chosen after a published 6x drive's 4x zone.
TEST(RealDriveRules, DvdPlusRDlWritesInZones) {
  auto device = Open(MakeDrive("dvdrw", "dvd+r-dl"));
  ClearAttention(*device);
  auto zones = [&] {
    Reply r = Send(*device, {0xAC, 0x04, 0, 0, 0, 0, 0, 0, 0, 16, 0x00, 0}, {}, 8 + 16 * 16);
    EXPECT_TRUE(r.Good());
    EXPECT_EQ(r.data[4], 2);  // write performance
    std::vector<std::vector<uint32_t>> out;
    for (size_t at = 8; at + 16 <= r.data.size(); at += 16) {
      EXPECT_EQ(Be(r.data, at + 4, 4), Be(r.data, at + 12, 4));  // constant within a zone
      out.push_back({Be(r.data, at, 4), Be(r.data, at + 8, 4), Be(r.data, at + 12, 4)});
    }
    return out;
  };
  const std::vector<std::vector<uint32_t>> fastest = {
      {0, 219903, 3324},        {219904, 940799, 5540},   {940800, 1661695, 8310}, {1661696, 2512127, 11080},
      {2512128, 3233023, 8310}, {3233024, 3953919, 5540}, {3953920, 4173823, 3324}};
  EXPECT_EQ(zones(), fastest);
  ASSERT_TRUE(Send(*device, {0xBB, 0, 0xFF, 0xFF, 0x15, 0xA4, 0, 0, 0, 0, 0, 0}).Good());  // 5540 kB/s
  const std::vector<std::vector<uint32_t>> at4x = {
      {0, 219903, 3324}, {219904, 3953919, 5540}, {3953920, 4173823, 3324}};
  EXPECT_EQ(zones(), at4x);
}

// A DVD+R's TOC gives ADR 1 and control 7 (data, recorded incrementally, copy
// permitted) for its tracks, lead-out and last session, as published replies of DVD+R
// discs in several drives do; a DVD-R keeps control 4, and so does a DVD+RW, as most
// published replies give its track (drives differ on its lead-out). Once a DVD+R
// of two sessions is finalised its speed descriptors end at the lead-out's start, as a
// published reply of a drive gives (while appendable, at the last user block).
TEST(RealDriveRules, ClosedTwoSessionDvdPlusR) {
  const std::vector<uint8_t> kSessionInfo = {0x43, 0, 1, 0, 0, 0, 0, 0, 12, 0};
  const std::vector<uint8_t> kSpeeds = {0xAC, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x03, 0};
  auto device = Open(MakeDrive("dvdrw", "dvd+r"));
  ClearAttention(*device);
  ASSERT_TRUE(Send(*device, Write10(0, 16), Pattern(16, 1)).Good());
  ASSERT_TRUE(Send(*device, Close(2, 0)).Good());
  const uint32_t second = Be(Send(*device, TrackInfo(0xFF), {}, 48).data, 12, 4);
  ASSERT_TRUE(Send(*device, Write10(second, 16), Pattern(16, 2)).Good());
  EXPECT_EQ(Be(Send(*device, kSpeeds, {}, 24).data, 8 + 4, 4), 2295104u - 1);
  ASSERT_TRUE(Send(*device, Close(6, 0)).Good());
  EXPECT_EQ(Send(*device, kDiscInfo, {}, 34).data[2] & 3, 2);
  Reply toc = Send(*device, kToc, {}, 100);
  ASSERT_TRUE(toc.Good());
  ASSERT_EQ(toc.data.size(), 4 + 3 * 8u);
  for (size_t at = 4; at < toc.data.size(); at += 8) EXPECT_EQ(toc.data[at + 1], 0x17) << at;
  const uint32_t leadOut = Be(toc.data, 4 + 16 + 4, 4);
  EXPECT_EQ(leadOut, Be(Send(*device, kReadCapacity, {}, 8).data, 0, 4) + 1);
  EXPECT_EQ(Send(*device, kSessionInfo, {}, 12).data[5], 0x17);
  EXPECT_EQ(Be(Send(*device, kSpeeds, {}, 24).data, 8 + 4, 4), leadOut);

  auto minus = Open(MakeDrive("dvdrw", "dvd-r"));
  ClearAttention(*minus);
  ASSERT_TRUE(Send(*minus, Write10(0, 16), Pattern(16, 1)).Good());
  ASSERT_TRUE(Send(*minus, Close(2, 0)).Good());
  EXPECT_EQ(Send(*minus, kToc, {}, 100).data[5], 0x14);

  auto plusRw = Open(MakeDrive("dvdrw", "dvd+rw"));
  ClearAttention(*plusRw);
  ASSERT_TRUE(
      Send(*plusRw, {0x04, 0x11, 0, 0, 0, 0}, {0, 0x02, 0, 8, 0xFF, 0xFF, 0xFF, 0xFF, 0x26 << 2, 0, 0, 0}).Good());
  ASSERT_TRUE(Send(*plusRw, Write10(0, 16), Pattern(16, 1)).Good());
  Reply plusRwToc = Send(*plusRw, kToc, {}, 100);
  ASSERT_TRUE(plusRwToc.Good());
  EXPECT_EQ(plusRwToc.data[5], 0x14);
}

// A DVD-RW lists a full format (00h, the block length as its parameter) before the
// full and quick formats of 10h and 15h (parameter 16), all of its whole user area, as
// published replies of sequential DVD-RW discs give; a full format of type 00h leaves
// it in restricted overwrite.
TEST(RealDriveRules, DvdRwFormatList) {
  auto device = Open(MakeDrive("dvdrw", "dvd-rw"));
  ClearAttention(*device);
  Reply caps = Send(*device, {0x23, 0, 0, 0, 0, 0, 0, 0, 252, 0}, {}, 252);
  ASSERT_TRUE(caps.Good());
  ASSERT_EQ(caps.data[3], 4 * 8);
  const struct {
    uint8_t type;
    uint32_t parameter;
  } listed[] = {{0x00, 2048}, {0x10, 16}, {0x15, 16}};
  for (size_t i = 0; i < 3; ++i) {
    const size_t at = 12 + 8 * i;
    EXPECT_EQ(Be(caps.data, at, 4), 2297888u) << i;
    EXPECT_EQ(caps.data[at + 4] >> 2, listed[i].type) << i;
    EXPECT_EQ(Be(caps.data, at + 5, 3), listed[i].parameter) << i;
  }
  ASSERT_TRUE(Send(*device, {0x04, 0x11, 0, 0, 0, 0}, {0, 0, 0, 8, 0x00, 0x23, 0x10, 0x20, 0x00, 0, 0x08, 0}).Good());
  EXPECT_EQ(Be(Send(*device, {0x46, 2, 0, 0, 0, 0, 0, 0, 8, 0}, {}, 8).data, 6, 2), 0x13u);
}

// A blank DVD+R names its media identity in 00h as in 11h; a blank DVD+RW reports its
// invisible track with no valid next writable address.
TEST(RealDriveRules, BlankPlusMedia) {
  auto plusR = Open(MakeDrive("dvdrw", "dvd+r"));
  ClearAttention(*plusR);
  Reply physical = Send(*plusR, PhysicalFormat(0x00), {}, 2052);
  ASSERT_TRUE(physical.Good());
  EXPECT_EQ(std::string(physical.data.begin() + 23, physical.data.begin() + 34), "QELPLUSRR01");

  auto plusRw = Open(MakeDrive("dvdrw", "dvd+rw"));
  ClearAttention(*plusRw);
  for (uint8_t track : {1, 0xFF}) {
    Reply info = Send(*plusRw, TrackInfo(track), {}, 48);
    ASSERT_TRUE(info.Good()) << int(track);
    EXPECT_EQ(info.data[7] & 1, 0) << int(track);
    EXPECT_EQ(Be(info.data, 16, 4), 2295104u) << int(track);
  }
}

// DVD-RAM as a published drive reply answers it: disc status "others", book type 00h
// and the lead-out at 2 314 080; full format with the default supplementary spare area
// (58 368 blocks) or none, and two spare area expansions of 9 728 blocks each; the
// primary spare area of 12 800 blocks and the supplementary one (0Ah, none used:
// chosen); its write protection status (C0h): neither software, persistent, medium nor
// cartridge protection on a bare disc. A full format without spares leaves 2 295 072.
TEST(RealDriveRules, DvdRam) {
  auto device = Open(MakeDrive("dvdrw", "dvd-ram"));
  ClearAttention(*device);
  EXPECT_EQ(Send(*device, kDiscInfo, {}, 34).data[2] & 3, 3);
  Reply physical = Send(*device, PhysicalFormat(0x00), {}, 2052);
  EXPECT_EQ(physical.data[4], 0x00);
  EXPECT_EQ(Be(physical.data, 12, 4), 0x030000u + 2314080 - 1);
  // The speed descriptors end at the last user block.
  EXPECT_EQ(Be(Send(*device, {0xAC, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0x03, 0}, {}, 255).data, 8 + 4, 4), 2236704u - 1);
  Reply caps = Send(*device, {0x23, 0, 0, 0, 0, 0, 0, 0, 252, 0}, {}, 252);
  ASSERT_TRUE(caps.Good());
  ASSERT_EQ(caps.data[3], 5 * 8);
  EXPECT_EQ(Be(caps.data, 4, 4), 2236704u);
  EXPECT_EQ(caps.data[8], 2);  // formatted
  const std::vector<std::pair<uint32_t, uint8_t>> offered = {
      {2236704, 0x00}, {2295072, 0x00}, {2226976, 0x01}, {2217248, 0x01}};
  for (size_t i = 0; i < offered.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Be(caps.data, 12 + 8 * i, 4), offered[i].first);
    EXPECT_EQ(caps.data[12 + 8 * i + 4] >> 2, offered[i].second);
    EXPECT_EQ(Be(caps.data, 12 + 8 * i + 5, 3), 2048u);
  }
  const std::vector<uint8_t> spares = {0xAD, 0, 0, 0, 0, 0, 0, 0x0A, 0, 16, 0, 0};
  Reply spare = Send(*device, spares, {}, 16);
  ASSERT_TRUE(spare.Good());
  EXPECT_EQ(Be(spare.data, 4, 4), 12800u);
  EXPECT_EQ(Be(spare.data, 8, 4), 58368u);
  EXPECT_EQ(Be(spare.data, 12, 4), 58368u);
  Reply protection = Send(*device, PhysicalFormat(0xC0), {}, 8);
  ASSERT_TRUE(protection.Good());
  EXPECT_EQ(Be(protection.data, 0, 2), 6u);
  EXPECT_EQ(protection.data[4] & 0x0F, 0);

  ASSERT_TRUE(
      Send(*device, {0x04, 0x11, 0, 0, 0, 0}, {0, 0x02, 0, 8, 0x00, 0x23, 0x05, 0x20, 0x00, 0, 0x08, 0}).Good());
  EXPECT_EQ(Be(Send(*device, kReadCapacity, {}, 8).data, 0, 4), 2295072u - 1);
  EXPECT_EQ(Be(Send(*device, spares, {}, 16).data, 12, 4), 0u);
  EXPECT_EQ(Be(Send(*device, PhysicalFormat(0x00), {}, 2052).data, 12, 4), 0x030000u + 2314080 - 1);

  auto plusR = Open(MakeDrive("dvdrw", "dvd+r"));
  ClearAttention(*plusR);
  EXPECT_EQ(Send(*plusR, PhysicalFormat(0xC0), {}, 8).Code(), 0x052400u);
  EXPECT_EQ(Send(*plusR, spares, {}, 16).Code(), 0x052400u);
}

// The ATIP reply carries the disc's special information bits as recorded (MMC: the
// ATIP descriptor returns them as the disc holds them). A CD-RW as published replies of
// Mitsubishi high-speed and ultra-speed discs give it (lead-in 97:34): byte 4 writing
// power 2 and 1, byte 6 the disc type, the sub type in bits 3-5 and A1, A2 and A3 all
// valid, and the A1-A3 bytes themselves; an ultra-speed+ disc repeats the ultra-speed
// one's (chosen). Reference speed (byte 4 bits 0-2), a code: 2 (4x in MMC-3's codes) on
// a high-speed disc (chosen), 0 on an ultra-speed one (a published reply of a Memorex
// ultra-speed disc decodes to reference speed 0; codes 1-4 would decode to a speed).
// The field is a CD-RW's only (Microsoft's ATIP block names it so): a CD-R gives 0
// there, with writing power 5 (chosen).
TEST(RealDriveRules, CdRwAtipSpeedDataFlags) {
  const std::vector<uint8_t> kHighSpeed = {0x24, 0x2C, 0xDC, 0, 0x14, 0xA4, 0x4A, 0, 0x04, 0xC4, 0x80};
  const std::vector<uint8_t> kUltraSpeed = {0x66, 0x4A, 0x99, 0, 0x38, 0x80, 0x00, 0, 0x04, 0xC4, 0xA0};
  const struct {
    const char* medium;
    uint8_t byte4, byte6;
    std::vector<uint8_t> a1ToA3;
  } cases[] = {{"cd-r", 0xD0, 0x80, std::vector<uint8_t>(11, 0)},
               {"cd-r-74", 0xD0, 0x80, std::vector<uint8_t>(11, 0)},
               {"cd-rw", 0xA2, 0x80 | 0x40 | 1 << 3 | 0x07, kHighSpeed},
               {"cd-rw-74", 0xA2, 0x80 | 0x40 | 1 << 3 | 0x07, kHighSpeed},
               {"cd-rw-us", 0x90, 0x80 | 0x40 | 2 << 3 | 0x07, kUltraSpeed},
               {"cd-rw-us-74", 0x90, 0x80 | 0x40 | 2 << 3 | 0x07, kUltraSpeed},
               {"cd-rw-us+", 0x90, 0x80 | 0x40 | 3 << 3 | 0x07, kUltraSpeed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.medium);
    auto device = Open(MakeDrive("cdrw", c.medium));
    ClearAttention(*device);
    Reply atip = Send(*device, {0x43, 0, 4, 0, 0, 0, 0, 0, 28, 0}, {}, 28);
    ASSERT_TRUE(atip.Good());
    EXPECT_EQ(atip.data[4], c.byte4);
    EXPECT_EQ(atip.data[6], c.byte6);
    EXPECT_EQ(std::vector<uint8_t>(atip.data.begin() + 16, atip.data.begin() + 27), c.a1ToA3);
  }
}

// Page 2Ah (MMC-3 layout): the UPC bit beside ISRC, copy management revision 0001h on a
// drive that reads DVD (CD-only drives leave it 0), and no preset writes a disc faster
// than it reads (bytes 18-19 against 8-9).
TEST(RealDriveRules, CapabilitiesPage) {
  const struct {
    const char* preset;
    uint16_t copyManagement;
    std::vector<const char*> media;
  } cases[] = {{"cdrw", 0, {"cd-r", "cd-rw-us+"}},
               {"dvdrw", 1, {"cd-r", "dvd+r", "dvd-r", "dvd-ram"}},
               {"bd", 1, {"cd-r", "dvd+r", "bd-r", "bd-re"}},
               {"dvdrom", 1, {"cd-r"}}};
  for (const auto& c : cases) {
    for (const char* medium : c.media) {
      SCOPED_TRACE(std::string(c.preset) + " " + medium);
      auto device = Open(MakeDrive(c.preset, medium));
      ClearAttention(*device);
      Reply page = Send(*device, {0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 255, 0}, {}, 255);
      ASSERT_TRUE(page.Good());
      const size_t p = 8;
      EXPECT_EQ(page.data[p + 5] & 0x60, 0x60);  // UPC and ISRC
      EXPECT_EQ(Be(page.data, p + 22, 2), c.copyManagement);
      EXPECT_LE(Be(page.data, p + 18, 2), Be(page.data, p + 8, 2));
    }
  }
}

// MMC pseudo-overwrite: a BD-R whose drive lists the feature (0038h) as current takes
// a WRITE over recorded blocks and reads the new data back there; the next writable
// address stays. The resources answer READ DISC INFORMATION's data type 010b, laid out
// as MMC-6 gives it (the type in byte 2 bits 5-7, length 14, three counts). Each cluster
// written over takes a fresh replacement, each cluster first replaced a map entry (one
// replaced again moves its entry: the map holds one per cluster), each such WRITE an
// update (chosen: the starting 4 096 map entries and updates, and an update per WRITE);
// the spare area information (MMC's BD form of 0Ah) counts the same replacements.
// Without spare areas the overwrite stays refused and there is no spare area to tell of.
TEST(RealDriveRules, PseudoOverwriteOfRecordedBlocks) {
  auto device = Open(MakeDrive("bd", "bd-r"));
  ClearAttention(*device);
  ASSERT_TRUE(Send(*device, Write10(0, 64), Pattern(64, 1)).Good());
  EXPECT_EQ(Send(*device, Write10(0, 32), Pattern(32, 2)).Code(), 0x052102u);  // no spare areas
  EXPECT_EQ(Send(*device, {0xAD, 1, 0, 0, 0, 0, 0, 0x0A, 0, 16, 0, 0}, {}, 16).Code(), 0x052400u);

  const std::string folder = MakeDrive("bd", "bd-r");
  auto pow = Open(folder);
  ClearAttention(*pow);
  ASSERT_TRUE(Send(*pow, {0x04, 0x11, 0, 0, 0, 0}, {0, 0, 0, 8, 0, 0, 0, 0, 0x00, 0, 0, 0}).Good());
  const std::vector<uint8_t> resources = {0x51, 2, 0, 0, 0, 0, 0, 0, 16, 0};
  Reply fresh = Send(*pow, resources, {}, 16);
  ASSERT_TRUE(fresh.Good());
  EXPECT_EQ(Be(fresh.data, 0, 2), 14u);
  EXPECT_EQ(fresh.data[2], 0x02 << 5);
  const uint32_t replacements = Be(fresh.data, 4, 4), entries = Be(fresh.data, 8, 4), updates = Be(fresh.data, 12, 4);
  std::vector<uint8_t> expected = Pattern(96, 1);
  ASSERT_TRUE(Send(*pow, Write10(0, 96), expected).Good());
  // 40 blocks from 24 touch the clusters 0 and 1.
  std::vector<uint8_t> patch = Pattern(40, 9);
  ASSERT_TRUE(Send(*pow, Write10(24, 40), patch).Good());
  std::copy(patch.begin(), patch.end(), expected.begin() + 24 * kSectorBytes);
  // Cluster 1 again: a third replacement, no new map entry.
  std::vector<uint8_t> again = Pattern(8, 5);
  ASSERT_TRUE(Send(*pow, Write10(40, 8), again).Good());
  std::copy(again.begin(), again.end(), expected.begin() + 40 * kSectorBytes);
  Reply read = Send(*pow, Read10(0, 96), {}, 96 * kSectorBytes);
  ASSERT_TRUE(read.Good());
  EXPECT_TRUE(read.data == expected);
  EXPECT_EQ(Be(Send(*pow, TrackInfo(0xFF), {}, 48).data, 12, 4), 96u);
  // Past the recorded blocks the next writable address still rules.
  EXPECT_EQ(Send(*pow, Write10(80, 32), Pattern(32, 3)).Code(), 0x052102u);
  EXPECT_EQ(Send(*pow, Write10(200, 32), Pattern(32, 3)).Code(), 0x052102u);
  // BD spare area information (0Ah): free and allocated spare clusters.
  Reply spare = Send(*pow, {0xAD, 1, 0, 0, 0, 0, 0, 0x0A, 0, 16, 0, 0}, {}, 16);
  ASSERT_TRUE(spare.Good());
  EXPECT_EQ(Be(spare.data, 0, 2), 14u);
  EXPECT_EQ(Be(spare.data, 8, 4), replacements - 3);
  EXPECT_EQ(Be(spare.data, 12, 4), replacements);
  pow.reset();
  pow = Open(folder);  // the counts are kept with the disc
  Reply left = Send(*pow, resources, {}, 16);
  ASSERT_TRUE(left.Good());
  EXPECT_EQ(Be(left.data, 4, 4), replacements - 3);
  EXPECT_EQ(Be(left.data, 8, 4), entries - 2);
  EXPECT_EQ(Be(left.data, 12, 4), updates - 2);
  ASSERT_TRUE(Send(*pow, Write10(0, 8), Pattern(8, 6)).Good());  // cluster 0, mapped before reopening
  EXPECT_EQ(Be(Send(*pow, resources, {}, 16).data, 8, 4), entries - 2);
}

}  // namespace
}  // namespace fenwix::platform::vrec::test
