/*
 * Checks the log text of four-character codes and the look-up of RIFF metadata names by code.
 */
#include <gtest/gtest.h>

#include "media/fourcc/FourCC.h"
#include "media/fourcc/RiffMetadata.h"

namespace {

TEST(FourCC, TextQuotesRunsOfPrintableBytes) {
  // An unprintable byte ends a quoted run, as the zero between AB and C does. The bytes FF and 80
  // would be negative as signed chars; they must not spill into their neighbours in the code.
  const std::pair<uint32_t, const char*> rows[] = {
      {MakeFourCC('R', 'I', 'F', 'F'), "\"RIFF\" (0x46464952)"},
      {1, "#$01#$00#$00#$00 (0x00000001)"},
      {MakeFourCC('d', 'x', '5', '0'), "\"dx50\" (0x30357864)"},
      {MakeFourCC('A', 'B', '\0', 'C'), "\"AB\"#$00\"C\" (0x43004241)"},
      {MakeFourCC('\xFF', 'a', '\x80', ' '), "#$FF\"a\"#$80\" \" (0x208061FF)"},
  };
  for (const auto& [code, text] : rows) EXPECT_EQ(FourCCToText(code), QString::fromUtf8(text));
}

TEST(FourCC, RiffInfoCodesNameTheirMetadata) {
  // Two codes may share a name, as ICMT and CMNT do.
  const std::pair<uint32_t, const char*> rows[] = {
      {MakeFourCC('I', 'C', 'M', 'T'), "comment"}, {MakeFourCC('C', 'M', 'N', 'T'), "comment"},
      {MakeFourCC('I', 'N', 'A', 'M'), "title"},   {MakeFourCC('s', 't', 'r', 'n'), "name"},
      {MakeFourCC('A', 'G', 'E', 'S'), "rated"},   {MakeFourCC('Y', 'E', 'A', 'R'), "year"},
  };
  for (const auto& [code, name] : rows) {
    const Triff_metadata_entry* e = FindRiffMetadataEntry(code);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_STREQ(e->id, name);
  }
  // A code without an entry gives null, not a default name.
  EXPECT_EQ(FindRiffMetadataEntry(MakeFourCC('I', 'D', 'I', 'T')), nullptr);
}

}  // namespace
