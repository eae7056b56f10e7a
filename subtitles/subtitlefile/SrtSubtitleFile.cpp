/*
 * Reads SubRip text into timed text frames and into a stream's entry count and duration. Load
 * walks the trimmed lines with a small state machine, turns the line after an entry number into
 * times through SrtTimeToMs, and gathers text in a pending TEntry until the next entry or the end
 * of the lines. FinishEntry then tidies that frame and hands it to the frame list. Without a frame
 * list, or with a discarded stream, entries are counted and timed but no frames are made.
 */
#include "subtitles/subtitlefile/SrtSubtitleFile.h"

#include <QFile>

#include "dvd/subtitlestyle/AnsiCodePage.h"
#include "subtitles/subtitlefile/SubtitleFrameList.h"
#include "subtitles/subtitlefile/SubtitleText.h"
#include "dvd/subtitlestyle/TypeSettingList.h"
#include "foundation/locale/LanguageTable.h"
#include "foundation/system/LongPath.h"

namespace {

// At most 18 digits, so toLongLong cannot overflow; zero does not count as an entry number.
bool IsEntryNumberLine(const QString& line) {
  if (line.isEmpty() || line.size() > 18) return false;
  for (QChar c : line)
    if (c < u'0' || c > u'9') return false;
  return line.toLongLong() > 0;
}

// Takes one to three digits as a whole number, so "5" after the comma is 5 ms, not 500.
bool ReadField(QStringView text, int max, int& value) {
  if (text.isEmpty() || text.size() > 3) return false;
  value = 0;
  for (QChar c : text) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c.unicode() - u'0');
  }
  return value <= max;
}

}  // namespace

// "00:01:02,500" gives ((0 x 60 + 1) x 60 + 2) x 1000 + 500 = 62500. A missing millisecond part
// counts as 0.
int64_t SrtTimeToMs(const QString& text) {
  const QStringList hms = text.split(u':');
  if (hms.size() != 3) return 0;
  const QStringList sms = hms[2].split(u',');
  int h = 0, m = 0, s = 0, ms = 0;
  if (!ReadField(hms[0], 23, h) || !ReadField(hms[1], 59, m) || !ReadField(sms[0], 59, s)) return 0;
  if (sms.size() > 2 || (sms.size() == 2 && !ReadField(sms[1], 999, ms))) return 0;
  return ((h * 60LL + m) * 60 + s) * 1000 + ms;
}

// The entry whose text is still being gathered; frame is null until a time line has been read and
// again after FinishEntry.
struct TSrtSubtitleFile::TEntry {
  std::unique_ptr<TTextSubtitleFrame> frame;
};

TSrtSubtitleFile::TSrtSubtitleFile(TCollection* Collection, TSubtitleFrameList* FrameList)
    : TAbstractSubtitleFile(Collection, FrameList) {
  Ffile_type = QStringLiteral("SubRip (srt)");
  TypeSettings().GetUsedSetting(QString())->SetDefault_style(true);
}

int TSrtSubtitleFile::probe(const QString& FileName, const QString& FileExt, int Probe_Size, const char* Probe_Data) {
  return TAbstractSubtitleFile::probe(FileName, FileExt, Probe_Size, Probe_Data, QStringLiteral("srt"));
}

Tinput_stream* TSrtSubtitleFile::AddTextStream(int32_t id, const QString& style_name) {
  Tinput_stream* s = FStreams->Add();
  s->Setstream_index(id);
  s->Setst_stream_type(AVMEDIA_TYPE_SUBTITLE);
  s->Setst_codec_id(AV_CODEC_ID_TEXT);
  s->Setlanguage(fdefault_language);
  QString description = Iso639ByCode(fdefault_language).latin_name.toString();
  if (!style_name.isEmpty()) description += u' ' + style_name;
  s->Setdescription(description);
  s->SetCopy(true);
  return s;
}

