#include "image/tree/FindDataTime.h"

#include "image/udf/UdfPrimitives.h"

TOn_Media_File_Time FindDataMediaTimes(const TFindData& Fd) {
  TOn_Media_File_Time t;
  t.Creation_time = FindDataTime(Fd.creationTime);
  t.modification_time = FindDataTime(Fd.lastWriteTime);
  t.Access_time = FindDataTime(Fd.lastAccessTime);
  t.attributes_time = t.Creation_time;
  t.Biais = SystemZoneOffsets().EastMinutesAt(t.modification_time);
  NormaliseMediaTimes(t);
  return t;
}
