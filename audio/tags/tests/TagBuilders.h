/*
 * Builds ID3v1, ID3v2 and ASF bytes for the tests from small integer and text encoders. Sizes are
 * computed from the content, so the results are well formed, and tests that need broken data cut
 * or replace bytes afterwards.
 */
#pragma once
// Tag bytes built by hand for the reader tests.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>

namespace tagtest {

inline QByteArray Le(uint64_t v, int bytes) {
  QByteArray b;
  for (int i = 0; i < bytes; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  return b;
}
inline QByteArray Be(uint64_t v, int bytes) {
  QByteArray b;
  for (int i = bytes - 1; i >= 0; --i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  return b;
}
// Seven bits go in each byte with the top bit clear, so 28 bits fit. 200 becomes 00 00 01 48,
// since 1 * 128 + 72 = 200.
inline QByteArray Syncsafe(uint32_t v) {
  QByteArray b;
  for (int i = 3; i >= 0; --i) b.append(static_cast<char>((v >> (7 * i)) & 0x7F));
  return b;
}

// An ID3v2 frame of version 3 (big-endian size) or 4 (syncsafe size).
inline QByteArray Id3Frame(int version, const char* id, const QByteArray& body) {
  return QByteArray(id, 4) + (version == 4 ? Syncsafe(static_cast<uint32_t>(body.size())) : Be(body.size(), 4)) +
         QByteArray(2, '\0') + body;
}
// The tag size is syncsafe in both versions, unlike the frame size, and leaves out the ten header
// bytes.
inline QByteArray Id3Tag(int version, const QByteArray& frames) {
  return QByteArray("ID3") + static_cast<char>(version) + QByteArray(2, '\0') +
         Syncsafe(static_cast<uint32_t>(frames.size())) + frames;
}

// A 128-byte ID3v1 record; track > 0 makes it 1.1.
inline QByteArray Id3V1(const QByteArray& title, int track, uint8_t genre) {
  QByteArray r = "TAG" + title.leftJustified(30, '\0', true) + QByteArray(30, '\0') + QByteArray(30, '\0') +
                 QByteArray("2001") + QByteArray(30, '\0');
  // The 30-byte comment field starts at 97, so this is its last byte, 126. The zero before it at
  // 125 is what marks version 1.1.
  if (track > 0) r[97 + 29] = static_cast<char>(track);
  r.append(static_cast<char>(genre));
  return r;
}

inline QByteArray Utf16Le(const QString& s, bool nul) {
  QByteArray b;
  for (QChar c : s) b += Le(c.unicode(), 2);
  if (nul) b += Le(0, 2);
  return b;
}

inline const QByteArray kAsfHeaderGuid = QByteArray::fromHex("3026B2758E66CF11A6D900AA0062CE6C");
inline const QByteArray kAsfContentGuid = QByteArray::fromHex("40A4D0D207E3D21197F000A0C95EA850");

// An ASF header holding one extended content description of text descriptors.
inline QByteArray AsfFile(const QList<QPair<QString, QString>>& texts) {
  // Each descriptor is name length, name, type 0 for text, value length and value. Lengths count
  // bytes with the closing NUL, so "x" has length 4.
  QByteArray body = Le(static_cast<uint64_t>(texts.size()), 2);
  for (const auto& [name, value] : texts) {
    const QByteArray n = Utf16Le(name, true);
    const QByteArray v = Utf16Le(value, true);
    body += Le(n.size(), 2) + n + Le(0, 2) + Le(v.size(), 2) + v;
  }
  // Object sizes include their own header: 16 GUID bytes and 8 size bytes make 24. The file header
  // adds a 4-byte object count and 2 reserved bytes, hence 30.
  const QByteArray object = kAsfContentGuid + Le(24 + body.size(), 8) + body;
  return kAsfHeaderGuid + Le(30 + object.size(), 8) + Le(1, 4) + QByteArray("\x01\x02", 2) + object;
}

}  // namespace tagtest
