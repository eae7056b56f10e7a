// The ISO 9660 and Joliet side of a folder: directory tables and path tables.

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

#include "platform/base/QelError.h"
#include "image/iso/IsoNames.h"
#include "image/iso/IsoRecords.h"
#include "image/tree/DirEntry.h"
#include "image/tree/ImageTree.h"
#include "image/tree/SectorPadding.h"
#include "image/udf/UdfPrimitives.h"

namespace {

// Stem then extension, both ordinal; the extension starts at the last ".". The parts
// are views: a sort compares each name many times.
bool RecordOrderLess(QStringView a, QStringView b) {
  const auto split = [](QStringView t) {
    const qsizetype dot = t.lastIndexOf(u'.');
    return dot < 0 ? std::pair(t, QStringView()) : std::pair(t.left(dot), t.mid(dot + 1));
  };
  const auto [sa, ea] = split(a);
  const auto [sb, eb] = split(b);
  if (const int c = sa.compare(sb); c != 0) return c < 0;
  return ea.compare(eb) < 0;
}

// The same order over the ISO names in place, without copies.
bool IsoRecordOrderLess(QByteArrayView a, QByteArrayView b) {
  const auto split = [](QByteArrayView t) {
    const std::string_view s(t.data(), static_cast<std::size_t>(t.size()));
    const std::size_t dot = s.rfind('.');
    return dot == std::string_view::npos ? std::pair(s, std::string_view())
                                         : std::pair(s.substr(0, dot), s.substr(dot + 1));
  };
  const auto [sa, ea] = split(a);
  const auto [sb, eb] = split(b);
  if (sa != sb) return sa < sb;
  return ea < eb;
}

// ECMA-119 6.9.1: identifiers compare as if the shorter were padded with spaces (in
// Joliet, UCS-2 spaces).
bool PathIdentifierLess(const QByteArray& a, const QByteArray& b, bool joliet) {
  const qsizetype n = std::max(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const auto pad = static_cast<std::uint8_t>(joliet && i % 2 == 0 ? 0x00 : 0x20);
    const std::uint8_t x = i < a.size() ? static_cast<std::uint8_t>(a[i]) : pad;
    const std::uint8_t y = i < b.size() ? static_cast<std::uint8_t>(b[i]) : pad;
    if (x != y) return x < y;
  }
  return false;
}

std::span<const std::uint8_t> Bytes(const QByteArray& b) {
  return {reinterpret_cast<const std::uint8_t*>(b.constData()), static_cast<std::size_t>(b.size())};
}

}  // namespace

QByteArray TDirEntry::RecordIdentifier(bool Joliet) const {
  const bool cgms = FTree->IncludeCGMSInISO;
  if (Joliet)
    return JolietBytes(JolietIdentifier().left(cgms ? kJolietIdentifierCapCharsCgms : kJolietIdentifierCapChars));
  return CompIsoName().left(cgms ? kIsoIdentifierCapCgms : kIsoIdentifierCap);
}

std::size_t TDirEntry::DirectoryRecordSize(bool Joliet) const {
  return IsoDirRecordLength(static_cast<std::size_t>(RecordIdentifier(Joliet).size()), FTree->IncludeCGMSInISO);
}

std::size_t TDirEntry::WriteDirectoryRecord(TStream& S, bool Joliet, std::int64_t& pos) {
  const QByteArray id = RecordIdentifier(Joliet);
  TIsoDirRecordFields f;
  f.Extent = Joliet ? FJolietDirectoryRecordTableLba : FIsoDirectoryRecordTableLba;
  f.DataLength = Joliet ? FJolietDirectoryRecordTableLength : FIsoDirectoryRecordTableLength;
  f.ModifiedUtc = FTime.modification_time;
  f.BiasMinutes = FTime.Biais;
  f.Flags = static_cast<std::uint8_t>(kIsoFlagDirectory | ((FAttributes & FILE_ATTRIBUTE_HIDDEN) ? kIsoFlagHidden : 0));
  f.Identifier = Bytes(id);
  f.Cgms = FTree->IncludeCGMSInISO;
  return WriteTableRecord(S, pos, f);
}

