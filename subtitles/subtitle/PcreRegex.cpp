/*
 * Compiles a pattern once on construction and then searches byte buffers with it, reporting the
 * whole match and the first group as byte offsets.
 */
#include "subtitles/subtitle/PcreRegex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>

TPcreRegex::TPcreRegex(const char* pattern) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  FCode =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF, &error, &offset, nullptr);
  if (!FCode) throw std::logic_error("bad regular expression");
}

TPcreRegex::~TPcreRegex() { pcre2_code_free(FCode); }

bool TPcreRegex::Find(const QByteArray& subject, qsizetype start, TMatch& match) const {
  // A start equal to the size is allowed, so a pattern that matches nothing can still match at the
  // very end.
  if (start < 0 || start > subject.size()) return false;
  const std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
      pcre2_match_data_create_from_pattern(FCode, nullptr), &pcre2_match_data_free);
  if (!data) return false;
  // Invalid UTF-8 from a broken file simply does not match.
  const int rc =
      pcre2_match(FCode, reinterpret_cast<PCRE2_SPTR>(subject.constData()), static_cast<PCRE2_SIZE>(subject.size()),
                  static_cast<PCRE2_SIZE>(start), 0, data.get(), nullptr);
  if (rc < 1) return false;
  const PCRE2_SIZE* v = pcre2_get_ovector_pointer(data.get());
  match.begin = static_cast<qsizetype>(v[0]);
  match.end = static_cast<qsizetype>(v[1]);
  match.group_begin = match.group_end = -1;
  // rc is one more than the highest group that matched. A pattern such as (a)|(b) matching b gives
  // rc 3 with group 1 unset, hence the second test.
  if (rc >= 2 && v[2] != PCRE2_UNSET) {
    match.group_begin = static_cast<qsizetype>(v[2]);
    match.group_end = static_cast<qsizetype>(v[3]);
  }
  return true;
}
