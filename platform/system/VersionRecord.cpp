#include "platform/system/VersionRecord.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace fenwix::platform {
namespace {

constexpr qint64 kMaxRecordBytes = 8192;  // a record is a few hundred bytes
constexpr int kMaxKeyBytes = 128;
constexpr int kMaxValueBytes = 2048;
constexpr qint64 kScanChunk = 1 << 20;
constexpr qint64 kMaxScanBytes = qint64{1} << 30;  // the largest binary we look through
constexpr char kSectionName[] = ".fenwix_version";

// Built at run time so that this reader's own code holds no copy of the marker
// that a scan of its binary could find.
const QByteArray& Marker() {
  static const QByteArray marker = [] {
    QByteArray m;
    m.append('\x7f');
    m.append("FENWIX");
    m.append("VER");
    m.append('1');
    m.append('\0');
    return m;
  }();
  return marker;
}

bool IsKeyChar(unsigned char c) { return c > 0x20 && c < 0x7f; }

// One NUL-terminated text starting at pos, at most maxBytes long.
bool TakeText(const QByteArray& data, qsizetype& pos, int maxBytes, QByteArray& out) {
  const qsizetype end = data.indexOf('\0', pos);
  if (end < 0 || end - pos > maxBytes) return false;
  out = data.mid(pos, end - pos);
  pos = end + 1;
  return true;
}

// The record whose marker starts at markerPos; nothing when what follows is no record.
std::optional<VersionRecord> ParseAt(const QByteArray& data, qsizetype markerPos) {
  qsizetype pos = markerPos + Marker().size();
  VersionRecord record;
  while (pos < data.size()) {
    QByteArray key;
    if (!TakeText(data, pos, kMaxKeyBytes, key)) return std::nullopt;
    if (key.isEmpty()) {
      if (record.values.empty()) return std::nullopt;
      return record;
    }
    for (char c : key) {
      if (!IsKeyChar(static_cast<unsigned char>(c))) return std::nullopt;
    }
    QByteArray value;
    if (!TakeText(data, pos, kMaxValueBytes, value)) return std::nullopt;
    for (char c : value) {
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    }
    record.values.emplace_back(QString::fromLatin1(key), QString::fromUtf8(value));
  }
  return std::nullopt;
}

std::optional<VersionRecord> FindIn(const QByteArray& data) {
  for (qsizetype at = data.indexOf(Marker()); at >= 0; at = data.indexOf(Marker(), at + 1)) {
    if (auto record = ParseAt(data, at)) return record;
  }
  return std::nullopt;
}

template <typename T>
bool ReadLe(const QByteArray& data, qint64 offset, T& out) {
  if (offset < 0 || offset + static_cast<qint64>(sizeof(T)) > data.size()) return false;
  out = 0;
  for (size_t i = 0; i < sizeof(T); ++i) {
    out |= static_cast<T>(static_cast<unsigned char>(data[offset + static_cast<qsizetype>(i)])) << (8 * i);
  }
  return true;
}

QByteArray ReadRange(QFile& file, qint64 offset, qint64 size) {
  if (offset < 0 || size <= 0 || offset > file.size() || size > file.size() - offset) return {};
  if (!file.seek(offset)) return {};
  return file.read(size);
}

// The ".fenwix_version" section of a little-endian ELF file, every field checked
// against the file's size.
QByteArray ElfSection(QFile& file) {
  const QByteArray header = ReadRange(file, 0, 64);
  if (header.size() < 52 ||
      !header.startsWith("\x7f"
                         "ELF") ||
      header[5] != 1)
    return {};
  const bool is64 = header[4] == 2;
  if (!is64 && header[4] != 1) return {};
  uint64_t shoff = 0;
  uint16_t shentsize = 0, shnum = 0, shstrndx = 0;
  if (is64) {
    if (!ReadLe(header, 0x28, shoff) || !ReadLe(header, 0x3A, shentsize) || !ReadLe(header, 0x3C, shnum) ||
        !ReadLe(header, 0x3E, shstrndx))
      return {};
  } else {
    uint32_t off32 = 0;
    if (!ReadLe(header, 0x20, off32) || !ReadLe(header, 0x2E, shentsize) || !ReadLe(header, 0x30, shnum) ||
        !ReadLe(header, 0x32, shstrndx))
      return {};
    shoff = off32;
  }
  const uint16_t minEntry = is64 ? 64 : 40;
  if (shentsize < minEntry || shnum == 0 || shstrndx >= shnum) return {};
  if (shoff > static_cast<uint64_t>(file.size())) return {};
  const QByteArray table = ReadRange(file, static_cast<qint64>(shoff), qint64{shentsize} * shnum);
  if (table.size() != qint64{shentsize} * shnum) return {};

  struct Section {
    uint32_t name = 0;
    uint64_t offset = 0, size = 0;
  };
  const auto section = [&](int i, Section& s) {
    const qint64 base = qint64{shentsize} * i;
    if (is64)
      return ReadLe(table, base, s.name) && ReadLe(table, base + 0x18, s.offset) && ReadLe(table, base + 0x20, s.size);
    uint32_t off = 0, size = 0;
    if (!ReadLe(table, base, s.name) || !ReadLe(table, base + 0x10, off) || !ReadLe(table, base + 0x14, size))
      return false;
    s.offset = off;
    s.size = size;
    return true;
  };
  Section names;
  if (!section(shstrndx, names) || names.size > std::size_t{16} * 1024 * 1024) return {};
  const QByteArray strings = ReadRange(file, static_cast<qint64>(names.offset), static_cast<qint64>(names.size));
  if (strings.isEmpty()) return {};
  for (int i = 0; i < shnum; ++i) {
    Section s;
    if (!section(i, s) || s.name >= static_cast<uint64_t>(strings.size())) continue;
    const qsizetype end = strings.indexOf('\0', static_cast<qsizetype>(s.name));
    if (end < 0) continue;
    if (std::string_view(strings.constData() + s.name, static_cast<size_t>(end) - s.name) != kSectionName) continue;
    if (s.size == 0 || s.size > kMaxRecordBytes * 16) return {};
    return ReadRange(file, static_cast<qint64>(s.offset), static_cast<qint64>(s.size));
  }
  return {};
}

// Looks through the whole file (up to kMaxScanBytes) in overlapping chunks.
std::optional<VersionRecord> Scan(QFile& file) {
  const qint64 overlap = kMaxRecordBytes;
  for (qint64 offset = 0; offset < file.size() && offset < kMaxScanBytes; offset += kScanChunk) {
    const QByteArray chunk = ReadRange(file, offset, std::min(kScanChunk + overlap, file.size() - offset));
    if (chunk.isEmpty()) return std::nullopt;
    if (auto record = FindIn(chunk)) return record;
  }
  return std::nullopt;
}

}  // namespace

QString VersionRecord::Value(const QString& key) const {
  for (const auto& [k, v] : values) {
    if (k.compare(key, Qt::CaseInsensitive) == 0) return v;
  }
  return {};
}

bool VersionRecord::Has(const QString& key) const {
  for (const auto& kv : values) {
    if (kv.first.compare(key, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

std::optional<VersionRecord> ReadVersionRecord(const QString& fileName) {
  // Regular files only: opening a FIFO or a device could block or never end.
  QFile file(fileName);
  if (fileName.isEmpty() || !QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray section = ElfSection(file);
  if (!section.isEmpty()) {
    if (auto record = FindIn(section)) return record;
  }
  return Scan(file);
}

std::optional<VersionRecord> OwnVersionRecord() {
  static const std::optional<VersionRecord> own = ReadVersionRecord(QStringLiteral("/proc/self/exe"));
  return own;
}

}  // namespace fenwix::platform