std::size_t TDirEntry::BuildRootDirectoryRecord(std::uint8_t* p, bool Joliet, bool Cgms, bool DoubleDot) const {
  const TDirEntry& of = DoubleDot && FParentDir ? *FParentDir : *this;
  const std::uint8_t id = DoubleDot ? 1 : 0;
  TIsoDirRecordFields f;
  f.Extent = Joliet ? of.FJolietDirectoryRecordTableLba : of.FIsoDirectoryRecordTableLba;
  f.DataLength = Joliet ? of.FJolietDirectoryRecordTableLength : of.FIsoDirectoryRecordTableLength;
  f.ModifiedUtc = of.FTime.modification_time;
  f.BiasMinutes = of.FTime.Biais;
  f.Flags = kIsoFlagDirectory;
  f.Identifier = std::span(&id, 1);
  f.Cgms = Cgms;
  return WriteIsoDirRecord(std::span(p, Cgms ? 40 : 34), f);
}

void TDirEntry::AppendRecordOrder(bool Joliet, std::vector<TBaseEntry*>& list) const {
  const auto first = static_cast<std::ptrdiff_t>(list.size());
  for (auto& d : FDirList) list.push_back(d.get());
  for (auto& f : FFileList) list.push_back(f.get());
  const auto begin = list.begin() + first;
  if (!Joliet) {
    std::sort(begin, list.end(), [](TBaseEntry* a, TBaseEntry* b) {
      return IsoRecordOrderLess(a->CompIsoNameView(), b->CompIsoNameView());
    });
    return;
  }
  // The identifiers are made once each, not at every comparison.
  std::vector<std::pair<QString, TBaseEntry*>> keyed;
  keyed.reserve(static_cast<std::size_t>(list.end() - begin));
  for (auto it = begin; it != list.end(); ++it) keyed.emplace_back((*it)->JolietIdentifier(), *it);
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return RecordOrderLess(a.first, b.first); });
  std::transform(keyed.begin(), keyed.end(), begin, [](const auto& k) { return k.second; });
}

std::uint32_t TDirEntry::TableSize(std::span<TBaseEntry* const> order, bool Joliet) const {
  std::int64_t pos = FTree->IncludeCGMSInISO ? 80 : 68;
  for (TBaseEntry* e : order) pos = e->PlaceDirectoryRecords(pos, Joliet);
  return static_cast<std::uint32_t>(pos);
}

std::uint32_t TDirEntry::ComputeIsoDirectoryTableAllocation(bool Joliet, std::uint32_t& lba, TTableOrder& Order) {
  // Indexes, not iterators: the folders below append to the same list.
  const std::size_t first = Order.Entries.size();
  AppendRecordOrder(Joliet, Order.Entries);
  const std::size_t count = Order.Entries.size() - first;
  const std::uint32_t sectors = SectorCount(TableSize(std::span(Order.Entries).subspan(first, count), Joliet));
  (Joliet ? FJolietDirectoryRecordTableLba : FIsoDirectoryRecordTableLba) = lba;
  (Joliet ? FJolietDirectoryRecordTableLength : FIsoDirectoryRecordTableLength) = sectors * kSector;
  lba += sectors;
  std::uint32_t total = sectors;
  for (std::size_t i = first; i < first + count; ++i)
    if (TBaseEntry* e = Order.Entries[i]; e->IsDirectory())
      total += static_cast<TDirEntry*>(e)->ComputeIsoDirectoryTableAllocation(Joliet, lba, Order);
  return total;
}

