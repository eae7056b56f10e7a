#pragma once
// The MP3 queue's job: one file entry of an MP3 project converted into the MP3
// temporary folder, its status and progress kept on the entry.

class TGenericThread;
class TManagerFileEntry;
class TGenericThreadQueuer;

// In a worker: converts the entry that is the thread's job object.
void MP3ConversionJob(TGenericThread& Thread);
// In a worker: the conversion itself. The file appears under its final name only when
// the encode succeeded, so a cancelled or failed one never counts as converted.
void ConvertEntryToMP3(TManagerFileEntry& Entry, TGenericThreadQueuer& Queue);
