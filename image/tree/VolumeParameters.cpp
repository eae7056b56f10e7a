#include "image/tree/VolumeParameters.h"

namespace {

int SystemBiasEast() { return -TimeZoneBias(); }

const QString& FirstNonEmpty(const QString& a, const QString& b, const QString& c) {
  return !a.isEmpty() ? a : !b.isEmpty() ? b : c;
}

TDateTime FirstNonZero(TDateTime a, TDateTime b, TDateTime c = 0) { return a != 0 ? a : b != 0 ? b : c; }

}  // namespace

void ClearIsoParameters(TIsoParameters& p) {
  p = TIsoParameters{};
  p.TimeBiais = SystemBiasEast();
}

void ClearUdfParameters(TUdfParameters& p) {
  p = TUdfParameters{};
  p.TimeBiais = SystemBiasEast();
}

void ClearVolumeParameters(TVolumeParameters& v) {
  ClearIsoParameters(v.Iso);
  ClearIsoParameters(v.Joliet);
  ClearUdfParameters(v.Udf);
  v.EltoritoLba = 0;
  v.VolumeSize = 0;
  v.DataLba = 0;
  v.DataAllocationSize = 0;
}

void CopyIsoParameters(TIsoParameters& dst, const TIsoParameters& src) {
  dst.Level = src.Level;
  dst.ApplicationId = src.ApplicationId;
  dst.DataPreparerId = src.DataPreparerId;
  dst.SystemID = src.SystemID;
  dst.PublisherId = src.PublisherId;
  dst.VolumeId = src.VolumeId;
  dst.VolumeSetId = src.VolumeSetId;
  dst.CreationDateTime = src.CreationDateTime;
  dst.ModificationDateTime = src.ModificationDateTime;
  dst.ExpirationDateTime = src.ExpirationDateTime;
  dst.EffectiveDateTime = src.EffectiveDateTime;
  dst.TimeBiais = src.TimeBiais;
}

void CopyUdfParameters(TUdfParameters& dst, const TUdfParameters& src) {
  dst.Revision = src.Revision;
  dst.VolumeId = src.VolumeId;
  dst.VolumeSetId = src.VolumeSetId;
  dst.TimeBiais = src.TimeBiais;
  dst.RecordingDateTime = src.RecordingDateTime;
}

QString VolumeLabel(const TVolumeParameters& v) {
  return FirstNonEmpty(v.Udf.VolumeId, v.Joliet.VolumeId, v.Iso.VolumeId);
}

QString VolumeSetIdentifier(const TVolumeParameters& v) {
  return FirstNonEmpty(v.Udf.VolumeSetId, v.Joliet.VolumeSetId, v.Iso.VolumeSetId);
}

TDateTime VolumeCreationDate(const TVolumeParameters& v) {
  return UtcToLocal(FirstNonZero(v.Udf.RecordingDateTime, v.Joliet.CreationDateTime, v.Iso.CreationDateTime));
}

TDateTime VolumeModificationDate(const TVolumeParameters& v) {
  return UtcToLocal(FirstNonZero(v.Joliet.ModificationDateTime, v.Iso.ModificationDateTime));
}

void FillVolumeDefaults(TVolumeParameters& v) {
  const QString label = VolumeLabel(v), setId = VolumeSetIdentifier(v);
  const TDateTime created = LocalToUtc(VolumeCreationDate(v));
  const TDateTime modified = LocalToUtc(VolumeModificationDate(v));
  for (QString* id : {&v.Udf.VolumeId, &v.Joliet.VolumeId, &v.Iso.VolumeId})
    if (id->isEmpty()) *id = label;
  for (QString* id : {&v.Udf.VolumeSetId, &v.Joliet.VolumeSetId, &v.Iso.VolumeSetId})
    if (id->isEmpty()) *id = setId;
  for (TDateTime* d : {&v.Iso.CreationDateTime, &v.Joliet.CreationDateTime, &v.Udf.RecordingDateTime})
    if (*d == 0) *d = created;
  for (TDateTime* d : {&v.Iso.ModificationDateTime, &v.Joliet.ModificationDateTime})
    if (*d == 0) *d = modified;
}

void SetVolumeCreationDate(TVolumeParameters& v, TDateTime local) {
  const TDateTime utc = LocalToUtc(local);
  v.Udf.RecordingDateTime = v.Iso.CreationDateTime = v.Joliet.CreationDateTime = utc;
  v.Udf.TimeBiais = v.Iso.TimeBiais = v.Joliet.TimeBiais = SystemBiasEast();
}

void SetVolumeModificationDate(TVolumeParameters& v, TDateTime local) {
  const TDateTime utc = LocalToUtc(local);
  v.Iso.ModificationDateTime = v.Joliet.ModificationDateTime = utc;
  v.Udf.TimeBiais = v.Iso.TimeBiais = v.Joliet.TimeBiais = SystemBiasEast();
}

void SetVolumeLabel(TVolumeParameters& v, const QString& text) {
  v.Udf.VolumeId = v.Iso.VolumeId = v.Joliet.VolumeId = text;
}

void SetVolumeSetIdentifier(TVolumeParameters& v, const QString& text) {
  v.Udf.VolumeSetId = v.Iso.VolumeSetId = v.Joliet.VolumeSetId = text;
}

bool VolumeHasIso(const TVolumeParameters& v) { return v.Iso.VDLba != 0 && v.Iso.PathTablesSize != 0; }
bool VolumeHasJoliet(const TVolumeParameters& v) { return v.Joliet.VDLba != 0 && v.Joliet.PathTablesSize != 0; }
bool VolumeHasUdf(const TVolumeParameters& v) { return v.Udf.Revision != UDF_NONE; }
