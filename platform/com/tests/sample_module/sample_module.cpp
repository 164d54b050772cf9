// The sample in-process server that the runtime's tests register, create and call.
#include <string>
#include <vector>

#include "platform/com/class_factory.h"
#include "platform/com/enum_variant.h"
#include "platform/com/ptr.h"
#include "platform/com/tests/sample_module/sample.h"
#include "platform/os/thread.h"

namespace {

// Provides the COM classes that the tests create: a square with settable properties, a collection
// of three squares, and a probe that reports thread ids. Describe gathers one Entry per CLSID,
// pairing a class factory with its registration script, and the macro on the last line receives
// that function. CShapes builds its squares through CSquare's own interface while it is being
// constructed, then serves them by index, by name or by enumerator. CProbe stands behind five
// CLSIDs that differ in their threading model, so one implementation can be compared across
// models.
class CSquare : public com::ObjectRoot, public com::DispatchImpl<ISquare>, public com::SupportErrorInfoImpl<ISquare> {
 public:
  using Interfaces = com::InterfaceList<ISquare, ISupportErrorInfo>;

  HRESULT get_Name(BSTR* pVal) override { return Give(name_, pVal); }
  HRESULT put_Name(BSTR value) override {
    name_ = com::Bstr(com::View(value));
    return S_OK;
  }
  HRESULT get_Sides(LONG* pVal) override { return Give(LONG{4}, pVal); }
  // The cast of side_ comes first so that the whole product is computed in 64 bits. With the
  // default side 2, factor 3 and ratio 2.0 it gives 2 * 2 * 3 * 2 = 24.
  HRESULT Scale(LONG factor, DOUBLE ratio, LONGLONG* area) override {
    if (!area) return E_POINTER;
    *area = static_cast<LONGLONG>(side_) * side_ * factor * static_cast<LONGLONG>(ratio);
    return S_OK;
  }
  HRESULT get_Colour(SAMPLE_COLOUR* pVal) override { return Give(colour_, pVal); }
  HRESULT put_Colour(SAMPLE_COLOUR value) override {
    // The test relies on SAMPLE_RED being the lowest colour and SAMPLE_BLUE the highest. A
    // rejected value leaves colour_ as it was, and no error information is set, so callers get the
    // bare status.
    if (value < SAMPLE_RED || value > SAMPLE_BLUE) return E_INVALIDARG;
    colour_ = value;
    return S_OK;
  }
  HRESULT Describe(VARIANT_BOOL verbose, DATE when, BSTR* text) override {
    if (!text) return E_POINTER;
    std::string description = name_.Utf8();
    // A DATE counts days from 30 December 1899, so 31 December 1899 prints as day 1; the cast
    // drops the time of day.
    if (verbose) description += " with side " + std::to_string(side_) + " on day " + std::to_string(static_cast<long>(when));
    *text = com::AllocBstr(std::string_view(description));
    return S_OK;
  }
  HRESULT Fail(BSTR message) override {
    return com::ReportError(static_cast<HRESULT>(0x80040005u), com::ToUtf8(message), IID_ISquare, u"LumivaneSample.Square.1");
  }
  HRESULT Corners(LONG* count, BYTE* kind) override {
    // Both pointers are checked before either is written, so a failing call leaves no half-filled
    // result.
    if (!count || !kind) return E_POINTER;
    *count = 4;
    *kind = 90;
    return S_OK;
  }
  HRESULT get_Labels(SAFEARRAY** pVal) override {
    if (!pVal) return E_POINTER;
    *pVal = SafeArrayCreateVector(VT_BSTR, 0, 2);
    LONG at = 0;
    // SafeArrayPutElement stores its own copy of a BSTR, so these two strings are still freed here
    // at the end of the call.
    com::Bstr first("top"), second(name_.view());
    SafeArrayPutElement(*pVal, &at, first.get());
    at = 1;
    SafeArrayPutElement(*pVal, &at, second.get());
    return S_OK;
  }
  HRESULT Same(IShape* other, VARIANT_BOOL* same) override {
    if (!same) return E_POINTER;
    com::Ptr<IUnknown> mine, theirs;
    // COM promises one IUnknown pointer per object, whichever interface is asked, so only these
    // pointers can be compared. A null other leaves theirs empty, which never equals mine and
    // yields VARIANT_FALSE.
    static_cast<ISquare*>(this)->QueryInterface(IID_IUnknown, mine.OutVoid());
    if (other) other->QueryInterface(IID_IUnknown, theirs.OutVoid());
    *same = mine.get() == theirs.get() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_Side(ULONG* pVal) override { return Give(side_, pVal); }
  HRESULT put_Side(ULONG value) override {
    side_ = value;
    return S_OK;
  }

 private:
  // T is deduced from both arguments, so the value must have exactly the type the pointer points
  // to; that is why get_Sides writes LONG{4}.
  template <class T>
  static HRESULT Give(T value, T* out) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
  }
  // The template cannot match a com::Bstr with a BSTR*, so strings come here. The caller receives
  // a copy of its own, and name_ stays with the object.
  static HRESULT Give(const com::Bstr& value, BSTR* out) {
    if (!out) return E_POINTER;
    *out = value.Copy();
    return S_OK;
  }

