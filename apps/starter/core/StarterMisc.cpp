#include "apps/starter/core/StarterMisc.h"

#include "apps/launch/ProgramLocators.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/settings/QelProduct.h"
#include "foundation/system/PathText.h"

namespace {

const QString kSuitePage = QStringLiteral("fenwixdvd/fenwixdvd.php");
const QString kPelmarkPage = QStringLiteral("pelmark/pelmark.php");

void Add(TStarterItemGroups& groups, E_StarterGroup group, const char* ref, const char* name,
         TStarterItem::TGetEXEProc locator, const char* cmdLine, const QString& url, const char* description) {
  groups.Group(group).Items.push_back(std::make_unique<TStarterItem>(QString::fromLatin1(ref), QString::fromUtf8(name),
                                                                     std::move(locator), QString::fromLatin1(cmdLine),
                                                                     url, QString::fromUtf8(description)));
}

}  // namespace

TStarterItem::TStarterItem(const QString& Ref, const QString& Name, TGetEXEProc GetEXEProc, const QString& CmdLine,
                           const QString& URL, const QString& Decription)
    : FRef(Ref),
      FOriginalName(Name),
      FTranslatedName(Name),
      FOriginalDecription(Decription),
      FTranslatedDescription(Decription),
      FCmdLine(CmdLine),
      FURL(URL),
      FGetEXEProc(std::move(GetEXEProc)) {
  FProgram = FGetEXEProc ? FGetEXEProc() : QString();
  FInstalled = ProgramInstalled(FProgram);
  if (!FProgram.isEmpty())
    FProductInfo = FindProductInTable(ProductTable(), ExtractFileBaseName(FProgram), std::nullopt);
}

QString TStarterItem::Picture() const {
  return (FInstalled ? QStringLiteral("IMG_START_") : QStringLiteral("IMG_DOWNLOAD_")) + FRef;
}

QString TStarterItem::FullFURL(const QString& site) const {
  return site + QStringLiteral("/products/") + FURL + QStringLiteral("?from=starter_v5");
}

QStringList TStarterItem::Arguments() const { return FCmdLine.isEmpty() ? QStringList() : QStringList{FCmdLine}; }

TStarterItemGroups::TStarterItemGroups() {
  for (E_StarterGroup g : {E_StarterGroup::Sg_Data, E_StarterGroup::Sg_Video, E_StarterGroup::Sg_Audio,
                           E_StarterGroup::Sg_Tools, E_StarterGroup::Sg_Extras})
    Groups.push_back(std::make_unique<TStarterItemGroup>(g));

  using G = E_StarterGroup;
  Add(*this, G::Sg_Data, "CREATEDATA", "Create a Data disk", GetManagerPath, "/ptype=data", kSuitePage,
      "Start a data project to backup your music, video, data files...");
  Add(*this, G::Sg_Data, "MULTISESSION", "Start/continue a multisession disc", GetManagerPath, "/ptype=MULTISESSION",
      kSuitePage,
      "Start a new multisession project or import previous session from existing disc to add more data files...");
  // The Scheduler's page is kept as the product pages list it.
  Add(*this, G::Sg_Data, "SCHEDULER", "Schedule a backup", GetSchedulerPath, "", kPelmarkPage,
      "Schedule a backup to keep important data");
  Add(*this, G::Sg_Data, "CREATEISO", "Create an ISO image", GetManagerPath, "/ptype=createiso", kSuitePage,
      "Create an ISO image using your own files");
  Add(*this, G::Sg_Data, "BURNISO", "Burn an ISO image", GetManagerPath, "/ptype=burniso", kSuitePage,
      "Load an ISO image file then burn it");
  Add(*this, G::Sg_Video, "CREATEDVD", "Burn a DVD Video", GetManagerPath, "/ptype=videodvd", kSuitePage,
      "Create your own DVD Video structure then burn it");
  Add(*this, G::Sg_Video, "CREATEBLURAY", "Burn a Blu-ray Video", GetManagerPath, "/ptype=videobluray", kSuitePage,
      "Create your own Blu-ray Video structure then burn it");
  Add(*this, G::Sg_Audio, "CREATEAUDIO", "Create an Audio CD", GetManagerPath, "/ptype=audiocd", kSuitePage,
      "Create an Audio CD using your music files");
  Add(*this, G::Sg_Audio, "CREATEMP3", "Create an MP3 disc", GetManagerPath, "/ptype=audiomp3", kSuitePage,
      "Convert and burn your favorite music in high quality MP3 format to play them anywhere (audio car unit, "
      "DivX® player, Playstation® 3, XBOX® 360...)");
  Add(*this, G::Sg_Tools, "ERASER", "Erase a disc", GetEraserPath, "", kSuitePage,
      "Launch Qel Eraser to format your discs");
  Add(*this, G::Sg_Tools, "PELMARK", "Get disc and burner informations", GetPelmarkPath, "", kPelmarkPage,
      "Retrieve a lot of usefull informations about your discs and burners");
  Add(*this, G::Sg_Tools, "TUNER", "Change general settings", GetTunerPath, "", kSuitePage,
      "Modify FenwixDVD settings (interface and burn engine)");
  Add(*this, G::Sg_Tools, "KORVDRV", "Check burn driver", GetKorvSetupPath, "", kSuitePage,
      "Check burn layer status and send some commands to your burner");
}

TStarterItemGroup& TStarterItemGroups::Group(E_StarterGroup group) const { return *Groups.at(size_t(group)); }

void TStarterItemGroups::UpdateTranslation() {
  for (const auto& group : Groups) {
    for (const auto& item : group->Items) {
      item->FTranslatedName = LocaliseText(item->FOriginalName);
      item->FTranslatedDescription = LocaliseText(item->FOriginalDecription);
    }
  }
}

QStringList StarterGroupCaptions() {
  return {PassText(QStringLiteral("Data")), PassText(QStringLiteral("Video")), PassText(QStringLiteral("Music")),
          PassText(QStringLiteral("Tools")), PassText(QStringLiteral("Extras"))};
}

std::vector<QPoint> StarterButtonPositions(size_t count) {
  static const std::vector<std::vector<QPoint>> rows{
      {},
      {{230, 160}},
      {{135, 160}, {325, 160}},
      {{230, 60}, {420, 220}, {50, 220}},
      {{230, 60}, {420, 160}, {230, 260}, {50, 160}},
      {{345, 70}, {415, 190}, {230, 260}, {42, 190}, {135, 70}},
  };
  return rows[std::min(count, rows.size() - 1)];
}
