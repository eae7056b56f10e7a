#include "dvd/titleset/Ifo.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "dvd/titleset/IfoFieldEncodings.h"
#include "foundation/streams/QelFileStream.h"
#include "foundation/system/Format.h"
#include "foundation/system/PathText.h"
#include "platform/ipc/UniqueFd.h"

TIfo::TIfo() { SetFps(30); }

TIfoPart* TIfo::Part(int i) {
  TIfoPart* const parts[] = {&FP_PGC_Table,         &VMG_PTT_SRPT,       &VMGM_PGCI_UT_Table,    &VMG_PTL_MAIT_Table,
                             &VMG_VTS_ATRT_Table,   &VMG_TXTDT_MG_Table, &VMGM_C_ADT_Table,      &VMGM_VOBU_ADMAP_Table,
                             &VMG_VOBS_Attributes,  &VTS_PTT_SRPT,       &VTS_PGCI_Table,        &VTSM_PGCI_UT_Table,
                             &VTS_TMAPTI_Table,     &VTSM_C_ADT_Table,   &VTSM_VOBU_ADMAP_Table, &VTS_C_ADT_Table,
                             &VTS_VOBU_ADMAP_Table, &VTS_VOBS_Attributes};
  return i >= 0 && i < 18 ? parts[i] : nullptr;
}

void TIfo::SetFps(int Value) {
  TIfoPart::SetFps(Value);
  for (int i = 0; i < 18; ++i) Part(i)->SetFps(Value);
}

void TIfo::LoadFromFile(const QString& Fn) {
  auto stream = TQelFileStream::Create_to_read(Fn);
  if (!stream->Opened()) return;
  FFileName = Fn;
  bool ok = false;
  const int ts = Fn.size() >= 8 ? Fn.mid(Fn.size() - 8, 2).toInt(&ok) : 0;
  FTsIndex = ok && ts >= 0 ? ts : 0;
  LoadFromStream(*stream);
}

int64_t TIfo::LoadFromStream(TStream& S) {
  const int64_t size = S.GetSize() - S.GetPosition();
  return LoadBytes(S, size);
}

int64_t TIfo::LoadFromIsoImageStream(TStream& S, int64_t IfoSize) { return LoadBytes(S, IfoSize); }

int64_t TIfo::LoadBytes(TStream& S, int64_t count) {
  FDummyIfo = false;
  ClearOutOfRange();
  // A size no IFO has is not read: the file is left empty, so it is not good.
  if (count < 0 || count > kMaxIfoSize) count = 0;
  // Every part is unbound first, so none keeps a view of the previous file.
  for (int i = 0; i < 18; ++i) Part(i)->SetTableBase(nullptr, 0);
  ResizeTable(static_cast<int32_t>(count));
  const int64_t got = count > 0 ? S.Read(TableBase(), count) : 0;
  if (got < count) ResizeTable(static_cast<int32_t>(std::max<int64_t>(got, 0)));
  if (!GoodIFO()) return 0;
  BindParts();
  return FDummyIfo ? 0 : TableSize();
}

bool TIfo::BindAtSector(TIfoPart& part, int64_t field) {
  const int64_t offset = int64_t{GetBE32(field)} * kIfoSectorSize;
  if (offset != 0 && offset + 8 > TableSize()) return false;
  return part.SetTableAtOffset(offset);
}

void TIfo::BindParts() {
  VMG_VOBS_Attributes.SetTableAtOffset(VmgiMatField::MenuVideoAttributes);
  if (VTS()) {
    VTS_VOBS_Attributes.SetTableAtOffset(VtsiMatField::TitleVideoAttributes);
    SetFps(VTS_VOBS_Attributes.Standard() == 1 ? 25 : 30);
  } else {
    VTS_VOBS_Attributes.SetTableBase(nullptr, 0);
    SetFps(VMG_VOBS_Attributes.Standard() == 1 ? 25 : 30);
  }
  // Each table must begin inside the file, its header included; the first that
  // does not makes the IFO a dummy and leaves the rest unbound.
  bool ok = true;
  const auto bind = [&](TIfoPart& part, int64_t field) { ok = ok && BindAtSector(part, field); };
  if (VTS()) {
    bind(VTS_PTT_SRPT, VtsiMatField::VTS_PTT_SRPT);
    bind(VTS_PGCI_Table, VtsiMatField::VTS_PGCIT);
    bind(VTSM_PGCI_UT_Table, VtsiMatField::VTSM_PGCI_UT);
    bind(VTS_TMAPTI_Table, VtsiMatField::VTS_TMAPT);
    bind(VTSM_C_ADT_Table, VtsiMatField::VTSM_C_ADT);
    bind(VTSM_VOBU_ADMAP_Table, VtsiMatField::VTSM_VOBU_ADMAP);
    bind(VTS_C_ADT_Table, VtsiMatField::VTS_C_ADT);
    bind(VTS_VOBU_ADMAP_Table, VtsiMatField::VTS_VOBU_ADMAP);
  } else {
    bind(VMG_PTT_SRPT, VmgiMatField::TT_SRPT);
    if (ok) {
      const int64_t fp = FP_PGC_Start();
      ok = (fp == 0 || fp + PgcField::Size <= TableSize()) && FP_PGC_Table.SetTableAtOffset(fp);
    }
    bind(VMGM_PGCI_UT_Table, VmgiMatField::VMGM_PGCI_UT);
    bind(VMG_PTL_MAIT_Table, VmgiMatField::PTL_MAIT);
    bind(VMG_VTS_ATRT_Table, VmgiMatField::VTS_ATRT);
    bind(VMG_TXTDT_MG_Table, VmgiMatField::TXTDT_MG);
    bind(VMGM_C_ADT_Table, VmgiMatField::VMGM_C_ADT);
    bind(VMGM_VOBU_ADMAP_Table, VmgiMatField::VMGM_VOBU_ADMAP);
  }
  // A table whose own header points outside the file is as damaged as a bad pointer.
  FDummyIfo = !ok || OutOfRange();
}

