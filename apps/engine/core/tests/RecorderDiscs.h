#pragma once
// Discs prepared on the recorder through the write engine, kept apart from the
// project's headers (the two cannot meet in one file).

#include "drive/write/tests/WriteTestSupport.h"

// 512 sectors written and the session closed: the disc stays open for another one
// (keepOpen) or is closed.
void WriteSession(fenwix::test::Recorder& rec, bool keepOpen);
// An open first session holding an ISO 9660 file system that genisoimage made of one
// file, "old.txt": a previous session the evaluation can read.
void WriteReadableSession(fenwix::test::Recorder& rec);
// A formatted DVD+RW holding 64 sectors of data.
void WriteRewritable(fenwix::test::Recorder& rec);
bool DiscIsBlank(fenwix::test::Recorder& rec);