  com::Bstr name_{"square"};
  ULONG side_ = 2;
  SAMPLE_COLOUR colour_ = SAMPLE_RED;
};

// Three squares named one, two and three with sides 1, 2 and 3.
class CShapes : public com::ObjectRoot, public com::DispatchImpl<IShapes> {
 public:
  using Interfaces = com::InterfaceList<IShapes>;

  // Fills items_ before the collection is handed out. A square that cannot be created ends the
  // construction with its failure code.
  HRESULT FinalConstruct() {
    for (ULONG side : {1u, 2u, 3u}) {
      com::Instance<CSquare>* square = nullptr;
      const HRESULT hr = com::Instance<CSquare>::Create(&square);
      if (FAILED(hr)) return hr;
      com::Ptr<ISquare> held(square);
      static const char* kNames[] = {"one", "two", "three"};
      // Sides start at 1 and the names at 0: side 2 takes kNames[1], "two".
      com::Bstr name(kNames[side - 1]);
      held->put_Name(name.get());
      held->put_Side(side);
      items_.push_back(com::Variant::Dispatch(held.get()));
    }
    return S_OK;
  }

  HRESULT Item(VARIANT index, VARIANT* pItem) override {
    if (!pItem) return E_POINTER;
    // Only 16-bit and 32-bit integers count as an index, and positions start at 0, so 1 gives the
    // square named "two". Other types become -1 and are refused below along with negative and too
    // large values.
    LONG at = index.vt == VT_I2 ? index.iVal : index.vt == VT_I4 ? index.lVal : -1;
    if ((index.vt != VT_I2 && index.vt != VT_I4) || at < 0 || at >= static_cast<LONG>(items_.size())) return E_INVALIDARG;
    return VariantCopy(pItem, items_[static_cast<std::size_t>(at)].get());
  }
  // Writes nothing when no square has the name: the caller's empty variants stay empty.
  HRESULT Find(BSTR name, VARIANT* position, VARIANT* pItem) override {
    if (!position || !pItem) return E_POINTER;
    for (std::size_t at = 0; at < items_.size(); ++at) {
      com::Bstr item_name;
      // pdispVal is read without looking at vt, which holds because FinalConstruct puts nothing
      // but Dispatch variants into items_.
      const HRESULT hr = com::Ptr<IDispatch>(items_[at]->pdispVal).As<IShape>()->get_Name(item_name.Out());
      if (FAILED(hr)) return hr;
      // Names are compared exactly, letter case included, and the first match wins: "three" gives
      // position 2.
      if (item_name.view() != com::View(name)) continue;
      position->vt = VT_I4;
      position->lVal = static_cast<LONG>(at);
      return VariantCopy(pItem, items_[at].get());
    }
    return S_OK;
  }
  HRESULT get_Count(LONG* pVal) override {
    if (!pVal) return E_POINTER;
    *pVal = static_cast<LONG>(items_.size());
    return S_OK;
  }
  HRESULT get__NewEnum(IUnknown** pVal) override {
    // These are plain copies of the VARIANT structures without references of their own; items_
    // still owns the objects, so raw must not be cleared.
    std::vector<VARIANT> raw;
    for (const com::Variant& v : items_) raw.push_back(*v.get());
    return com::CreateVariantEnumerator(raw.data(), static_cast<ULONG>(raw.size()), IID_IUnknown,
                                        reinterpret_cast<void**>(pVal));
  }

