/*
 * Ties a subtitle file to the caller's stream collection: until FStreams is set, stream queries
 * answer null and zero, and the file list is just the file's own name.
 */
#include "dvd/subtitle/AbstractSubtitleFile.h"

#include "foundation/streams/FileCluster.h"
#include "media/model/InputStreams.h"

TAbstractSubtitleFile::TAbstractSubtitleFile(TCollection* Collection) : TBase_av_file(Collection) {
  Fav_file_type = AVF_SUBTITLE;
}

void TAbstractSubtitleFile::GetFileList(TFileCluster& Cluster) const { Cluster.AddFileAtom(Ffile_name); }

TBase_stream* TAbstractSubtitleFile::base_stream(int Index) const {
  return FStreams ? FStreams->Items(Index) : nullptr;
}

int TAbstractSubtitleFile::Getbase_stream_count() const { return FStreams ? FStreams->Count() : 0; }
