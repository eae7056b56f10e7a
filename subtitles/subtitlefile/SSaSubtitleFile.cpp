/*
 * Reads SubStation scripts into styles, streams and frames. Load sorts the lines by section into
 * StylesSection and EventsSection, then MakeStyles makes a type setting and a stream for each
 * style row, and MakeEvents attaches the events to them; that order matters, since an event finds
 * its stream through its style. The event rows stay in memory, so BuildFrameList can make the
 * frames again for another list. For Matroska, define_mkv_styles sets the event columns if the
 * script gave none, and AddBlock then fills one frame per block line.
 */
#include "subtitles/subtitlefile/SSaSubtitleFile.h"

#include <cmath>

#include "subtitles/subtitlefile/SubtitleFrameList.h"
#include "subtitles/subtitlefile/SubtitleText.h"
#include "dvd/subtitlestyle/TypeSettingList.h"
#include "foundation/system/LongPath.h"

namespace {

// The text has to be a whole integer: "12.5" gives 0, not 12.
int IntValue(const QString& text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : 0;
}

// The anchor of a style's Alignment: keypad numbering in V4+ scripts, the legacy
// numbering (1-3 bottom, 5-7 top, 9-11 middle) in V4 ones.
E_Subtitle_Align AnchorOf(int64_t alignment, bool legacy) {
  if (legacy) return AlignOfLegacySsa(alignment);
  // Keypad 1 to 9 becomes enum value 0 to 8, so 2 gives 1. Anything else, a missing column
  // included, is placed at the bottom centre.
  if (alignment < 1 || alignment > 9) return STTA_BOTTOM_CENTER;
  return static_cast<E_Subtitle_Align>(alignment - 1);
}

// Negative values become 0 and large ones 65535 instead of wrapping in the 16-bit cast. Halves
// round to the even number in the default rounding mode: 2.5 gives 2.
quint16 Clamp16(double v) { return static_cast<quint16>(std::clamp(std::nearbyint(v), 0.0, 65535.0)); }

}  // namespace

TSSaSubtitleFile::TSSaSubtitleFile(TCollection* Collection, TSubtitleFrameList* FrameList)
    : TSrtSubtitleFile(Collection, FrameList) {
  Ffile_type = QStringLiteral("SubStation Alpha (ssa/ass)");
  TypeSettings().Clear();
}

int TSSaSubtitleFile::probe(const QString&, const QString&, int Probe_Size, const char* Probe_Data) {
  if (!Probe_Data || Probe_Size <= 0) return 0;
  const QStringList lines = SubtitleLines(DecodeSubtitleText(QByteArray(Probe_Data, Probe_Size), 0));
  for (const QString& line : lines)
    if (!line.isEmpty()) return line.trimmed() == QStringLiteral("[Script Info]") ? 100 : 0;
  return 0;
}

// Keys are matched with their exact case; a line with an unknown key is ignored, and a repeated
// key overwrites the earlier value.
void TSSaSubtitleFile::ReadInfoLine(const QString& line) {
  const auto value = [&](const char* key) { return line.mid(static_cast<qsizetype>(strlen(key))).trimmed(); };
  if (line.startsWith(QStringLiteral("Title:")))
    FTitle = value("Title:");
  else if (line.startsWith(QStringLiteral("Original Script:")))
    FOriginalScript = value("Original Script:");
  else if (line.startsWith(QStringLiteral("ScriptType:")))
    FScriptType = value("ScriptType:");
  else if (line.startsWith(QStringLiteral("Collisions:")))
    FNormalCollisions = line.contains(QStringLiteral("Normal"));
  else if (line.startsWith(QStringLiteral("PlayResX:")))
    FPlayResX = IntValue(value("PlayResX:"));
  else if (line.startsWith(QStringLiteral("PlayResY:")))
    FPlayResY = IntValue(value("PlayResY:"));
  else if (line.startsWith(QStringLiteral("PlayDepth:")))
    FPlayDepth = IntValue(value("PlayDepth:"));
  else if (line.startsWith(QStringLiteral("WrapStyle:")))
    FInternalWrapStyle = IntValue(value("WrapStyle:"));
  else if (line.startsWith(QStringLiteral("Timer:"))) {
    bool ok = false;
    // A decimal comma is accepted, so "100,0000" reads as 100.
    const float t = value("Timer:").replace(u',', u'.').toFloat(&ok);
    FTimer = ok ? t : 0;
  }
}