std::int64_t TDirEntry::WriteIsoDirectoryTable(TStream& S, bool Joliet, std::uint32_t& Lba_Check, TTableOrder& Order) {
  const std::size_t count = FDirList.size() + FFileList.size();
  if (Order.Next + count > Order.Entries.size()) throw std::logic_error("Directory table written without its layout");
  const std::span<TBaseEntry* const> order = std::span(Order.Entries).subspan(Order.Next, count);
  Order.Next += count;
  const bool cgms = FTree->IncludeCGMSInISO;
  std::array<std::uint8_t, 80> dots{};
  std::size_t n = BuildRootDirectoryRecord(dots.data(), Joliet, cgms, false);
  n += BuildRootDirectoryRecord(dots.data() + n, Joliet, cgms, true);
  S.WriteBuffer(dots.data(), static_cast<std::int64_t>(n));
  std::int64_t pos = static_cast<std::int64_t>(n);
  for (TBaseEntry* e : order) e->WriteDirectoryRecord(S, Joliet, pos);
  const std::int64_t bytes = pos + PadToSector(S);
  Lba_Check += static_cast<std::uint32_t>(bytes / kSector);
  std::int64_t total = bytes;
  for (TBaseEntry* e : order)
    if (e->IsDirectory()) total += static_cast<TDirEntry*>(e)->WriteIsoDirectoryTable(S, Joliet, Lba_Check, Order);
  return total;
}

int TDirEntry::Udf_directory_link_count() const {
  int depth = 0;
  for (const TDirEntry* p = FParentDir; p; p = p->FParentDir) ++depth;
  return depth;
}

// A folder's path-table identifier is its directory record's: readers that walk the
// path table look the folder up by it.
QByteArray TDirEntry::PathIdentifier(bool Joliet) const { return FRoot ? QByteArray() : RecordIdentifier(Joliet); }

std::uint32_t TDirEntry::IsoPathTableSize(bool Joliet) {
  std::uint32_t size =
      static_cast<std::uint32_t>(IsoPathTableEntryLength(static_cast<std::size_t>(PathIdentifier(Joliet).size())));
  for (auto& d : FDirList) size += d->IsoPathTableSize(Joliet);
  return size;
}

std::vector<TDirEntry*> TDirEntry::NumberPathTable(bool Joliet) {
  // ECMA-119 6.9.1: by level, then by parent number, then by identifier. Taking the
  // folders level by level, each one's subfolders sorted, gives exactly that order.
  std::vector<TDirEntry*> order{this};
  for (std::size_t i = 0; i < order.size(); ++i) {
    TDirEntry* d = order[i];
    (Joliet ? d->Fjoliet_dir_index : d->Fiso_dir_index) = static_cast<std::uint32_t>(i + 1);
    const std::size_t first = order.size();
    for (auto& sub : d->FDirList) order.push_back(sub.get());
    std::sort(order.begin() + static_cast<std::ptrdiff_t>(first), order.end(), [Joliet](TDirEntry* a, TDirEntry* b) {
      return PathIdentifierLess(a->PathIdentifier(Joliet), b->PathIdentifier(Joliet), Joliet);
    });
  }
  return order;
}

void TDirEntry::WritePathTable(TStream& S, std::uint32_t& CurrentIsoSector, bool Joliet) {
  const std::vector<TDirEntry*> all = NumberPathTable(Joliet);
  // Parent numbers are 16 bits; the layout refuses larger trees before this point.
  if (all.size() > kIsoPathTableMaxFolders) throw EQelBadInput("Too many folders for a path table");
  FTree->SetDirCounter(static_cast<std::uint32_t>(all.size()));
  for (const TPathTableOrder order : {TPathTableOrder::LittleEndian, TPathTableOrder::BigEndian}) {
    std::int64_t bytes = 0;
    for (TDirEntry* d : all) {
      std::array<std::uint8_t, 8 + 256> entry{};
      const QByteArray id = d->PathIdentifier(Joliet);
      const TDirEntry* parent = d->FParentDir ? d->FParentDir : d;
      const std::size_t n = WriteIsoPathTableEntry(
          entry, order, Joliet ? d->FJolietDirectoryRecordTableLba : d->FIsoDirectoryRecordTableLba,
          static_cast<std::uint16_t>(Joliet ? parent->Fjoliet_dir_index : parent->Fiso_dir_index), Bytes(id));
      S.WriteBuffer(entry.data(), static_cast<std::int64_t>(n));
      bytes += static_cast<std::int64_t>(n);
    }
    PadToSector(S);
    CurrentIsoSector += static_cast<std::uint32_t>(SectorCount64(bytes));
  }
}
