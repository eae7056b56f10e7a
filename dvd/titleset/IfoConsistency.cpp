#include "dvd/titleset/IfoConsistency.h"

#include "dvd/titleset/Ifo.h"
#include "dvd/titleset/TitleSetReAllocator.h"

namespace {

// Sector counts of one domain's VOBs as the folder holds them.
struct TDomainSectors {
  int64_t menu = 0;
  int64_t titles = 0;
};

TDomainSectors SectorsOf(const TTitleSetReAllocator& map, int ts) {
  TDomainSectors d;
  d.menu = map.GetVTSM_VOBS_Size(ts);
  if (ts > 0) {
    const int64_t ifo = map.GetLastSectorOfVTSI(ts) + 1;
    d.titles = map.GetLastSectorOfVTS(ts) + 1 - map.GetFirstSectorOfTitleVOBS(ts) - ifo;
  }
  return d;
}

QString Past(const char* what, int index, int64_t sector, int64_t sectors, const char* vobs) {
  return QStringLiteral("%1 %2 reaches sector %3, past the %4 sectors of its %5")
      .arg(QLatin1String(what))
      .arg(index + 1)
      .arg(sector)
      .arg(sectors)
      .arg(QLatin1String(vobs));
}

QString CheckCells(const TCell_Address_Table& t, int64_t sectors, const char* vobs) {
  if (t.Empty()) return {};
  const uint32_t end = t.EndAddress();
  if (end >= CAdtField::Entries - 1 &&
      (int64_t{end} - (CAdtField::Entries - 1)) / CAdtField::EntrySize > t.NumberOfCells())
    return QStringLiteral("its cell address table runs past the end of the file");
  for (int i = 0; i < t.NumberOfCells(); ++i) {
    const uint32_t first = t.GetCellStartSector(i), last = t.GetCellLastSector(i);
    if (first > last || last >= sectors) return Past("cell", i, last, sectors, vobs);
  }
  return {};
}

QString CheckVobus(const TVOBU_Address_Map& m, int64_t sectors, const char* vobs) {
  if (m.Empty()) return {};
  if ((int64_t{m.EndAddress()} + 1) / VobuAdmapField::EntrySize - 1 > m.Count())
    return QStringLiteral("its VOBU address map runs past the end of the file");
  int64_t previous = -1;
  for (int i = 0; i < m.Count(); ++i) {
    const int64_t at = m.GetVobuSector(i);
    if (at >= sectors) return Past("VOBU", i, at, sectors, vobs);
    if (at <= previous) return QStringLiteral("VOBU %1 does not follow VOBU %2").arg(i + 1).arg(i);
    previous = at;
  }
  return {};
}

QString CheckChain(const TPGC_Table& pgc, int index, int64_t sectors, const char* vobs) {
  const int cells = pgc.NumberOfCells();
  if (pgc.NumberOfPrograms() > cells)
    return QStringLiteral("program chain %1 has more programs than cells").arg(index + 1);
  if (cells > 0 && pgc.OffsetToCellPlaybackInfoTable() == 0)
    return QStringLiteral("program chain %1 has cells but no cell table").arg(index + 1);
  for (int p = 0; p < pgc.NumberOfPrograms(); ++p) {
    const int cell = pgc.ProgramMapEntry(p);
    if (cell < 1 || cell > cells)
      return QStringLiteral("program %1 of program chain %2 starts at cell %3 of %4")
          .arg(p + 1)
          .arg(index + 1)
          .arg(cell)
          .arg(cells);
  }
  for (int c = 0; c < cells; ++c) {
    const uint32_t first = pgc.GetCellFirstSector(c), last = pgc.GetCellLastSector(c);
    if (first > last || last >= sectors)
      return QStringLiteral("program chain %1: ").arg(index + 1) + Past("cell", c, last, sectors, vobs);
  }
  return {};
}

QString CheckChains(const TProgramChainList& list, int declared, int64_t sectors, const char* vobs) {
  if (list.Empty()) return {};
  if (declared > list.PGC_Tables_Count())
    return QStringLiteral("its program chain table runs past the end of the file");
  for (int i = 0; i < list.PGC_Tables_Count(); ++i)
    if (QString p = CheckChain(*list.PGC_Table(i), i, sectors, vobs); !p.isEmpty()) return p;
  return {};
}

int DeclaredMenuChains(const TMenu_Program_Chain_Table& t) {
  int n = 0;
  for (int u = 0; u < t.NumberOfLanguageUnits(); ++u) n += t.GetUnitPgcCount(u);
  return n;
}

// Every chapter entry names a chain and a program of it.
QString CheckChapters(const TIfo& ifo) {
  const TVTS_PTT_SRPT_Table& ptt = ifo.VTS_PTT_SRPT;
  const TTitle_Program_Chain_Table& chains = ifo.VTS_PGCI_Table;
  const int titles = ptt.NumberOfTitles();
  const int64_t end = int64_t{ptt.EndAddress()} + 1;
  if (ptt.Empty() || titles == 0) return QStringLiteral("it lists no title");
  if (end > ptt.Available()) return QStringLiteral("its chapter table runs past the end of the file");
  for (int t = 0; t < titles; ++t) {
    const int64_t from = ptt.TitleOffset(t), to = t + 1 < titles ? int64_t{ptt.TitleOffset(t + 1)} : end;
    if (from < VtsPttSrptField::TitleOffsets + VtsPttSrptField::TitleOffsetSize * titles || to > end || to <= from)
      return QStringLiteral("the chapters of title %1 lie outside its chapter table").arg(t + 1);
    for (int64_t at = from; at + VtsPttSrptField::PartSize <= to; at += VtsPttSrptField::PartSize) {
      const int pgcn = ptt.GetBE16(at + VtsPttSrptField::PartPgcn), pgn = ptt.GetBE16(at + VtsPttSrptField::PartPgn);
      const bool chain = pgcn >= 1 && pgcn <= chains.PGC_Tables_Count();
      if (!chain || pgn < 1 || pgn > chains.PGC_Table(pgcn - 1)->NumberOfPrograms())
        return QStringLiteral("a chapter of title %1 points to program %2 of program chain %3, which does not exist")
            .arg(t + 1)
            .arg(pgn)
            .arg(pgcn);
    }
  }
  return {};
}

QString TitleSetInconsistency(const TIfo& ifo, const TTitleSetReAllocator& map) {
  const int ts = ifo.TsIndex();
  if (ts < 1 || ts > map.TsCount()) return QStringLiteral("title set %1 is not in the folder").arg(ts);
  const TDomainSectors d = SectorsOf(map, ts);
  const char* titleVobs = "title VOBs";
  const char* menuVob = "menu VOB";
  for (const QString& p :
       {CheckChapters(ifo),
        CheckChains(ifo.VTS_PGCI_Table, ifo.VTS_PGCI_Table.NumberOfProgramChains(), d.titles, titleVobs),
        CheckCells(ifo.VTS_C_ADT_Table, d.titles, titleVobs), CheckVobus(ifo.VTS_VOBU_ADMAP_Table, d.titles, titleVobs),
        CheckChains(ifo.VTSM_PGCI_UT_Table, DeclaredMenuChains(ifo.VTSM_PGCI_UT_Table), d.menu, menuVob),
        CheckCells(ifo.VTSM_C_ADT_Table, d.menu, menuVob), CheckVobus(ifo.VTSM_VOBU_ADMAP_Table, d.menu, menuVob)})
    if (!p.isEmpty()) return p;
  return {};
}

QString ManagerInconsistency(const TIfo& ifo, const TTitleSetReAllocator& map) {
  const int sets = ifo.VMGNumberOfTitleSets();
  for (int ts = 1; ts <= sets; ++ts)
    if (ts > map.TsCount() || map.GetLastSectorOfVTSI(ts) < 0)
      return QStringLiteral("it names title set %1, whose %2 is missing").arg(ts).arg(IfoFileName(ts));
  const TVMG_PTT_SRPT_Table& titles = ifo.VMG_PTT_SRPT;
  if (titles.NumberOfTitles() == 0) return QStringLiteral("it lists no title");
  if (titles.NumberOfTitles() > titles.TitlesHeld())
    return QStringLiteral("its title table runs past the end of the file");
  for (int j = 0; j < titles.TitlesHeld(); ++j) {
    const int ts = titles.GetTitleSetNumber(j);
    if (ts < 1 || ts > sets)
      return QStringLiteral("title %1 lies in title set %2, of %3 title sets").arg(j + 1).arg(ts).arg(sets);
    if (titles.TitleNumberInTitleSet(j) < 1) return QStringLiteral("title %1 has no title number").arg(j + 1);
  }
  const int64_t menu = SectorsOf(map, 0).menu;
  const char* menuVob = "menu VOB";
  for (const QString& p :
       {CheckChains(ifo.VMGM_PGCI_UT_Table, DeclaredMenuChains(ifo.VMGM_PGCI_UT_Table), menu, menuVob),
        CheckCells(ifo.VMGM_C_ADT_Table, menu, menuVob), CheckVobus(ifo.VMGM_VOBU_ADMAP_Table, menu, menuVob)})
    if (!p.isEmpty()) return p;
  return {};
}

}  // namespace

