#include <gtest/gtest.h>

#include "foundation/streams/QelIStream.h"
#include "foundation/streams/SkippedZonesStream.h"
#include "foundation/streams/tests/MemoryStream.h"

namespace {

TEST(ZoneStream, ServesZonesFromTheFillValue) {
  TTestMemoryStream source(Pattern(100));
  TSkipped_zones_Stream s(source, {{10, 19}});
  s.SetFillValue(0x1FF);
  std::string out(120, '\0');
  ASSERT_EQ(s.Read(out.data(), 120), 100);
  out.resize(100);
  EXPECT_EQ(out.substr(0, 10), source.Bytes().substr(0, 10));
  EXPECT_EQ(out.substr(10, 10), std::string(10, '\xFF'));
  EXPECT_EQ(out.substr(20), source.Bytes().substr(20));
  EXPECT_EQ(source.GetPosition(), 100);
}

TEST(ZoneStream, MagnetAppliesToZonesAddedLater) {
  TTestMemoryStream source(Pattern(100));
  auto s = std::make_unique<TSkipped_zones_Stream>(source, TRange_Array{{10, 19}, {21, 29}});
  TSkipped_zones_Stream& zones = *s;
  auto intf = TQelIStream::Create(std::move(s));
  auto z = intf->Zones();
  ASSERT_TRUE(z);
  EXPECT_EQ(z->GetZoneCount(), 2);
  z->SetMagnetSize(1);
  EXPECT_EQ(z->GetZoneCount(), 2);
  z->AddZone({50, 59});
  ASSERT_EQ(zones.Zone_Count(), 2);
  TRange got[3];
  EXPECT_EQ(z->GetZones(0, 3, got), 2);
  EXPECT_EQ(got[0].Start_Pos, 10);
  EXPECT_EQ(got[0].End_Pos, 29);
  EXPECT_EQ(got[1].Start_Pos, 50);
  EXPECT_EQ(z->GetZones(1, 5, got), 1);
  EXPECT_EQ(z->GetZones(4, 1, got), -2);
  EXPECT_FALSE(z->GetZone(2, got[0]));
}

TEST(ZoneStream, CallbackAndShortSourceReads) {
  TTestMemoryStream source(Pattern(100));
  source.SetReadLimit(4);
  TSkipped_zones_Stream s(source, {{20, 23}});
  std::vector<std::pair<int64_t, int64_t>> asked;
  s.SetOnGetData([&](TSkipped_zones_Stream& sender, int64_t pos, void* buffer, int64_t size) {
    EXPECT_EQ(&sender, &s);
    asked.emplace_back(pos, size);
    std::memset(buffer, 'z', static_cast<size_t>(size));
  });
  char out[8];
  ASSERT_EQ(s.Read(out, 8), 8);
  EXPECT_EQ(std::string(out, 4), source.Bytes().substr(0, 4));
  EXPECT_EQ(std::string(out + 4, 4), "zzzz");
  EXPECT_EQ(source.GetPosition(), 8);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], std::make_pair(int64_t{4}, int64_t{4}));

  s.Seek(18, TSeekOrigin::soBeginning);
  asked.clear();
  ASSERT_EQ(s.Read(out, 6), 6);
  EXPECT_EQ(asked.front(), std::make_pair(int64_t{20}, int64_t{4}));  // the zone, by its data position
}

TEST(ZoneStream, WritesStopAtTheSourceEndAndSkipZones) {
  TTestMemoryStream source(std::string(30, '.'));
  TSkipped_zones_Stream s(source, {{5, 9}});
  const std::string data(40, 'w');
  EXPECT_EQ(s.Write(data.data(), 40), 30);
  EXPECT_EQ(source.Bytes(), std::string(5, 'w') + std::string(5, '.') + std::string(20, 'w'));
  EXPECT_EQ(s.Write(data.data(), 4), 0);  // at the source's end
}

}  // namespace
