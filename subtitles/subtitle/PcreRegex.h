#pragma once
// A compiled PCRE2 expression over UTF-8 text. Matching allocates its own match data, so
// one compiled expression serves any number of threads.

#include <QByteArray>
#include <memory>

struct pcre2_real_code_8;

class TPcreRegex {
 public:
  explicit TPcreRegex(const char* pattern);
  ~TPcreRegex();
  TPcreRegex(const TPcreRegex&) = delete;
  TPcreRegex& operator=(const TPcreRegex&) = delete;

  struct TMatch {
    qsizetype begin = -1, end = -1;              // the whole match, byte offsets
    qsizetype group_begin = -1, group_end = -1;  // the first group
  };
  // The first match at or after start; false when there is none.
  bool Find(const QByteArray& subject, qsizetype start, TMatch& match) const;

 private:
  pcre2_real_code_8* FCode = nullptr;
};
