#include "image/read/IsoTreeReader.h"

#include <exception>
#include <set>

#include "image/iso/IsoBytes.h"
#include "image/iso/IsoRecords.h"
#include "image/udf/UdfPrimitives.h"

namespace {

using Bytes = std::span<const std::uint8_t>;
constexpr std::size_t kMinRecord = 34;

QString JolietText(Bytes b) {
  QString text;
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) text += QChar(GetBigEndian16(b.subspan(i)));
  return text;
}

QString FolderName(Bytes id, bool joliet) {
  if (joliet) {
    if (id.size() < 2) return {};
    const QString name = JolietText(id);
    return name == QString(QChar(0)) ? QString() : name;
  }
  if (id.empty() || id[0] <= 31) return {};
  return QString::fromLatin1(reinterpret_cast<const char*>(id.data()), static_cast<qsizetype>(id.size()));
}

TOn_Media_File_Time RecordTimes(const TIsoDirRecordInfo& r) {
  TOn_Media_File_Time t;
  if (r.RecordedUtc != 0) {
    t.Biais = r.BiasMinutes;
    SetAllMediaTimes(t, r.RecordedUtc);
  }
  return t;
}

class TDirectoryWalk {
 public:
  TDirectoryWalk(TFsReadState& state, TImportedDir& dir, bool joliet) : FState(state), FDir(dir), FJoliet(joliet) {}

  bool Read(std::uint32_t extent) {
    std::vector<std::uint8_t> table;
    if (!FState.Src.Read(extent, 1, table)) return Fail(QStringLiteral("unreadable"), extent);
    if (table[0] < kMinRecord) return Fail(QStringLiteral("without a first record"), extent);
    const std::uint32_t length = GetLittleEndian32(Bytes(table).subspan(IsoDirField::DataLength));
    if (length > TFsReadState::kMaxDirectoryBytes) return Fail(QStringLiteral("too large"), extent);
    const std::uint32_t sectors = SectorCount(length);
    if (sectors > 1) {
      std::vector<std::uint8_t> rest;
      if (!FState.Src.Read(extent + 1, sectors - 1, rest)) return Fail(QStringLiteral("unreadable"), extent);
      table.insert(table.end(), rest.begin(), rest.end());
    }
    return Walk(table, length == 0 ? kFsSectorSize : length, extent);
  }

 private:
  bool Fail(const QString& why, std::uint32_t extent) {
    FState.Log << QStringLiteral("Directory records at sector %1 %2").arg(extent).arg(why);
    return false;
  }

  bool Walk(Bytes table, std::size_t length, std::uint32_t extent) {
    const std::size_t end = std::min(length, table.size());
    bool first = true, ok = true;
    for (std::size_t at = 0; at < end;) {
      const std::uint8_t len = table[at];
      if (len == 0) {
        if (at % kFsSectorSize == 0) break;
        at = (at / kFsSectorSize + 1) * kFsSectorSize;
        continue;
      }
      // A record never crosses a sector (ECMA-119 6.8.1.1).
      if (len < kMinRecord || at + len > end || at / kFsSectorSize != (at + len - 1) / kFsSectorSize) {
        ok = Fail(QStringLiteral("hold a broken record"), extent);
        break;
      }
      TIsoDirRecordInfo r;
      try {
        r = ReadIsoDirRecord(table.subspan(at, len));
      } catch (const std::exception&) {
        ok = Fail(QStringLiteral("hold a broken record"), extent);
        break;
      }
      if (r.Flags & kIsoFlagDirectory) {
        if (first) FDir.Times = RecordTimes(r);
      } else if (!AddFileRecord(r)) {
        ok = false;
        break;
      }
      first = false;
      at += len + (len & 1);
    }
    FinishPending();
    return ok;
  }

