#pragma once
// A block of a subtitle's text tree: a run of plain text, or a tag whose children are
// the text it governs. The tree is measured and drawn with a drawing context that each
// tag changes for its own subtree.

#include <QString>
#include <memory>
#include <vector>

#include "subtitles/subtitle/DrawContext.h"

class TTypeSettingEntry;

class TSrtBloc {
 public:
  TSrtBloc() = default;
  explicit TSrtBloc(QString text) : FText(std::move(text)) {}
  virtual ~TSrtBloc() = default;
  TSrtBloc(const TSrtBloc&) = delete;
  TSrtBloc& operator=(const TSrtBloc&) = delete;

  const QString& Text() const { return FText; }
  void SetText(const QString& value) { FText = value; }
  int width() const { return FWidth; }
  int height() const { return FHeight; }
  int fullheight() const { return FfullHeight; }
  void SetSize(int w, int h, int full) { FWidth = w, FHeight = h, FfullHeight = full; }

  int Count() const { return static_cast<int>(FBlocList.size()); }
  TSrtBloc* Items(int Index) const { return FBlocList[static_cast<size_t>(Index)].get(); }
  TSrtBloc* Add(std::unique_ptr<TSrtBloc> bloc);
  // Takes all children out, for a new parent.
  std::vector<std::unique_ptr<TSrtBloc>> ExtractAll() { return std::exchange(FBlocList, {}); }
  void Clear() { FBlocList.clear(); }

  // Builds the children from the block's text; rest gets the text after this block's
  // closing tag.
  void parse(QString& rest);

  // The deepest last descendant; the block itself without children.
  TSrtBloc* Last();
  // The block before or after another in document order (a parent before its children);
  // null at either end or when the block is not in this tree.
  TSrtBloc* Prev(const TSrtBloc* bloc);
  TSrtBloc* Next(const TSrtBloc* bloc);
  // The tree in document order, this block first.
  std::vector<TSrtBloc*> DocumentOrder();

  virtual bool IsLineBreak() const { return false; }
  // Line-break blocks in the subtree.
  virtual int GetLineCount() const;
  int LineCount() const { return GetLineCount(); }
  // At each line break, trims the blank edges of the text around it.
  virtual void TrimAroundBreaks(TSrtBloc& root);
  // The subtree has text drawn in the style's text colour.
  virtual bool HasColoredText() const;
  // Assigns the colour roles; the number of colours counted.
  virtual int ParseColors(TTypeSettingEntry& style, int& index);
  // Measures the block and its subtree in the state the block's tags set.
  virtual void ComputeSize(TDrawContext context);
  virtual void Transform(TDrawContext& context);
  // Draws for index colours (no antialiasing), advancing the pen.
  virtual void Draw(TDrawContext& context);
  // Draws in true colour: coverage from white-on-black text, combined in the font colour.
  virtual void Draw32(TDrawContext& context);

  // True when text remains; only the blank counts.
  bool TrimLeadingBlanks();
  bool TrimTrailingBlanks();

  // The scaled width of a text in the context's state.
  static int MeasureWidth(const TDrawContext& context, const QString& text);

 protected:
  QString FText;
  std::vector<std::unique_ptr<TSrtBloc>> FBlocList;
  int FWidth = 0, FHeight = 0, FfullHeight = 0;
  TColor32 FCombineColor = 0;

 private:
  void DrawText(TDrawContext& context, bool true_colour);
};

// The number of lines of a tree: its line breaks plus one.
int LineCountOf(const TSrtBloc& tree);
// Trims the tree's last block at its end, then the blanks around every line break.
void CleanBlankCharacters(TSrtBloc& root);
