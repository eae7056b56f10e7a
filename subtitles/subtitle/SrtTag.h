#pragma once
// Inline tags of subtitle text: the base of every tag, and the fixed HTML-like tags of
// SubRip text (i, b, u, s, br and the switch-off forms !i, !b, !u, !s). A tag is
// recognised at its opening character ("<" or "{"); its closing form has a "/" after it.

#include <memory>

#include "subtitles/subtitle/SrtBloc.h"

class TSrtTag : public TSrtBloc {
 public:
  using TSrtBloc::parse;

  bool EndTag() const { return FEndTag; }
  // Recognises the tag whose opening character is at i (0-based) of Text; the tag takes
  // the attributes of this occurrence.
  virtual bool parse(const QString& Text, int i);
  virtual std::unique_ptr<TSrtTag> Clone() const { return std::make_unique<TSrtTag>(); }
  // Characters of the recognised tag text.
  virtual int Size() const { return 0; }

 protected:
  // Whether the tag's name starts at n.
  virtual bool MatchName(const QString& /*Text*/, int /*n*/) { return false; }
  // Text holds name at n, letters in either case.
  static bool NameAt(const QString& Text, int n, QStringView name);

  bool FEndTag = false;
};

// A tag of fixed letters that changes one font style bit of its subtree.
class TSrtFixedTag : public TSrtTag {
 public:
  TSrtFixedTag(const char16_t* name, uint8_t add, uint8_t remove) : FName(name), FAdd(add), FRemove(remove) {}
  int Size() const override { return static_cast<int>(std::char_traits<char16_t>::length(FName)) + (FEndTag ? 2 : 1); }
  void Transform(TDrawContext& context) override;
  const char16_t* Name() const { return FName; }

 protected:
  bool MatchName(const QString& Text, int n) override { return NameAt(Text, n, FName); }

 private:
  const char16_t* FName;
  uint8_t FAdd, FRemove;
};

// The line break: moves the pen to the start of the next laid-out line.
class TSrtBRTag : public TSrtTag {
 public:
  std::unique_ptr<TSrtTag> Clone() const override { return std::make_unique<TSrtBRTag>(); }
  int Size() const override { return FEndTag ? 5 : 4; }
  bool IsLineBreak() const override { return true; }
  void Transform(TDrawContext& context) override;

 protected:
  bool MatchName(const QString& Text, int n) override { return NameAt(Text, n, u"br>"); }
};

// "<i>": adds italic.
class TSrtITag final : public TSrtFixedTag {
 public:
  TSrtITag() : TSrtFixedTag(u"i>", fsItalic, 0) {}
  std::unique_ptr<TSrtTag> Clone() const override { return std::make_unique<TSrtITag>(); }
};

// "<b>": adds bold.
class TSrtBTag final : public TSrtFixedTag {
 public:
  TSrtBTag() : TSrtFixedTag(u"b>", fsBold, 0) {}
  std::unique_ptr<TSrtTag> Clone() const override { return std::make_unique<TSrtBTag>(); }
};

// "<u>": adds underline.
class TSrtUTag final : public TSrtFixedTag {
 public:
  TSrtUTag() : TSrtFixedTag(u"u>", fsUnderline, 0) {}
  std::unique_ptr<TSrtTag> Clone() const override { return std::make_unique<TSrtUTag>(); }
};

// "<s>": adds strike-out.
class TSrtSTag final : public TSrtFixedTag {
 public:
  TSrtSTag() : TSrtFixedTag(u"s>", fsStrikeOut, 0) {}
  std::unique_ptr<TSrtTag> Clone() const override { return std::make_unique<TSrtSTag>(); }
};

// "<!i>": removes italic.
class TSrtNITag final : public TSrtFixedTag {
 public:
  TSrtNITag() : TSrtFixedTag(u"!i>", 0, fsItalic) {}
  std::unique_ptr<TSrtTag> Clone() const override { return std::make_unique<TSrtNITag>(); }
};

// "<!b>": removes bold.
class TSrtNBTag final : public TSrtFixedTag {
 public:
  TSrtNBTag() : TSrtFixedTag(u"!b>", 0, fsBold) {}
  std::unique_ptr<TSrtTag> Clone() const override { return std::make_unique<TSrtNBTag>(); }
};

// "<!u>": removes underline.
class TSrtNUTag final : public TSrtFixedTag {
 public:
  TSrtNUTag() : TSrtFixedTag(u"!u>", 0, fsUnderline) {}
  std::unique_ptr<TSrtTag> Clone() const override { return std::make_unique<TSrtNUTag>(); }
};

// "<!s>": removes strike-out.
class TSrtNSTag final : public TSrtFixedTag {
 public:
  TSrtNSTag() : TSrtFixedTag(u"!s>", 0, fsStrikeOut) {}
  std::unique_ptr<TSrtTag> Clone() const override { return std::make_unique<TSrtNSTag>(); }
};
