#include "apps/manager/project/ISOImageInfos.h"

#include <QFile>
#include <QFileInfo>
#include <vector>

#include "apps/manager/project/FenwixProject.h"
#include "foundation/system/PathText.h"
#include "image/tree/ImageStream.h"
#include "image/tree/ImageTree.h"

QString WithIsoExtension(const QString& name) {
  // As a save dialog does: the name the user gave stands; only a bare new name gets
  // the default extension. An existing file or folder keeps its name, so that a folder
  // is refused as the target rather than written beside as "X.iso".
  if (name.isEmpty() || !ExtractFileExtPart(name).isEmpty() || QFileInfo::exists(name)) return name;
  return name + QStringLiteral(".iso");
}

TISOImageInfos::TISOImageInfos(TFenwixProject& project)
    : FProject(project), FOriginalISO(std::make_unique<TImageTree>()), FPatchedISO(std::make_unique<TImageTree>()) {}

TISOImageInfos::~TISOImageInfos() = default;

void TISOImageInfos::SetOriginalFile(const QString& v) { FOriginalFile = WithIsoExtension(v); }
void TISOImageInfos::SetPatchedFile(const QString& v) { FPatchedFile = WithIsoExtension(v); }

void TISOImageInfos::ResetOriginalISO() { FOriginalISO = std::make_unique<TImageTree>(); }

void TISOImageInfos::Clear() {
  FOriginalFile.clear();
  FPatchedFile.clear();
  UseCueSheet = CookedSource = CueSheetMode2 = false;
  CueSheetSlices.clear();
}

bool TISOImageInfos::BuildPatchedISOFile() {
  FPatchedISO->Clear();
  FProject.InitImagetree(*FPatchedISO);
  FPatchedISO->SetCacheStrategy(cache_all);
  if (FPatchedFile.isEmpty() || !FProject.PutFsToImageTree(*FPatchedISO)) return false;
  SetVolumeLabel(FPatchedISO->Volume(), FProject.ProjectName());
  const QString cacheFile = FPatchedFile + QStringLiteral(".cache");
  bool ok = FPatchedISO->BuildStructures(cacheFile, true);
  if (ok) {
    TImageStream image(*FPatchedISO, cacheFile);
    QFile out(FPatchedFile);
    ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    std::vector<char> buffer(std::size_t{2048} * 64);
    for (std::int64_t n; ok && (n = image.Read(buffer.data(), static_cast<std::int64_t>(buffer.size()))) > 0;)
      ok = out.write(buffer.data(), n) == n;
  }
  QFile::remove(cacheFile);
  return ok;
}
