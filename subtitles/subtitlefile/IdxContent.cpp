/*
 * Reads VobSub index keys from a block of text in one pass. decode walks the characters and, at
 * the first letter of a line that could begin a key, calls ReadKey and then drops the rest of that
 * line, whether or not a key matched. ReadKey stores the values through small readers that take a
 * position and move it past what they read. Fvalid is shared by all keys, so a later key
 * overwrites the verdict of an earlier one.
 */
#include "subtitles/subtitlefile/IdxContent.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "media/eval/PrefixedNumber.h"

namespace {

bool IsAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// pos must not lie beyond the end, since the subtraction is unsigned. key must be given in lower
// case: just the text is folded.
bool KeyAt(std::string_view text, size_t pos, std::string_view key) {
  if (text.size() - pos < key.size()) return false;
  for (size_t k = 0; k < key.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(text[pos + k])) != key[k]) return false;
  return true;
}

// Moves past blanks, "," and ":".
void SkipSeparators(std::string_view text, size_t& pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == ',' || text[pos] == ':' || text[pos] == '\t')) ++pos;
}

// A number at pos (after separators); pos moves past it. False when none reads.
bool ReadNumber(std::string_view text, size_t& pos, double& value) {
  SkipSeparators(text, pos);
  if (pos >= text.size() || text[pos] == '\r' || text[pos] == '\n') return false;
  // The slice ends at a comma, blank, line break or "x", so "720x480" reads 720 and leaves pos on
  // the "x" for the size key.
  size_t end = pos;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n' && text[end] != ',' && text[end] != 'x' &&
         text[end] != 'X' && text[end] != ' ')
    ++end;
  const TPrefixedNumber n = StrToFloatWithPrefix(text.substr(pos, end - pos));
  if (n.next == 0 || !std::isfinite(n.value)) return false;
  value = n.value;
  pos += static_cast<size_t>(n.next);
  return true;
}

// Clamped before the cast, because converting an out-of-range double to int is undefined: 1e12
// gives 2147483647.
int Truncated(double v) { return static_cast<int>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0)); }

// "on" or "off" not followed by a letter or digit.
bool IdxReadOnOff(std::string_view text, size_t pos, bool& value) {
  SkipSeparators(text, pos);
  const auto word = [&](std::string_view w) {
    return KeyAt(text, pos, w) && (pos + w.size() >= text.size() || !IsAlnum(text[pos + w.size()]));
  };
  if (word("off")) {
    value = false;
    return true;
  }
  if (word("on")) {
    value = true;
    return true;
  }
  return false;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// colour is written after all six digits were read, so a failed entry keeps its old value, though
// pos has already moved past the separators. "1f" gives 1 * 16 + 15 = 31.
bool IdxReadColour(std::string_view text, size_t& pos, uint8_t alpha, TRGBA& colour) {
  SkipSeparators(text, pos);
  if (text.size() - pos + 1 <= 5 || pos + 6 > text.size()) return false;
  uint8_t c[3];
  for (int k = 0; k < 3; ++k) {
    const int hi = Hex(text[pos + std::size_t{2} * k]), lo = Hex(text[pos + std::size_t{2} * k + 1]);
    if (hi < 0 || lo < 0) return false;
    c[k] = static_cast<uint8_t>(hi * 16 + lo);
  }
  pos += 6;
  colour = TRGBA{c[0], c[1], c[2], alpha};
  return true;
}

}  // namespace