Tinput_stream* TSrtSubtitleFile::FirstStream(bool with_destination) {
  if (FStreams->Count() > 0) return FStreams->Items(0);
  Tinput_stream* s = AddTextStream(0, QString());
  if (with_destination) s->Setdest_stream_index(32);
  return s;
}

bool TSrtSubtitleFile::LoadLines(QStringList& lines, uint32_t CodePage) const {
  QByteArray data;
  if (!ReadSource(data)) return false;
  lines = SubtitleLines(DecodeSubtitleText(data, CodePage));
  return true;
}

// Durations only grow here, so entries may come in any time order; a null stream raises the file's
// duration alone.
void TSrtSubtitleFile::RaiseDuration(Tinput_stream* stream, int64_t microseconds) {
  Fduration_from_file = std::max(Fduration_from_file, microseconds);
  if (stream) stream->SetStream_Duration(std::max(stream->Stream_Duration(), microseconds));
}

// Moves the frame out first, so the entry is empty afterwards whether the frame is kept or
// dropped. A frame with no text beyond a line break is dropped.
void TSrtSubtitleFile::FinishEntry(TEntry& entry, Tinput_stream* stream) {
  std::unique_ptr<TTextSubtitleFrame> frame = std::move(entry.frame);
  if (!frame) return;
  QString& text = frame->SB();
  if (text.size() <= 2) return;
  text.chop(2);
  const int64_t L = text.size();
  // Ten characters allow 12000 ms; a longer display time becomes 10 x 150 + 800 = 2300 ms.
  if (frame->DurationMs > L * 1000 + 2000) {
    frame->DurationMs = L * 150 + 800;
    ++FInvalid_Entries;
  }
  bool added = false;
  FFrameList->SortAdd(std::move(frame), &added);
  if (added) stream->inc_entries();
}

bool TSrtSubtitleFile::Load(uint32_t) {
  TAbstractSubtitleFile::Load(0);
  if (FMemory_Stream.isEmpty() && GetFileSizeLong(Ffile_name) <= 0) return false;
  Tinput_stream* stream = FirstStream(true);
  QStringList lines;
  if (!LoadLines(lines, SubtitleAnsiCodePage())) return false;
  const bool frames = FFrameList && !stream->Discard();
  TEntry entry;
  // 0: no entry number seen yet; 1: inside or after a text, where a number may open an entry; 2:
  // the next line is text even if it is all digits.
  int state = 0;
  for (qsizetype k = 0; k < lines.size(); ++k) {
    const QString line = lines[k].trimmed();
    bool handled = false;
    if ((state == 0 || state == 1) && IsEntryNumberLine(line) && k + 1 < lines.size()) {
      const QString time = lines[k + 1].trimmed();
      // Fixed columns: 12 characters of start time, 5 of " --> ", then the end time from column
      // 17. Dots are accepted as the decimal mark.
      QString from = time.mid(0, 12), to = time.mid(17, 12);
      const int64_t start = SrtTimeToMs(from.replace(u'.', u','));
      const int64_t end = SrtTimeToMs(to.replace(u'.', u','));
      if (end > 0 && start < end) {
        if (frames) {
          FinishEntry(entry, stream);
          entry.frame = std::make_unique<TTextSubtitleFrame>(this);
          entry.frame->FromMs = start;
          entry.frame->DurationMs = end - start;
          entry.frame->FStyle = stream->Style();
        } else {
          stream->inc_entries();
        }
        RaiseDuration(stream, end * 1000);
        ++k;
        state = 2;
      } else {
        state = 1;
      }
      handled = true;
    }
    if (!handled && state == 2) {
      if (!line.isEmpty() && entry.frame) entry.frame->SB() += line + QStringLiteral("\r\n");
      state = 1;
    } else if (!handled && state == 1 && entry.frame) {
      entry.frame->SB() += line + QStringLiteral("\r\n");
    }
    // The last line is taken as text, and state 2 keeps a blank one from adding a line break.
    if (k + 2 == lines.size() && state != 0) state = 2;
  }
  if (frames) FinishEntry(entry, stream);
  return Loaded();
}