 private:
  std::vector<com::Variant> items_;
};

// Tells which thread runs its calls and which one made it.
class CProbe : public com::ObjectRoot, public com::DispatchImpl<IProbe>, public com::SupportErrorInfoImpl<IProbe> {
 public:
  using Interfaces = com::InterfaceList<IProbe, ISupportErrorInfo>;

  // Reports the thread that executes the call; where it differs from get_MadeOn, the call ran away
  // from the creating thread.
  HRESULT get_RunsOn(LONGLONG* pVal) override {
    if (!pVal) return E_POINTER;
    *pVal = os::CurrentThreadId();
    return S_OK;
  }
  HRESULT get_MadeOn(LONGLONG* pVal) override {
    if (!pVal) return E_POINTER;
    *pVal = made_on_;
    return S_OK;
  }
  HRESULT Ask(IProbe* other, LONGLONG* pVal) override {
    if (!other) return E_INVALIDARG;
    // The inner call starts from the thread this probe runs on, so the answer shows where other
    // runs when called from here. A null pVal is left for other to judge.
    return other->get_RunsOn(pVal);
  }
  HRESULT Make(IProbe** pVal) override {
    if (!pVal) return E_POINTER;
    // The new probe is constructed on the thread running this call, and that thread becomes its
    // made_on_.
    com::Instance<CProbe>* made = nullptr;
    const HRESULT hr = com::Instance<CProbe>::Create(&made);
    if (FAILED(hr)) return hr;
    return made->QueryInterface(IID_IProbe, reinterpret_cast<void**>(pVal));
  }
  HRESULT Fail(BSTR message) override {
    return com::ReportError(static_cast<HRESULT>(0x80040007u), com::ToUtf8(message), IID_IProbe, u"LumivaneSample.Probe");
  }

 private:
  const LONGLONG made_on_ = os::CurrentThreadId();
};

// Derives all registry names from one word: "Square" gives the description "Square Class", the
// ProgID "LumivaneSample.Square.1" and the version-independent "LumivaneSample.Square".
com::ClassEntry Entry(const CLSID& clsid, const char* name, HRESULT (*make)(IClassFactory**),
                      com::ThreadingModel model) {
  com::ClassScript script;
  script.clsid = clsid;
  script.description = std::string(name) + " Class";
  script.progid = std::string("LumivaneSample.") + name + ".1";
  script.version_independent_progid = std::string("LumivaneSample.") + name;
  script.threading_model = model;
  script.type_library = LIBID_LumivaneSampleLib;
  return {clsid, make, com::StandardClassScript(script)};
}

com::ModuleDescription Describe() {
  com::ModuleDescription d;
  using enum com::ThreadingModel;
  d.classes.push_back(Entry(CLSID_Square, "Square", &com::MakeClassFactory<CSquare>, kApartment));
  // A singleton factory hands every caller the same collection. With kSingle the registration
  // carries no ThreadingModel value.
  d.classes.push_back(Entry(CLSID_Shapes, "Shapes", &com::MakeSingletonFactory<CShapes>, kSingle));
  // Without a factory function the class is registered but cannot be created; the tests expect
  // CLASS_E_CLASSNOTAVAILABLE.
  d.classes.push_back(Entry(CLSID_Hidden, "Hidden", nullptr, kApartment));
  d.classes.push_back(Entry(CLSID_ApartmentProbe, "ApartmentProbe", &com::MakeClassFactory<CProbe>, kApartment));
  d.classes.push_back(Entry(CLSID_FreeProbe, "FreeProbe", &com::MakeClassFactory<CProbe>, kFree));
  d.classes.push_back(Entry(CLSID_BothProbe, "BothProbe", &com::MakeClassFactory<CProbe>, kBoth));
  d.classes.push_back(Entry(CLSID_NeutralProbe, "NeutralProbe", &com::MakeClassFactory<CProbe>, kNeutral));
  d.classes.push_back(Entry(CLSID_SingleProbe, "SingleProbe", &com::MakeClassFactory<CProbe>, kSingle));
  d.app_id = com::MakeGuid("8072D3C9-E4A1-4205-B398-C1B0AF9E8D7C");
  d.app_registration = com::StandardAppIdScript("LumivaneSample", "platform_com_tests_sample_module.so");
  d.type_library = &com::OwnTypeLibrary;
  return d;
}

}  // namespace

LUMIVANE_COM_SERVER(Describe)
