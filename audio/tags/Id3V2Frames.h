#pragma once
// The ID3v2 frames that carry a property, by version: 2.2 (three-letter IDs) and
// 2.3/2.4 (four letters). Frames not listed are skipped by their size; the ID of
// zero bytes is padding and ends the frames.

#include <QByteArray>
#include <cstdint>
#include <span>

enum TFrameCoding : uint8_t { FC_PAD, FC_TEXT, FC_TXXX, FC_WXXX, FC_IPL, FC_COMM, FC_USLT, FC_WEBL, FC_PCNT, FC_SKIP };

struct TId3FrameRow {
  const char* ID;
  const char* Prop;  // null: the frame adds no line
  TFrameCoding Dkind;
};

// The row of a frame ID in the table of a major version (2, or 3 and 4); null when
// the ID is not listed.
const TId3FrameRow* FindId3Frame(int majorVersion, const QByteArray& id);
// The 2.3/2.4 rows that the writer emits: those with a property name.
std::span<const TId3FrameRow> Id3V23WrittenFrames();
