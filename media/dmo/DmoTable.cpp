/*
 * Maps a codec id to a decoder library and hands out objects from that library's class factory.
 * Both lookups walk the rows in table order and load a row on the way when it lists the codec, so
 * a later row is the fallback when an earlier one fails. What a row has loaded is cached in the
 * row itself and read or changed under one mutex, until the unload call puts the rows back to
 * their starting state.
 */
#include "media/dmo/DmoTable.h"

#include <array>
#include <mutex>

#include "platform/modules/VirtualModules.h"

using namespace fenwix::platform;

namespace {

// DllGetClassObject gets these ids and must recognise them, so they have to stay equal to the ones
// in DmoModules.cpp.
constexpr GUID kWmvDecod{0x82D353DF, 0x90BD, 0x4382, {0x8B, 0xC2, 0x3F, 0x61, 0x92, 0xB7, 0x6E, 0x34}};
constexpr GUID kWmvDmod{0xC9BFBCCF, 0xE60E, 0x4588, {0xA3, 0xDF, 0x5A, 0x03, 0xB1, 0xFD, 0x95, 0x85}};
constexpr GUID kWmvAdvd{0x03BE3AC4, 0x84B7, 0x4E0E, {0xA7, 0x8D, 0xD3, 0x52, 0x4E, 0x60, 0x39, 0x5A}};
constexpr GUID kWmsDmod{0x7BAFB3B1, 0xD8F4, 0x4279, {0x92, 0x53, 0x27, 0xDA, 0x42, 0x31, 0x08, 0xDE}};
constexpr GUID kWmspDmod{0x874131CB, 0x4ECC, 0x443B, {0x89, 0x48, 0x74, 0x6B, 0x89, 0x59, 0x5D, 0x20}};
constexpr GUID kWmaDmod{0x2EEB4ADF, 0x4578, 0x4D10, {0xBC, 0xA7, 0xBB, 0x95, 0x5F, 0x56, 0x32, 0x0A}};

struct TDmoEntry {
  const char* dll;
  GUID clsid;
  // Unused places at the end are zero, which is AV_CODEC_ID_NONE; Lists therefore refuses that id,
  // or it would match nearly any row.
  std::array<AVCodecID, 5> ids;
  // Module and factory are both set in Loaded and both null in the other two states.
  enum class EState { NotLoaded, Loaded, Failed } state = EState::NotLoaded;
  TVirtualModule* module = nullptr;
  IClassFactory* factory = nullptr;
};

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

std::array<TDmoEntry, 8>& Rows() {
  using enum AVCodecID;
  static std::array<TDmoEntry, 8> rows{{
      {"wmvdecod.dll",
       kWmvDecod,
       {AV_CODEC_ID_VC1, AV_CODEC_ID_WMV1, AV_CODEC_ID_WMV2, AV_CODEC_ID_WMV3, AV_CODEC_ID_VC1IMAGE}},
      {"wvc1dmod.dll", kWmvDmod, {AV_CODEC_ID_VC1}},
      {"wmvdmod.dll", kWmvDmod, {AV_CODEC_ID_WMV3, AV_CODEC_ID_WMV2, AV_CODEC_ID_WMV1}},
      {"wmvadvd.dll", kWmvAdvd, {AV_CODEC_ID_VC1IMAGE}},
      {"wmvsdecd.dll", kWmsDmod, {AV_CODEC_ID_MSS2}},
      {"wmsdmod.dll", kWmsDmod, {AV_CODEC_ID_MSS2}},
      {"wmspdmod.dll", kWmspDmod, {AV_CODEC_ID_WMAVOICE}},
      {"wmadmod.dll", kWmaDmod, {AV_CODEC_ID_WMAV1, AV_CODEC_ID_WMAV2, AV_CODEC_ID_WMAPRO, AV_CODEC_ID_WMALOSSLESS}},
  }};
  return rows;
}

bool Lists(const TDmoEntry& row, AVCodecID id) {
  for (AVCodecID listed : row.ids)
    if (listed == id && id != AV_CODEC_ID_NONE) return true;
  return false;
}

// Under the table lock.
bool LoadDmoClassFactory(TDmoEntry& row) {
  if (row.state == TDmoEntry::EState::Failed) return false;
  if (row.state == TDmoEntry::EState::Loaded) return row.factory != nullptr;
  int code = 0;
  row.module = LoadModule(row.dll, code);
  if (row.module) {
    const auto get = reinterpret_cast<TDllGetClassObject>(GetModuleExport(row.module, "DllGetClassObject"));
    void* factory = nullptr;
    // A row counts as loaded only with S_OK and a factory that is not null.
    if (get && get(row.clsid, IID_IClassFactory, &factory) == S_OK && factory) {
      row.factory = static_cast<IClassFactory*>(factory);
      row.state = TDmoEntry::EState::Loaded;
      return true;
    }
    // Without a factory the library is of no use, so a failed row keeps no module.
    FreeModule(row.module);
    row.module = nullptr;
  }
  row.state = TDmoEntry::EState::Failed;
  return false;
}

}  // namespace

bool HaveDmoDecoder(AVCodecID id) {
  const std::lock_guard guard(TableLock());
  for (TDmoEntry& row : Rows())
    if (Lists(row, id) && LoadDmoClassFactory(row)) return true;
  return false;
}

IUnknown* CreateDmoInstance(AVCodecID id) {
  const std::lock_guard guard(TableLock());
  for (TDmoEntry& row : Rows()) {
    if (!Lists(row, id) || !LoadDmoClassFactory(row)) continue;
    void* object = nullptr;
    // A failed creation leaves the row loaded and the search goes on with the next row that lists
    // the codec.
    if (row.factory->CreateInstance(nullptr, IID_IUnknown, &object) == S_OK && object)
      return static_cast<IUnknown*>(object);
  }
  return nullptr;
}

void UnloadAllDmos() {
  const std::lock_guard guard(TableLock());
  for (TDmoEntry& row : Rows()) {
    // The factory goes first, because its code belongs to the module that is freed next.
    if (row.factory) row.factory->Release();
    FreeModule(row.module);
    row.factory = nullptr;
    row.module = nullptr;
    row.state = TDmoEntry::EState::NotLoaded;
  }
}