QString IfoInconsistency(const TIfo& Ifo, const TTitleSetReAllocator& Map) {
  if (!Ifo.GoodIFO()) return QStringLiteral("its header or table pointers are damaged");
  QString problem = Ifo.VTS() ? TitleSetInconsistency(Ifo, Map) : ManagerInconsistency(Ifo, Map);
  if (!problem.isEmpty()) return problem;
  // A field read above that lay outside the file is damage too.
  if (Ifo.OutOfRange()) return QStringLiteral("its tables run past the end of the file");
  return {};
}

QString VobSequenceProblem(const std::function<bool(const QString&)>& Present) {
  const auto vob = [](int ts, int k) { return QString::asprintf("VTS_%.2d_%d.VOB", ts, k); };
  for (int ts = 1; ts <= TTitleSetReAllocator::kMaxTitleSet; ++ts) {
    const bool hasIfo = Present(IfoFileName(ts));
    for (int k = 0; k <= 9; ++k) {
      if (!Present(vob(ts, k))) continue;
      if (!hasIfo) return QStringLiteral("%1 belongs to no %2").arg(vob(ts, k), IfoFileName(ts));
      if (k >= 2 && !Present(vob(ts, k - 1))) return QStringLiteral("%1 follows no %2").arg(vob(ts, k), vob(ts, k - 1));
    }
  }
  return {};
}
