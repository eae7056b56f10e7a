#include "fuzz/SubtitleTextFuzz.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QString>
#include <cstdlib>

#include "subtitles/subtitlefile/Gab2Subtitle.h"
#include "subtitles/subtitle/LineWrapping.h"
#include "subtitles/subtitlefile/OpenSubtitleFile.h"
#include "subtitles/subtitlefile/SSaSubtitleFile.h"
#include "subtitles/subtitlefile/SrtSubtitleFile.h"
#include "subtitles/subtitlefile/SubtitleFrameList.h"
#include "subtitles/subtitle/SubtitleMap.h"
#include "subtitles/subtitle/SubtitleMap8.h"
#include "subtitles/subtitle/TextMetrics.h"

namespace {

constexpr int kMaxTypesetFrames = 8;

class TFixedMetrics : public ITextMetrics {
 public:
  QSizeF TextExtent(const TFont& font, int spacing, const QString& text) const override {
    return {static_cast<double>(text.size()) * (10 + spacing), static_cast<double>(std::abs(font.Height))};
  }
  double FontHeight(const TFont& font) const override { return std::abs(font.Height); }
};

const TFixedMetrics kMetrics;

// Lays the text out as the bitmaps do, without drawing.
class TLayoutMap : public TSubtitleMap {
 public:
  using TSubtitleMap::TSubtitleMap;

 protected:
  TDrawContext Context() const {
    TDrawContext c;
    InitDrawContext(c);
    c.Metrics = &kMetrics;
    c.ScaleX = c.ScaleY = 100;
    c.Font = TypeSettingEntry().Font();
    return c;
  }
  void MeasureBloc(TSrtBloc& bloc) override { bloc.ComputeSize(Context()); }
  void PrepareMetrics() override { WrapBlocksToWidth(*FBlock, 570, Context(), 1); }
  void Paint(bool) override {
    std::vector<TLine> lines;
    MeasureLines(lines, *FBlock);
  }
};

void Typeset(TSubtitleFrameList& list, uint8_t selector) {
  TTypeSettingEntry style;
  style.SetWrapStyle(static_cast<E_Wrap_Style>(selector % 5));
  style.SetLineBreak(static_cast<quint16>(selector % 3 == 0 ? 0 : selector % 60));
  for (int i = 0; i < list.Count() && i < kMaxTypesetFrames; ++i) {
    QString text;
    if (!list.Items(i)->RenderText(text)) continue;
    TLayoutMap map(&style);
    map.SetText(text);
    map.Render(true);
    // The index-colour map's placement, from the text's own alignment and position.
    TTypeSettingEntry framed;
    framed.Assign(style);
    framed.SetRenderResX(720);
    framed.SetRenderResY(576);
    TSubtitleMap8 map8(&framed);
    map8.SetMetrics(&kMetrics);
    map8.SetText(text);
    map8.Fit();
  }
}

// The bytes as a file that has no name on disk.
class TMemoryFile {
 public:
  TMemoryFile(const std::uint8_t* data, std::size_t size) : FFd(memfd_create("fuzz-subtitle", MFD_CLOEXEC)) {
    for (std::size_t done = 0; FFd >= 0 && done < size;) {
      const ssize_t n = write(FFd, data + done, size - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  ~TMemoryFile() {
    if (FFd >= 0) close(FFd);
  }
  TMemoryFile(const TMemoryFile&) = delete;
  TMemoryFile& operator=(const TMemoryFile&) = delete;
  QString Path() const { return QStringLiteral("/proc/self/fd/%1").arg(FFd); }

 private:
  int FFd;
};

}  // namespace

int FuzzSubtitleTextReaders(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const uint8_t selector = size > 0 ? data[size - 1] : 0;
  {
    TSubtitleFrameList list;
    TSrtSubtitleFile srt(nullptr, &list);
    srt.Memory_Stream() = bytes;
    srt.Load(0);
    Typeset(list, selector);
  }
  {
    TSubtitleFrameList list;
    TSSaSubtitleFile ssa(nullptr, &list);
    ssa.Memory_Stream() = bytes;
    if (ssa.Load(1252)) {
      TSubtitleFrameList blocks;
      ssa.BuildFrameList(&blocks, 0);
    }
    Typeset(list, selector);
    TTextSubtitleFrame frame(&ssa);
    ssa.define_mkv_styles();
    ssa.AddBlock(QString::fromUtf8(bytes.left(512)), frame);
  }
  {
    const TMemoryFile file(data, size);
    TSubtitleFrameList list;
    TOpenSubtitleFile sub(nullptr, &list);
    sub.Setfile_name(file.Path());
    sub.Load(0);
    Typeset(list, selector);
  }
  std::unique_ptr<TSubtitleFrameList> gab2;
  LoadGab2SubtitleChunk(data, static_cast<int64_t>(size), gab2);
  return 0;
}