void TIdx_Content::ReadKey(std::string_view text, size_t pos) {
  // One more than the characters left in the whole text, not in this line. "size:" needs room 12,
  // thus 11 characters from its "s" onward. A key with too little room matches no branch and
  // leaves Fvalid as it was.
  const size_t room = text.size() - pos + 1;
  double v = 0;
  if (KeyAt(text, pos, "alpha:") && room > 10) {
    size_t p = pos + 6;
    if (ReadNumber(text, p, v)) Falpha = static_cast<float>(v);
    Fvalid = true;
  } else if (KeyAt(text, pos, "align:") && room > 10) {
  } else if (KeyAt(text, pos, "custom colors:") && room > 70) {
  } else if (KeyAt(text, pos, "fadein/out:") && room >= 17) {
    Fvalid = true;
    size_t p = pos + 11;
    if (ReadNumber(text, p, v)) Ffade_in = Truncated(v);
    SkipSeparators(text, p);
    // Without a letter or digit here, such as at the line's end, the fade out keeps its earlier
    // value.
    if (p < text.size() && IsAlnum(text[p]) && ReadNumber(text, p, v)) Ffade_out = Truncated(v);
  } else if (KeyAt(text, pos, "forced subs:") && room >= 16) {
    Fvalid = IdxReadOnOff(text, pos + 12, Fforced_subs);
  } else if (KeyAt(text, pos, "org:") && room >= 7) {
    Fvalid = true;
    size_t p = pos + 4;
    if (ReadNumber(text, p, v)) Forg_x = Truncated(v);
    if (ReadNumber(text, p, v)) Forg_y = Truncated(v);
  } else if (KeyAt(text, pos, "palette:") && room >= 71) {
    // The entries take the default alpha held at this moment, so SetDefault_Alpha has to come
    // before decode. A palette that breaks off keeps the colours read so far but is not valid.
    size_t p = pos + 8;
    int read = 0;
    while (read < 16 && IdxReadColour(text, p, FDefault_Alpha, FPalette[static_cast<size_t>(read)])) ++read;
    Fvalid = read == 16;
  } else if (KeyAt(text, pos, "size:") && room >= 12) {
    size_t p = pos + 5;
    // In "size: 720x480" the width stops at the "x", which is stepped over before 480 is read. A
    // blank before the "x" leaves the height 0 and the key invalid.
    Fwidth = ReadNumber(text, p, v) ? Truncated(v) : 0;
    Fheight = 0;
    if (p < text.size() && (text[p] == 'x' || text[p] == 'X')) {
      ++p;
      if (ReadNumber(text, p, v)) Fheight = Truncated(v);
    }
    Fvalid = Fwidth >= 1 && Fheight >= 1;
  } else if (KeyAt(text, pos, "scale:") && room >= 16) {
    size_t p = pos + 6;
    Fscale_width = ReadNumber(text, p, v) ? static_cast<float>(v) : 0;
    Fscale_height = ReadNumber(text, p, v) ? static_cast<float>(v) : 0;
    Fvalid = Fscale_width > 0 && Fscale_height > 0;
  } else if (KeyAt(text, pos, "smooth:") && room >= 16) {
    Fvalid = IdxReadOnOff(text, pos + 7, Fsmooth);
  } else if (KeyAt(text, pos, "time offset:") && room >= 13) {
    size_t p = pos + 12;
    if (ReadNumber(text, p, v)) Ftime_offset = static_cast<float>(v);
    Fvalid = true;
  }
}

// Fvalid alone is reset; settings from an earlier call stay until their key is read again.
bool TIdx_Content::decode(const uint8_t* data, int size) {
  Fvalid = false;
  if (!data || size <= 0) return Fvalid;
  const std::string_view text(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
  size_t pos = 0;
  while (pos < text.size()) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[pos])));
    if (c == '\0') return Fvalid;
    // The first of these letters in a line decides: " size:" is found, but in "the size:" the "t"
    // is tried, matches no key and the line is dropped.
    if (c != '#' && std::string_view("acfopst").find(c) == std::string_view::npos) {
      ++pos;
      continue;
    }
    if (c != '#') ReadKey(text, pos);
    // The rest of the line and its line break.
    while (pos < text.size() && text[pos] != '\r' && text[pos] != '\n') ++pos;
    while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
  }
  return Fvalid;
}