  bool AddFileRecord(const TIsoDirRecordInfo& r) {
    const QString name = IsoRecordFileName(r.Identifier, FJoliet);
    const Tfile_fragment fragment{r.Extent, SectorCount(r.DataLength), r.DataLength};
    if (FPending && FPending->Name == name) {
      FPending->Fragments.push_back(fragment);
      FPending->Size += r.DataLength;
    } else {
      FinishPending();
      if (!FState.TakeEntry()) return false;
      TImportedFile f;
      f.Name = name;
      f.Times = RecordTimes(r);
      f.Size = r.DataLength;
      f.Fragments.push_back(fragment);
      f.Attributes = (r.Flags & kIsoFlagHidden) ? 2 : 0;
      FPending = std::move(f);
    }
    if (!(r.Flags & kIsoFlagMultiExtent)) FinishPending();
    return true;
  }

  void FinishPending() {
    if (!FPending) return;
    if (!FPending->Name.isEmpty()) FDir.Files.push_back(std::move(*FPending));
    FPending.reset();
  }

  TFsReadState& FState;
  TImportedDir& FDir;
  bool FJoliet;
  std::optional<TImportedFile> FPending;
};

}  // namespace

QString IsoRecordFileName(Bytes id, bool joliet) {
  QString name;
  if (joliet) {
    if (id.size() >= 2) name = JolietText(id);
  } else {
    name = QString::fromLatin1(reinterpret_cast<const char*>(id.data()), static_cast<qsizetype>(id.size()));
  }
  if (name.size() >= 2 && name[name.size() - 2] == QChar(';')) name.chop(2);
  return name;
}

bool ReadLPathTable(TFsReadState& state, const TScannedIsoVolume& volume, bool joliet, TImportedDir& root) {
  const std::uint32_t size = volume.PathTablesSize;
  std::vector<std::uint8_t> table;
  if (size == 0 || size > TFsReadState::kMaxPathTableBytes ||
      !state.Src.Read(volume.LPathTableLba, SectorCount(size), table)) {
    state.Log << QStringLiteral("Path table at sector %1 unreadable").arg(volume.LPathTableLba);
    return false;
  }
  TOn_Media_File_Time scratch;
  scratch.Biais = -TimeZoneBias();
  // Folders by path-table number; a parent always comes before its children.
  std::vector<TImportedDir*> byNumber{nullptr};
  std::set<std::uint32_t> extentsRead;
  bool ok = true;
  const Bytes t = Bytes(table).first(size);
  for (std::size_t at = 0; at + IsoPathField::Identifier <= t.size();) {
    const std::uint8_t len = t[at];
    if (len == 0 || at + IsoPathField::Identifier + len > t.size()) break;
    if (byNumber.size() > 0xFFFF) {
      state.Log << QStringLiteral("Path table has more than 65535 folders");
      return false;
    }
    const int number = static_cast<int>(byNumber.size());
    const std::uint32_t extent = GetLittleEndian32(t.subspan(at + IsoPathField::Location));
    const std::uint16_t parent = GetLittleEndian16(t.subspan(at + IsoPathField::Parent));
    const QString name = FolderName(t.subspan(at + IsoPathField::Identifier, len), joliet);
    at += IsoPathField::Identifier + len + (len & 1);

    TImportedDir* dir = &root;
    if (!name.isEmpty()) {
      TImportedDir* up = parent >= 1 && parent < number ? byNumber[parent] : nullptr;
      if (!up || !state.TakeEntry()) {
        if (!up) state.Log << QStringLiteral("Folder \"%1\" has no parent in the path table").arg(name);
        byNumber.push_back(nullptr);
        ok = false;
        continue;
      }
      dir = up->FindDir(name);
      if (dir)
        dir->OnMediaDirIndex = number;
      else
        dir = &up->AddDir(name, scratch, number);
    } else {
      root.OnMediaDirIndex = number;
    }
    byNumber.push_back(dir);
    // Two entries naming one table would read its files twice.
    if (extentsRead.insert(extent).second && !TDirectoryWalk(state, *dir, joliet).Read(extent)) ok = false;
  }
  return ok;
}
