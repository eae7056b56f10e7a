/*
 * Registers eight virtual modules, one for each row of a table of library name, class id and codec
 * tags. A caller that loads one by name finds its single export, DllGetClassObject, asks it for a
 * class factory and has that factory build decoder objects that carry the row's tags. The export
 * is a bare function pointer with no room for context, so the row number is a template argument
 * and each row gets a function and a factory of its own.
 */
#include "media/dmo/DmoModules.h"

#include <vector>

#include "media/dmo/FfMediaObject.h"
#include "platform/modules/VirtualModules.h"

namespace {

// A library's class factory: one per library, never freed.
class TFactory final : public IClassFactory {
 public:
  TFactory(GUID clsid, std::vector<uint32_t> tags) : FClsid(clsid), FTags(std::move(tags)) {}
  HRESULT QueryInterface(const GUID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = iid == IID_IClassFactory || iid == IID_IUnknown ? this : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  // The factory is a function-local static, so the counts are fixed values and Release frees
  // nothing.
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return E_NOINTERFACE;
    IMediaObject* object = FfMediaObject::Create(FTags);
    if (!object) return E_OUTOFMEMORY;
    // A new object starts at a count of zero. This reference keeps it alive through
    // QueryInterface: on success Release leaves the caller's one reference, on failure it brings
    // the count to zero and the object deletes itself.
    object->AddRef();
    const HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
  }
  const GUID& Clsid() const { return FClsid; }

 private:
  GUID FClsid;
  std::vector<uint32_t> FTags;
};

struct TLibrary {
  const char* dll;
  GUID clsid;
  std::vector<uint32_t> tags;
};

const std::vector<TLibrary>& Libraries() {
  // These ids must equal the ones DmoTable.cpp asks for, since GetClassObject compares them.
  static const GUID kWmvDecod{0x82D353DF, 0x90BD, 0x4382, {0x8B, 0xC2, 0x3F, 0x61, 0x92, 0xB7, 0x6E, 0x34}};
  static const GUID kWmvDmod{0xC9BFBCCF, 0xE60E, 0x4588, {0xA3, 0xDF, 0x5A, 0x03, 0xB1, 0xFD, 0x95, 0x85}};
  static const GUID kWmvAdvd{0x03BE3AC4, 0x84B7, 0x4E0E, {0xA7, 0x8D, 0xD3, 0x52, 0x4E, 0x60, 0x39, 0x5A}};
  static const GUID kWmsDmod{0x7BAFB3B1, 0xD8F4, 0x4279, {0x92, 0x53, 0x27, 0xDA, 0x42, 0x31, 0x08, 0xDE}};
  static const GUID kWmspDmod{0x874131CB, 0x4ECC, 0x443B, {0x89, 0x48, 0x74, 0x6B, 0x89, 0x59, 0x5D, 0x20}};
  static const GUID kWmaDmod{0x2EEB4ADF, 0x4578, 0x4D10, {0xBC, 0xA7, 0xBB, 0x95, 0x5F, 0x56, 0x32, 0x0A}};
  const auto f = [](const char(&c)[5]) { return FourCcCode(c); };
  // RegisterRow addresses rows by position. Rows 1 and 2 share a class id but not their tags, so
  // the id alone does not tell a row.
  static const std::vector<TLibrary> libraries = {
      {"wmvdecod.dll", kWmvDecod, {f("WVC1"), f("WMV3"), f("WVP2"), f("WMVP")}},
      {"wvc1dmod.dll", kWmvDmod, {f("WVC1")}},
      {"wmvdmod.dll", kWmvDmod, {f("WMV3")}},
      {"wmvadvd.dll", kWmvAdvd, {f("WVP2"), f("WMVP")}},
      {"wmvsdecd.dll", kWmsDmod, {f("MSS2")}},
      {"wmsdmod.dll", kWmsDmod, {f("MSS2")}},
      {"wmspdmod.dll", kWmspDmod, {0xA}},
      {"wmadmod.dll", kWmaDmod, {0x160, 0x161, 0x162, 0x163}},
  };
  return libraries;
}

template <int Row>
HRESULT GetClassObject(const GUID& clsid, const GUID& iid, void** out) {
  static TFactory factory(Libraries()[Row].clsid, Libraries()[Row].tags);
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!(clsid == factory.Clsid())) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(iid, out);
}

template <int Row>
void RegisterRow() {
  fenwix::platform::RegisterVirtualModule(
      Libraries()[Row].dll, {{"DllGetClassObject", reinterpret_cast<void*>(TDllGetClassObject(&GetClassObject<Row>))}});
}

}  // namespace

void RegisterDmoModules() {
  // The initializer of a local static runs once, even when several threads arrive together.
  static const bool done = [] {
    RegisterRow<0>();
    RegisterRow<1>();
    RegisterRow<2>();
    RegisterRow<3>();
    RegisterRow<4>();
    RegisterRow<5>();
    RegisterRow<6>();
    RegisterRow<7>();
    return true;
  }();
  (void)done;
}