bool TIfo::GoodIFO() const {
  return TableSize() >= kIfoSectorSize && GetByte(VmgiMatField::VersionWord) == 0 &&
         (Header() == QLatin1String("DVDVIDEO-VTS") || Header() == QLatin1String("DVDVIDEO-VMG")) && !FDummyIfo;
}

QString TIfo::Header() const {
  char h[VmgiMatField::IdLength] = {};
  if (!ReadBytes(VmgiMatField::Id, h, sizeof h)) return {};
  return QString::fromLatin1(h, sizeof h).trimmed();
}

void TIfo::SetVTS(bool v) {
  if (Empty()) return;
  WriteBytes(VmgiMatField::Id, v ? "DVDVIDEO-VTS" : "DVDVIDEO-VMG", VmgiMatField::IdLength);
}

float TIfo::VersionNumber() const {
  const uint8_t b = GetByte(VmgiMatField::Version);
  return static_cast<float>((b >> 4) + (b & 15) / 10.0);
}

QString TIfo::VMGProviderID() const {
  char id[VmgiMatField::ProviderIdLength] = {};
  ReadBytes(VmgiMatField::ProviderId, id, sizeof id);
  return QString::fromLatin1(id, static_cast<qsizetype>(strnlen(id, sizeof id))).trimmed();
}

void TIfo::SetVMGProviderID(const QString& v) {
  uint8_t id[VmgiMatField::ProviderIdLength] = {};
  for (qsizetype i = 0; i < v.size() && i < qsizetype{sizeof id}; ++i) id[i] = static_cast<uint8_t>(v[i].unicode());
  WriteBytes(VmgiMatField::ProviderId, id, sizeof id);
}

void TIfo::SaveToFile(const QString& Fn) {
  const QByteArray native = QFile::encodeName(Fn);
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0)
    throw EQelIoError(Format("Cannot create %s: %s", {Fn, QString::fromLocal8Bit(std::strerror(errno))}).toStdString());
  const bool ok = fenwix::platform::WriteAll(fd, TableBase(), static_cast<std::size_t>(TableSize()));
  const int err = errno;
  if (::close(fd) != 0 || !ok)
    throw EQelIoError(
        Format("Cannot write %s: %s", {Fn, QString::fromLocal8Bit(std::strerror(ok ? errno : err))}).toStdString());
  FFileName = Fn;
}

QString TIfo::SaveToTempFile(const QString& Folder) {
  static std::atomic<unsigned> counter{0};
  const QString base =
      IncludeTrailingBackslash(Folder) + (FFileName.isEmpty() ? QStringLiteral("IFO") : ExtractFileNamePart(FFileName));
  for (int attempt = 0; attempt < 1000; ++attempt) {
    QString name = QStringLiteral("%1.%2-%3.TMP").arg(base).arg(::getpid()).arg(counter++);
    const int fd =
        ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0)
      throw EQelIoError(
          Format("Cannot create %s: %s", {name, QString::fromLocal8Bit(std::strerror(errno))}).toStdString());
    const bool ok = fenwix::platform::WriteAll(fd, TableBase(), static_cast<std::size_t>(TableSize()));
    if (::close(fd) != 0 || !ok) {
      ::unlink(QFile::encodeName(name).constData());
      throw EQelIoError(Format("Cannot write %s", {name}).toStdString());
    }
    return name;
  }
  throw EQelIoError(Format("Cannot create a temporary file in %s", {Folder}).toStdString());
}