bool TSSaSubtitleFile::Load(uint32_t aCodePage) {
  TSrtSubtitleFile::Load(aCodePage);
  // Cleared ahead of the first failure return, so a load that fails leaves no rows or header
  // values of an earlier script.
  StylesSection.Clear();
  EventsSection.Clear();
  TypeSettings().Clear();
  FTimer = 100;
  FTitle.clear(), FOriginalScript.clear(), FScriptType.clear();
  FNormalCollisions = true;
  FLegacyStyles = false;
  FPlayResX = FPlayResY = 0;
  FPlayDepth = 0;
  // Stands for a script without a WrapStyle line; MakeStyles gives it WS_NO_WORDWRAP. It can't be
  // 0, which selects WS_TOP_WIDER.
  FInternalWrapStyle = -1;
  if (FMemory_Stream.isEmpty() && GetFileSizeLong(Ffile_name) <= 0) return false;
  QStringList lines;
  if (!LoadLines(lines, aCodePage)) return false;
  if (lines.size() <= 5 || lines[0].trimmed() != QStringLiteral("[Script Info]")) return false;
  TSection section = TSection::Info;
  for (qsizetype k = 1; k < lines.size(); ++k) {
    const QString line = lines[k].trimmed();
    if (line.size() < 2 || line.startsWith(u';') || line.startsWith(QStringLiteral("!:"))) continue;
    // A bracket at either end is enough to try the section names. A line that matches none falls
    // through to the switch, so a dialogue line whose text ends in "]" is still read as an event.
    if (line.startsWith(u'[') || line.endsWith(u']')) {
      const auto is = [&](const char* name) { return line.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
      if (is("[Script Info]")) {
        section = TSection::Info;
        continue;
      }
      if (is("[V4 Styles]") || is("[V4+ Styles]")) {
        section = TSection::Styles;
        // Remembered for MakeStyles, because the two versions number Alignment differently.
        FLegacyStyles = is("[V4 Styles]");
        continue;
      }
      if (is("[Events]")) {
        section = TSection::Events;
        continue;
      }
      if (is("[Fonts]") || is("[Graphics]")) {
        section = TSection::Ignored;
        continue;
      }
    }
    switch (section) {
      case TSection::Info: ReadInfoLine(line); break;
      case TSection::Styles:
        // Once the format is known, a rejected line is counted here but its row is kept, so
        // MakeStyles still makes a style from the fields that were read.
        if (!StylesSection.NextLine(line)) ++FInvalid_Entries;
        break;
      case TSection::Events:
        // Comment lines are kept in scripts but never shown.
        if (line.startsWith(QStringLiteral("Comment:"))) break;
        if (!EventsSection.NextLine(line)) ++FInvalid_Entries;
        break;
      case TSection::None:
      case TSection::Ignored: break;
    }
  }
  // Both format lines are needed: without column names no field of a style or event can be found.
  if (!StylesSection.Haveformat() || !EventsSection.Haveformat()) return false;
  MakeStyles();
  MakeEvents();
  return true;
}

void TSSaSubtitleFile::MakeStyles() {
  const TSSASection& s = StylesSection;
  // Settings and streams are made in the same row order. StyleStream answers with a position among
  // the settings, which MakeEvents and BuildFrameList use to pick the stream, so the two lists
  // must stay in step.
  for (int i = 0; i < s.Count(); ++i) {
    TTypeSettingEntry* style = TypeSettings().Add();
    const QString name = s.Value("Name", i);
    style->SetName(name);
    Tinput_stream* stream = nullptr;
    if (!FStreams->Find_stream_by_id(i, stream)) stream = AddTextStream(i, name);
    stream->SetStyle(name);
    // Clamped before narrowing: 70000 becomes 65535, where the plain cast would wrap to 4464.
    style->SetRenderResX(static_cast<quint16>(std::clamp(FPlayResX, 0, 65535)));
    style->SetRenderResY(static_cast<quint16>(std::clamp(FPlayResY, 0, 65535)));
    TFont font = style->Font();
    font.Name = s.Value("Fontname", i);
    // Sizes may carry decimals; rounded, as an integer read would give 0.
    font.Height = -static_cast<int>(std::clamp(std::nearbyint(s.ValueAsFloat("Fontsize", i)), 0.0, 4096.0));
    font.Style = 0;
    // Scripts commonly write -1 for true, so any value other than 0 turns the flag on.
    font.Set(fsBold, s.ValueAsInteger("Bold", i) != 0);
    font.Set(fsItalic, s.ValueAsInteger("Italic", i) != 0);
    font.Set(fsUnderline, s.ValueAsInteger("Underline", i) != 0);
    font.Set(fsStrikeOut, s.ValueAsInteger("Strikeout", i) != 0);
    style->SetFont(font);
    style->SetTextColor(s.ValueAsColour("PrimaryColour", i));
    style->SetShadowColor(s.ValueAsColour("BackColour", i));
    TColor32 outline = s.ValueAsColour("TertiaryColour", i);
    // The choice depends on which column the format line names, not on the value: TertiaryColour
    // first, then OutlineColour, then OutlineColor. With none of them the outline is opaque black.
    if (s.GetFormat("TertiaryColour") < 0) {
      outline =
          s.GetFormat("OutlineColour") >= 0 ? s.ValueAsColour("OutlineColour", i) : s.ValueAsColour("OutlineColor", i);
    }
    style->SetOutlineColor(outline);
    // The mask clears the alpha byte and keeps the colour, so the background is stored fully
    // transparent.
    style->SetBackGroundColor(s.ValueAsColour("SecondaryColour", i) & 0x00FFFFFFu);
    const double scale_x = s.ValueAsFloat("ScaleX", i), scale_y = s.ValueAsFloat("ScaleY", i);
    // A missing or unreadable scale also arrives as 0, hence 0 is taken as 100 percent.
    style->SetScaleX(scale_x == 0 ? 100 : Clamp16(scale_x));
    style->SetScaleY(scale_y == 0 ? 100 : Clamp16(scale_y));
    style->SetCharSpacing(static_cast<quint8>(std::clamp<int64_t>(s.ValueAsInteger("Spacing", i), 0, 255)));
    style->SetAngle(static_cast<qint32>(std::clamp(std::nearbyint(s.ValueAsFloat("Angle", i)), -1e9, 1e9)));
    // A missing BorderStyle reads as 0 and is handled like 1, outline and shadow. With 3 the box
    // replaces both, so their sizes are set to 0. Other values keep what the new entry already
    // has.
    switch (s.ValueAsInteger("BorderStyle", i)) {
      case 0:
      case 1:
        style->SetOpaqueBox(false);
        style->SetOutlineSize(Clamp16(s.ValueAsFloat("Outline", i)));
        style->SetShadowOffset(Clamp16(s.ValueAsFloat("Shadow", i)));
        break;
      case 3:
        style->SetOpaqueBox(true);
        style->SetOutlineSize(0);
        style->SetShadowOffset(0);
        break;
      default: break;
    }
    style->SetAlign(AnchorOf(s.ValueAsInteger("Alignment", i), FLegacyStyles));
    style->SetLeftMargin(Clamp16(static_cast<double>(s.ValueAsInteger("MarginL", i))));
    style->SetRightMargin(Clamp16(static_cast<double>(s.ValueAsInteger("MarginR", i))));
    style->SetVertMargin(Clamp16(static_cast<double>(s.ValueAsInteger("MarginV", i))));
    style->SetCodePage(static_cast<quint32>(s.ValueAsInteger("Encoding", i)));
    // One wrap style from the script header applies to all its styles; values other than 0 and 1
    // share the last choice.
    style->SetWrapStyle(FInternalWrapStyle == 0   ? WS_TOP_WIDER
                        : FInternalWrapStyle == 1 ? WS_EOL_WORDWRAP
                                                  : WS_NO_WORDWRAP);
  }
}

int TSSaSubtitleFile::StyleStream(const QString& style_name) {
  TTypeSettingList& list = TypeSettings();
  TTypeSettingEntry* style = list.GetUsedSetting(style_name);
  // The setting is found again by its address to learn its position. The search stops at 256
  // because the position is stored in the 8-bit Source_Index of a frame; a style further down
  // gives -1.
  for (int i = 0; i < list.Count() && i < 256; ++i)
    if (list.Items(i) == style) return i;
  return -1;
}

void TSSaSubtitleFile::MakeEvents() {
  const TSSASection& e = EventsSection;
  for (int row = 0; row < e.Count(); ++row) {
    const QString style_name = e.Value("Style", row);
    const int index = StyleStream(style_name);
    Tinput_stream* stream = index < 0 ? nullptr : FStreams->Items(index);
    // An event without a stream is counted as invalid and gets no frame.
    if (!stream) {
      ++FInvalid_Entries;
      continue;
    }
    const int64_t start = e.ValueAsMillisecond("Start", row), end = e.ValueAsMillisecond("End", row);
    int64_t until = end * 1000;
    if (FFrameList) {
      auto frame = std::make_unique<TTextSubtitleFrame>(this);
      frame->FStyle = style_name;
      frame->Source_Index = static_cast<uint8_t>(index);
      frame->SB() = e.Value("Text", row);
      frame->FromMs = start;
      // Swapped times still give a positive length: start 5000 and end 3000 last 2000 ms from
      // 5000, and the stream's duration is then raised to 7000000 microseconds.
      frame->DurationMs = std::abs(end - start);
      until = (frame->FromMs + frame->DurationMs) * 1000;
      FFrameList->SortAdd(std::move(frame));
    }
    // Counted without a frame list too, so a caller that wants just the streams gets their entries
    // and durations.
    stream->inc_entries();
    RaiseDuration(stream, until);
  }
}

bool TSSaSubtitleFile::define_mkv_styles() {
  // Columns named by the script's own event format take precedence and are left untouched.
  if (EventsSection.Haveformat()) return false;
  EventsSection.define_mkv_styles();
  return true;
}

bool TSSaSubtitleFile::AddBlock(const QString& Line, TTextSubtitleFrame& frame) {
  // This drops the rows held before, so row 0 is the current block and a later BuildFrameList sees
  // no earlier ones. On failure the frame is not touched.
  if (!EventsSection.AddBlock(Line)) {
    ++FInvalid_Entries;
    return false;
  }
  frame.SB() = EventsSection.Value("Text", 0);
  frame.FStyle = TypeSettings().GetUsedSetting(EventsSection.Value("Style", 0))->Name();
  return true;
}

bool TSSaSubtitleFile::BuildFrameList(TSubtitleFrameList* list, uint32_t) {
  if (!list || !Loaded()) return false;
  // The reader keeps this pointer after the call but does not own the list.
  FFrameList = list;
  TTextSubtitleFrame* previous = nullptr;
  for (int row = 0; row < EventsSection.Count(); ++row) {
    const QString style_name = EventsSection.Value("Style", row);
    const int index = StyleStream(style_name);
    Tinput_stream* stream = index < 0 ? nullptr : FStreams->Items(index);
    if (!stream || stream->Discard()) continue;
    auto frame = std::make_unique<TTextSubtitleFrame>(this);
    // The stream's own style name, when it has one, wins over the name in the row.
    frame->FStyle = stream->Style().isEmpty() ? style_name : stream->Style();
    frame->Source_Index = static_cast<uint8_t>(index);
    frame->SB() = EventsSection.Value("Text", row);
    frame->FromMs = EventsSection.ValueAsMillisecond("Start", row);
    frame->DurationMs = EventsSection.ValueAsMillisecond("End", row) - frame->FromMs;
    // A row with the same start and style as the previous one is hung at the end of that frame's
    // chain instead of entering the list. Of three such rows the first is in the list and the
    // other two follow it in script order; previous stays on the first.
    if (previous && previous->FromMs == frame->FromMs && previous->FStyle == frame->FStyle) {
      TTextSubtitleFrame* last = previous;
      while (last->stacked_frame()) last = last->stacked_frame();
      last->Setstacked_frame(std::move(frame));
      continue;
    }
    // Taken before the move empties frame, as the next row has to be compared with it.
    TTextSubtitleFrame* raw = frame.get();
    bool added = false;
    list->SortAdd(std::move(frame), &added);
    // If the list did not take the frame, the pointer must not be used again, so the next row
    // starts afresh.
    previous = added ? raw : nullptr;
  }
  return true;
}
