#include "fuzz/VobSubFuzz.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "subtitles/subtitlefile/IdxContent.h"
#include "subtitles/subtitlefile/SubIdxSubtitleFile.h"
#include "subtitles/subtitlefile/SubtitleFrameList.h"
#include "media/ff/AvLibraries.h"

namespace {

void WriteFile(const QString& path, const char* data, qsizetype size) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(data, size);
}

}  // namespace

int FuzzVobSubReader(const std::uint8_t* data, std::size_t size) {
  static const bool ready = LoadAvLibraries(false);
  static QTemporaryDir dir;
  if (!ready || !dir.isValid() || size < 2) return 0;
  const std::size_t idx_size = std::min<std::size_t>(size - 2, data[0] | data[1] << 8);
  const char* idx = reinterpret_cast<const char*>(data + 2);
  const QString base = QDir(dir.path()).filePath(QStringLiteral("fuzz"));
  WriteFile(base + QStringLiteral(".idx"), idx, static_cast<qsizetype>(idx_size));
  WriteFile(base + QStringLiteral(".sub"), idx + idx_size, static_cast<qsizetype>(size - 2 - idx_size));
  TSubtitleFrameList list;
  TSubIdxSubtitleFile file(nullptr, &list);
  file.Setfile_name(base + QStringLiteral(".idx"));
  file.Load(0);
  list.Init();
  AVPacket* pkt = Avcodec().av_packet_alloc();
  while (pkt && list.have_remaining_frame()) {
    list.build_avpacket(pkt, true, file.Internal_Palette());
    Avcodec().av_packet_unref(pkt);
  }
  Avcodec().av_packet_free(&pkt);
  TSubIdxSubtitleFile raw(nullptr, nullptr);
  raw.Memory_Stream() = QByteArray(idx, static_cast<qsizetype>(std::min<std::size_t>(idx_size, 64)));
  raw.Load(0);
  TIdx_Content content;
  content.decode(reinterpret_cast<const uint8_t*>(idx), static_cast<int>(idx_size));
  return 0;
}
