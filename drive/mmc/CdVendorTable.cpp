#include "drive/mmc/CdVendorTable.h"

#include <array>

namespace {

constexpr std::array<CDRVendorTable, 69> kVendors = {{
    {97, 28, 30, 97, 46, 50, "Auvistar Industry Co.,Ltd.", "Auvistar"},
    {97, 26, 60, 97, 46, 60, "CMC Magnetics Corporation", "CMC"},
    {97, 23, 10, 0, 0, 0, "Doremi Media Co., Ltd.", "Doremi Media"},
    {97, 26, 0, 97, 45, 0, "FORNET INTERNATIONAL PTE LTD.", "Fornet Intl."},
    {97, 46, 40, 97, 46, 40, "FUJI Photo Film Co., Ltd.", "Fuji Photo"},
    {97, 26, 40, 0, 0, 0, "FUJI Photo Film Co., Ltd.", "Fuji Photo"},
    {97, 28, 10, 97, 49, 10, "GIGASTORAGE CORPORATION", "Gigastorage"},
    {97, 25, 20, 97, 47, 10, "Hitachi Maxell, Ltd.", "Hitachi Maxell"},
    {97, 27, 40, 97, 48, 10, "Kodak Japan Limited", "Kodak Japan"},
    {97, 26, 50, 97, 48, 60, "Lead Data Inc.", "Lead Data"},
    {97, 27, 50, 97, 48, 50, "Mitsui Chemicals, Inc.", "Mitsui Chem."},
    {97, 34, 20, 97, 50, 20, "Mitsubishi Chemical Corporation", "Mitsubishi"},
    {97, 28, 20, 97, 46, 20, "Multi Media Masters & Machinary SA", "MMM & M"},
    {97, 21, 40, 0, 0, 0, "Optical Disc Manufacturing Equipment", "Optical Disc"},
    {97, 27, 30, 97, 48, 30, "Pioneer Video Corporation", "Pioneer"},
    {97, 27, 10, 97, 48, 20, "Plasmon Data systems Ltd.", "Plasmon"},
    {97, 26, 10, 97, 47, 40, "POSTECH Corporation", "Postech"},
    {97, 27, 20, 97, 47, 20, "Princo Corporation", "Princo"},
    {97, 32, 10, 0, 0, 0, "Prodisc Technology Inc.", "Prodisc"},
    {97, 27, 60, 97, 48, 0, "Ricoh Company Limited", "Ricoh"},
    {97, 31, 0, 97, 47, 50, "Ritek Co.", "Ritek"},
    {97, 26, 20, 0, 0, 0, "SKC Co., Ltd.", "Skc"},
    {97, 24, 10, 0, 0, 0, "SONY Corporation", "Sony"},
    {97, 24, 0, 97, 46, 0, "Taiyo Yuden Company Limited", "Tayo Yunden"},
    {97, 32, 0, 97, 49, 0, "TDK Corporation", "TDK"},
    {97, 25, 60, 97, 45, 60, "Xcitek Inc.", "Xcitek"},
    {97, 22, 60, 97, 45, 20, "Acer Media Technology, Inc", "Acer"},
    {97, 25, 50, 0, 0, 0, "AMS Technology Inc.", "AMS"},
    {97, 23, 30, 0, 0, 0, "AUDIO DISTRIBUTORS CO., LTD.", "Audio Dist."},
    {97, 21, 30, 0, 0, 0, "Bestdisc Technology Corporation", "Bestdisc"},
    {97, 30, 10, 97, 50, 30, "CDA Datentraeger Albrechts GmbH", "CDA"},
    {97, 22, 40, 97, 45, 40, "CIS Technology Inc.", "CIS"},
    {97, 24, 20, 97, 46, 30, "Computer Support Italy s.r.l.", "CSI"},
    {97, 23, 60, 0, 0, 0, "Customer Pressing Oosterhout", "CPO"},
    {97, 28, 50, 0, 0, 0, "DELPHI TECHNOLOGY INC.", "DELPHI"},
    {97, 27, 0, 97, 48, 40, "DIGITAL STORAGE TECHNOLOGY CO.,LTD", "DST"},
    {97, 22, 30, 0, 0, 0, "EXIMPO", "Eximpo"},
    {97, 28, 60, 0, 0, 0, "Friendly CD-Tek Co.", "Friendly"},
    {97, 31, 30, 97, 51, 10, "Grand Advance Technology Ltd.", "GAT"},
    {97, 29, 50, 0, 0, 0, "General Magnetics Ld", "GM"},
    {97, 24, 50, 97, 45, 50, "Guann Yinn Co.,Ltd.", "Guann Yinn"},
    {97, 29, 0, 0, 0, 0, "Harmonic Hall Optical Disc Ltd.", "HHOD"},
    {97, 29, 30, 97, 51, 50, "Hile Optical Disc Technology Corp.", "Hile"},
    {97, 46, 10, 97, 22, 50, "Hong Kong Digital Technology Co., Ltd.", "HKDT"},
    {97, 25, 30, 97, 51, 20, "INFODISC Technology Co., Ltd.", "Infodisc"},
    {97, 24, 40, 0, 0, 0, "kdg mediatech AG", "KDG"},
    {97, 28, 40, 97, 49, 20, "King Pro Mediatek Inc.", "King pro"},
    {97, 23, 0, 97, 49, 60, "Matsushita Electric Industrial Co., Ltd.", "Matsushita"},
    {97, 15, 20, 0, 0, 0, "Mitsubishi Chemical Corporation", "Mitsubishi"},
    {97, 25, 0, 0, 0, 0, "MPO", "MPO"},
    {97, 23, 20, 0, 0, 0, "Nacar Media sr", "Nacar"},
    {97, 26, 30, 0, 0, 0, "OPTICAL DISC CORPRATION", "Optical"},
    {97, 28, 0, 97, 49, 30, "Opti.Me.S. S.p.A.", "Opti.Me.S"},
    {97, 23, 50, 0, 0, 0, "OPTROM.INC.", "Optrom"},
    {97, 47, 60, 0, 0, 0, "Prodisc Technology Inc.", "Prodisc"},
    {97, 15, 10, 0, 0, 0, "Ritek Co.", "Ritek"},
    {97, 22, 10, 0, 0, 0, "Seantram Technology Inc.", "Seantram"},
    {97, 21, 50, 0, 0, 0, "Sound Sound Multi-Media Development Ltd.", "Sound Sound"},
    {97, 29, 0, 0, 0, 0, "Taeil Media Co.,Ltd.", "Taeil"},
    {97, 18, 60, 0, 0, 0, "TAROKO INTERNATIONAL CO.,LTD.", "Taroko"},
    {97, 15, 0, 0, 0, 0, "TDK Corporation.", "TDK"},
    {97, 29, 20, 0, 0, 0, "UNIDISC TECHNOLOGY CO.,LTD", "Unidisc"},
    {97, 24, 30, 97, 45, 10, "UNITECH JAPAN INC.", "Unitech"},
    {97, 29, 10, 97, 50, 10, "Vanguard Disc Inc.", "Vanguard"},
    {97, 49, 40, 97, 23, 40, "VICTOR COMPANY OF JAPAN, LIMITED", "JVC"},
    {97, 29, 40, 0, 0, 0, "VIVA MAGNETICS LIMITED", "VIVA"},
    {97, 25, 40, 0, 0, 0, "VIVASTAR AG", "Vivastar"},
    {97, 18, 10, 0, 0, 0, "WEALTH FAIR INVESTMENT LIMITED", "Wealth Fair"},
    {97, 22, 0, 0, 0, 0, "Woongjin Media corp.", "Woongjin"},
}};

constexpr const char* kDyes[10] = {
    "0-Azo/Cyanine (Blue/Green)",
    "1-Cyanine (Blue/Green)",
    "2-Cyanine (Blue/Green)",
    "3-Cyanine (Green)",
    "4-Cyanine (Green)",
    "5-Phthalocyanine (Gold)",
    "6-Phthalocyanine (Gold)",
    "7-Phthalocyanine (Gold)",
    "8-Phthalocyanine/cyanine (Gold/Green/Blue)",
    "9-Phthalocyanine/cyanine (Gold/Green/Blue)",
};

}  // namespace

std::span<const CDRVendorTable> CdrVendors() { return kVendors; }

TCdVendorMatch FindCdVendor(uint8_t m, uint8_t s, uint8_t f, bool rewritable) {
  const uint8_t digit = f % 10;
  const uint8_t tens = uint8_t(f - digit);
  TCdVendorMatch match;
  for (const CDRVendorTable& row : kVendors) {
    const bool key1 = row.m1 == m && row.s1 == s && row.f1 == tens;
    const bool key2 = row.m2 == m && row.s2 == s && row.f2 == tens;
    if (!key1 && !key2) continue;
    match.found = true;
    match.MediaID = std::string(row.ShortID) + "-" + std::to_string(digit);
    match.LongMediaID = row.id;
    // A CD-RW records in a phase-change alloy, whatever the digit says of a dye.
    match.Dye = rewritable ? std::to_string(digit) + "-Phase change" : kDyes[digit];
    return match;
  }
  return match;
}
