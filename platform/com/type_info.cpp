// Type libraries and type information read from the descriptions that modules carry.
#include "platform/com/type_info.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dispatch_table.h"
#include "platform/com/error_info.h"
#include "platform/com/object.h"
#include "platform/com/ptr.h"
#include "platform/com/type_library.h"
#include "platform/com/typelib/description.h"
#include "platform/os/dynamic_library.h"
#include "platform/os/resources.h"

namespace com {
namespace {

using typelib::Library;
using typelib::Member;
using typelib::MemberKind;
using typelib::Parameter;
using typelib::Type;
using typelib::TypeKind;

// Folds the letters A to Z alone, whatever the locale. Lengths are compared as bytes against
// UTF-16 units, which agree for ASCII names.
bool SameName(const std::string& name, std::u16string_view text) {
  if (name.size() != text.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t a = static_cast<char16_t>(name[i] >= 'A' && name[i] <= 'Z' ? name[i] + 32 : name[i]);
    const char16_t b = text[i] >= u'A' && text[i] <= u'Z' ? static_cast<char16_t>(text[i] + 32) : text[i];
    if (a != b) return false;
  }
  return true;
}

// May throw std::bad_alloc, so callers in this file use it inside a try block.
BSTR Text(const std::string& text) { return AllocBstr(std::string_view(text)); }

// GetDocumentation's answer: a name and a help string (none when empty), no help file or context;
// any out-pointer may be null.
HRESULT GiveDocumentation(const std::string& own_name, const std::string& own_help, BSTR* name, BSTR* help,
                          DWORD* help_context, BSTR* help_file) {
  // Cleared before the try block so that the handler can free it in either case: SysFreeString
  // accepts null if the name itself failed, and frees the name if the help string did.
  if (name) *name = nullptr;
  try {
    if (name) *name = Text(own_name);
    if (help) *help = own_help.empty() ? nullptr : Text(own_help);
  } catch (const std::bad_alloc&) {
    if (name) SysFreeString(*name), *name = nullptr;
    return E_OUTOFMEMORY;
  }
  if (help_context) *help_context = 0;
  if (help_file) *help_file = nullptr;
  return S_OK;
}

// The index of an enumeration or interface in the library's list of types; past every type of
// the library (which no reference follows) for a name it does not describe.
HREFTYPE TypeIndex(const Library& lib, std::string_view name) {
  // References number the enumerations first and the interfaces after them, the order that
  // CTypeInfo::Init and CTypeLib::IndexOf also use; all three have to change together. With two
  // enumerations, the second interface is 2 + 1 = 3.
  for (std::size_t i = 0; i < lib.enumerations.size(); ++i) {
    if (lib.enumerations[i].name == name) return static_cast<HREFTYPE>(i);
  }
  for (std::size_t i = 0; i < lib.interfaces.size(); ++i) {
    if (lib.interfaces[i].name == name) return static_cast<HREFTYPE>(lib.enumerations.size() + i);
  }
  return static_cast<HREFTYPE>(lib.enumerations.size() + lib.interfaces.size() + lib.coclasses.size());
}

// One member of a dispatch view with its vtable slot.
struct ViewMember {
  // Points into the Library, so a view must not outlive it.
  const Member* member;
  int slot;
};

// Flattens an interface and its described bases into one list, the base's members first. The
// recursion ends at a base the library does not describe. Slots count up from each interface's own
// `first_slot`: a first slot of 7 with two members gives 7 and 8.
std::vector<ViewMember> ViewOf(const Library& lib, const typelib::Interface& i) {
  std::vector<ViewMember> members;
  if (const typelib::Interface* base = lib.FindInterface(i.base)) members = ViewOf(lib, *base);
  int slot = i.first_slot;
  for (const Member& m : i.members) members.push_back({&m, slot++});
  return members;
}

// A [retval] is recognized in the last position only, which is why the count in FuncDescBuilder
// can drop just one parameter.
bool HasRetval(const Member& m) { return !m.parameters.empty() && m.parameters.back().retval; }

// A FUNCDESC with its parameters and the type chains they point to, in one block that
// ReleaseFuncDesc frees.
class FuncDescBuilder {
 public:
  // Each type takes at most three levels (pointer, pointer, type): two beyond its own.
  static constexpr std::size_t kLevels = 2;

  FuncDescBuilder(const Library& lib, const ViewMember& view) : lib_(lib) {
    const Member& m = *view.member;
    // A [retval] is reported as the function's result, not as a parameter.
    const std::size_t count = m.parameters.size() - (HasRetval(m) ? 1 : 0);
    // The extra 1 is for the result's type chain. With two ordinary parameters and a [retval], the
    // block holds one FUNCDESC, two ELEMDESCs and (2 + 1) * 2 = 6 spare TYPEDESCs.
    const std::size_t size = sizeof(FUNCDESC) + count * sizeof(ELEMDESC) + (count + 1) * kLevels * sizeof(TYPEDESC);
    // Has to come from the malloc family, because ReleaseFuncDesc gives the whole block to
    // std::free.
    void* block = std::calloc(1, size);
    if (!block) throw std::bad_alloc();
    desc_ = new (block) FUNCDESC{};
    // The block is laid out as the FUNCDESC, then the parameter array, then the pool that Describe
    // takes pointed-to types from.
    auto* params = reinterpret_cast<ELEMDESC*>(desc_ + 1);
    pool_ = reinterpret_cast<TYPEDESC*>(params + count);
    desc_->memid = m.dispid;
    desc_->funckind = FUNC_DISPATCH;
    // Indexed by the value of MemberKind, so the order here has to match the order of that
    // enumeration.
    static const INVOKEKIND kKinds[] = {INVOKE_FUNC, INVOKE_PROPERTYGET, INVOKE_PROPERTYPUT, INVOKE_PROPERTYPUTREF};
    desc_->invkind = kKinds[static_cast<int>(m.kind)];
    desc_->cParams = static_cast<SHORT>(count);
    // oVft is a byte offset, not a slot number: slot 7 is 56 with eight-byte pointers.
    desc_->oVft = static_cast<SHORT>(view.slot * static_cast<int>(sizeof(void*)));
    desc_->wFuncFlags = m.restricted ? FUNCFLAG_FRESTRICTED : 0;
    desc_->elemdescFunc.tdesc.vt = VT_EMPTY;
    if (HasRetval(m)) {
      // Stripping one level turns a `long*` [retval] into a plain VT_I4 result.
      Describe(m.parameters.back().type, 1, &desc_->elemdescFunc.tdesc);
      desc_->elemdescFunc.wParamFlags = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
    }
    for (std::size_t k = 0; k < count; ++k) {
      const Parameter& p = m.parameters[k];
      new (&params[k]) ELEMDESC{};
      Describe(p.type, 0, &params[k].tdesc);
      params[k].wParamFlags = static_cast<WORD>((p.in ? PARAMFLAG_FIN : 0) | (p.out ? PARAMFLAG_FOUT : 0));
    }
    desc_->lprgelemdescParam = count ? params : nullptr;
  }

  // The builder has no destructor that frees the block; whoever takes this pointer owns it.
  FUNCDESC* desc() const { return desc_; }

 private:
  // `strip` pointer levels are left out (a [retval]'s result is the value it points to).
  void Describe(const Type& t, int strip, TYPEDESC* out) {
    int levels = t.indirection - strip;
    const bool automation_pointer =
        t.kind == TypeKind::kInterface && (t.name == "IUnknown" || t.name == "IDispatch");
    // An indirection of 2 on IDispatch therefore becomes VT_PTR to VT_DISPATCH, and an indirection
    // of 1 becomes plain VT_DISPATCH.
    if (automation_pointer) --levels;  // VT_UNKNOWN and VT_DISPATCH are pointers themselves
    // Each level writes VT_PTR into the current descriptor and moves on to a fresh pool entry. For
    // a long with indirection 2, `out` and the first entry become VT_PTR and the second entry gets
    // VT_I4.
    for (; levels > 0; --levels) {
      out->vt = VT_PTR;
      out->lptdesc = pool_;
      out = pool_++;
    }
    *out = TYPEDESC{};
    switch (t.kind) {
      case TypeKind::kBstr: out->vt = VT_BSTR; break;
      case TypeKind::kLong: out->vt = VT_I4; break;
      case TypeKind::kUlong: out->vt = VT_UI4; break;
      case TypeKind::kLonglong: out->vt = VT_I8; break;
      case TypeKind::kUlonglong: out->vt = VT_UI8; break;
      case TypeKind::kByte: out->vt = VT_UI1; break;
      case TypeKind::kShort: out->vt = VT_I2; break;
      case TypeKind::kVariantBool: out->vt = VT_BOOL; break;
      case TypeKind::kDate: out->vt = VT_DATE; break;
      case TypeKind::kDouble: out->vt = VT_R8; break;
      case TypeKind::kVariant: out->vt = VT_VARIANT; break;
      case TypeKind::kBstrArray:
        out->vt = VT_SAFEARRAY;
        // The element type uses up a pool entry, just as a pointer level does, and counts against
        // kLevels.
        out->lptdesc = pool_;
        *pool_++ = TYPEDESC{VT_BSTR, nullptr, 0};
        break;
      case TypeKind::kEnum:
        out->vt = VT_USERDEFINED;
        // The number is what GetRefTypeInfo takes. For a name the library does not describe it
        // lies past the last type, and GetRefTypeInfo refuses it.
        out->hreftype = TypeIndex(lib_, t.name);
        break;
      case TypeKind::kInterface:
        if (automation_pointer) {
          out->vt = t.name == "IUnknown" ? VT_UNKNOWN : VT_DISPATCH;
        } else {
          out->vt = VT_USERDEFINED;
          // The pointer stays visible for these interfaces: an indirection of 1 gives VT_PTR to
          // VT_USERDEFINED.
          out->hreftype = TypeIndex(lib_, t.name);
        }
        break;
    }
  }

  const Library& lib_;
  FUNCDESC* desc_ = nullptr;
  // The next unused TYPEDESC in the block.
  TYPEDESC* pool_ = nullptr;
};

class CTypeLib;

// The type information of one type of a library: an enumeration, an interface or a coclass.
class CTypeInfo : public ObjectRoot, public ITypeInfo {
 public:
  using Interfaces = InterfaceList<ITypeInfo>;

  // Has to run once, right after creation and before any other method. `index` must be within the
  // library's type count, which MakeInfo checks. ViewOf allocates, so this can throw
  // std::bad_alloc.
  void Init(ITypeLib* container, std::shared_ptr<const Library> lib, UINT index, const DispatchTable* table) {
    container_ = Ptr<ITypeLib>(container);
    lib_ = std::move(lib);
    index_ = index;
    table_ = table;
    const std::size_t enums = lib_->enumerations.size(), interfaces = lib_->interfaces.size();
    // Exactly one of the three pointers gets set, and the other methods tell the kind of type by
    // it. With two enumerations and three interfaces, index 3 is the second interface and index 5
    // the first coclass.
    if (index < enums) {
      enumeration_ = &lib_->enumerations[index];
    } else if (index < enums + interfaces) {
      interface_ = &lib_->interfaces[index - enums];
      view_ = ViewOf(*lib_, *interface_);
    } else {
      coclass_ = &lib_->coclasses[index - enums - interfaces];
    }
  }

  HRESULT GetTypeAttr(TYPEATTR** attributes) override {
    if (!attributes) return E_POINTER;
    *attributes = new (std::nothrow) TYPEATTR{};
    if (!*attributes) return E_OUTOFMEMORY;
    TYPEATTR& a = **attributes;
    a.lcid = lib_->lcid;
    a.wMajorVerNum = lib_->major;
    a.wMinorVerNum = lib_->minor;
    // An enumeration gets no GUID here; the field keeps the zeros of TYPEATTR{}.
    if (enumeration_) {
      a.typekind = TKIND_ENUM;
      a.cVars = static_cast<WORD>(enumeration_->constants.size());
    } else if (interface_) {
      a.guid = interface_->iid;
      a.typekind = interface_->dispatchable() ? TKIND_DISPATCH : TKIND_INTERFACE;
      // Counts the members of described bases too, since the view is flattened; valid GetFuncDesc
      // indexes run from 0 to one below this.
      a.cFuncs = static_cast<WORD>(view_.size());
      a.cImplTypes = lib_->FindInterface(interface_->base) ? 1 : 0;
      a.cbSizeVft = static_cast<WORD>(lib_->SlotCount(interface_->name) * static_cast<int>(sizeof(void*)));
      a.wTypeFlags = static_cast<WORD>((interface_->dual ? TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE : 0) |
                                       (interface_->oleautomation ? TYPEFLAG_FOLEAUTOMATION : 0) |
                                       (interface_->extensible ? 0 : TYPEFLAG_FNONEXTENSIBLE));
    } else {
      a.guid = coclass_->clsid;
      a.typekind = TKIND_COCLASS;
      // At most one, in step with GetRefTypeOfImplType, which accepts no index but 0.
      a.cImplTypes = ImplementedName().empty() ? 0 : 1;
      a.wTypeFlags = coclass_->creatable ? TYPEFLAG_FCANCREATE : 0;
    }
    return S_OK;
  }
  // Pairs with the `new` in GetTypeAttr. Function descriptions come from calloc and need
  // ReleaseFuncDesc; the two releases cannot be swapped.
  void ReleaseTypeAttr(TYPEATTR* attributes) override { delete attributes; }

  HRESULT GetFuncDesc(UINT index, FUNCDESC** description) override {
    if (!description) return E_POINTER;
    *description = nullptr;
    // The view is empty for enumerations and coclasses, so for them any index ends here.
    if (index >= view_.size()) return TYPE_E_ELEMENTNOTFOUND;
    try {
      *description = FuncDescBuilder(*lib_, view_[index]).desc();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
  void ReleaseFuncDesc(FUNCDESC* description) override { std::free(description); }

  HRESULT GetNames(MEMBERID id, BSTR* names, UINT max_names, UINT* count) override {
    if (!names || !count) return E_POINTER;
    *count = 0;
    const Member* m = Find(id);
    if (!m) return TYPE_E_ELEMENTNOTFOUND;
    try {
      std::vector<std::string> all{m->name};
      for (const Parameter& p : m->parameters) {
        // Names are given by position, so the list stops at the first unnamed parameter; skipping
        // it would shift the later names onto the wrong parameters.
        if (p.retval || p.name.empty()) break;
        all.push_back(p.name);
      }
      for (const std::string& name : all) {
        // A short array is not an error: the caller gets the first `max_names` names and S_OK.
        if (*count == max_names) break;
        // The right side of an assignment is evaluated first, so if Text throws, the count has not
        // moved and the handler frees just the strings already stored.
        names[(*count)++] = Text(name);
      }
    } catch (const std::bad_alloc&) {
      for (UINT k = 0; k < *count; ++k) SysFreeString(names[k]);
      *count = 0;
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* help, DWORD* help_context, BSTR* help_file) override {
    static const std::string kNone;
    const std::string* own_name = nullptr;
    const std::string* own_help = &kNone;
    // MEMBERID_NIL asks about the type itself, not one of its members.
    if (id == MEMBERID_NIL) {
      own_name = enumeration_ ? &enumeration_->name : interface_ ? &interface_->name : &coclass_->name;
      own_help = enumeration_ ? &kNone : interface_ ? &interface_->help : &coclass_->help;
    } else {
      const Member* m = Find(id);
      if (!m) return TYPE_E_ELEMENTNOTFOUND;
      own_name = &m->name;
      // A property's getter and setter share the DISPID; the first with a help string speaks.
      for (const ViewMember& v : view_) {
        if (v.member->dispid == id && !v.member->help.empty()) {
          own_help = &v.member->help;
          break;
        }
      }
    }
    return GiveDocumentation(*own_name, *own_help, name, help, help_context, help_file);
  }

  // The first name is a member and the rest are its parameters, whose ids are their positions. For
  // a member Add(a, b), the names "add" and "B" give Add's DISPID and 1.
  HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    const Member* member = nullptr;
    if (names[0]) {
      for (const ViewMember& v : view_) {
        if (SameName(v.member->name, names[0])) {
          member = v.member;
          break;
        }
      }
    }
    ids[0] = member ? member->dispid : DISPID_UNKNOWN;
    HRESULT hr = member ? S_OK : DISP_E_UNKNOWNNAME;
    // The loop goes on after a failure, so each entry of `ids` is filled in. With an unknown
    // member the parameter names are unknown as well.
    for (UINT n = 1; n < count; ++n) {
      ids[n] = DISPID_UNKNOWN;
      for (std::size_t k = 0; member && names[n] && k < member->parameters.size(); ++k) {
        const Parameter& p = member->parameters[k];
        if (!p.retval && !p.name.empty() && SameName(p.name, names[n])) ids[n] = static_cast<DISPID>(k);
      }
      if (ids[n] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }

  HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* arg_error) override {
    // A table is present only when the information came through LoadDispatchTypeInfo. What
    // GetTypeInfo, GetTypeInfoOfGuid and GetRefTypeInfo hand out describes members but cannot call
    // them.
    if (!table_) {
      try {
        return ReportError(E_NOTIMPL, "the type information of " + (interface_ ? interface_->name : "a type") +
                                          " was not loaded by the module that implements it, so it cannot call members");
      } catch (const std::bad_alloc&) {
        // Building the message may itself run out of memory; the caller still gets the same error
        // code, without the text.
        return E_NOTIMPL;
      }
    }
    if (!instance) return E_INVALIDARG;
    // A cast from void* adjusts nothing, so `instance` has to be the object's IDispatch pointer
    // itself, not a pointer to the object or to another of its interfaces.
    return DispatchInvoke(*table_, static_cast<IDispatch*>(instance), id, IID_NULL, flags, params, result, exception,
                          arg_error);
  }

  HRESULT GetContainingTypeLib(ITypeLib** library, UINT* index) override {
    if (library) {
      *library = container_.get();
      (*library)->AddRef();
    }
    if (index) *index = index_;
    return S_OK;
  }

  HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* reference) override {
    if (!reference) return E_POINTER;
    const std::string_view implemented = ImplementedName();
    if (index != 0 || implemented.empty()) return TYPE_E_ELEMENTNOTFOUND;
    *reference = TypeIndex(*lib_, implemented);
    return S_OK;
  }

  HRESULT GetRefTypeInfo(HREFTYPE reference, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    // A reference names an enumeration or an interface; coclasses are never referred to.
    if (reference >= lib_->enumerations.size() + lib_->interfaces.size()) return TYPE_E_ELEMENTNOTFOUND;
    // Reference numbers are type indexes, so the library can resolve them directly. The new
    // information carries no dispatch table.
    return container_->GetTypeInfo(reference, info);
  }

 private:
  // The library type this type implements: a coclass's default interface, an interface's base
  // when the library describes it; empty for none.
  // (The view is of the library's own text: a conditional between that text and a literal
  // would be a temporary copy, gone before the caller reads it.)
  std::string_view ImplementedName() const {
    if (coclass_ && lib_->FindInterface(coclass_->default_interface)) return coclass_->default_interface;
    if (interface_ && lib_->FindInterface(interface_->base)) return interface_->base;
    return {};
  }

  // Returns the first match. A property's getter and setter share a DISPID, so this may be either
  // one, which is enough for the name.
  const Member* Find(MEMBERID id) const {
    for (const ViewMember& v : view_) {
      if (v.member->dispid == id) return v.member;
    }
    return nullptr;
  }

  // Keeps the library object alive while its type information is in use. The library holds no
  // pointer back, so there is no cycle.
  Ptr<ITypeLib> container_;
  // Owns the description that the three type pointers and `view_` below point into.
  std::shared_ptr<const Library> lib_;
  UINT index_ = 0;
  const DispatchTable* table_ = nullptr;
  const typelib::Enumeration* enumeration_ = nullptr;
  const typelib::Interface* interface_ = nullptr;
  const typelib::Coclass* coclass_ = nullptr;
  std::vector<ViewMember> view_;
};

class CTypeLib : public ObjectRoot, public ITypeLib {
 public:
  using Interfaces = InterfaceList<ITypeLib>;

  void Init(std::shared_ptr<const Library> lib) { lib_ = std::move(lib); }

  UINT GetTypeInfoCount() override {
    return static_cast<UINT>(lib_->enumerations.size() + lib_->interfaces.size() + lib_->coclasses.size());
  }
  HRESULT GetTypeInfo(UINT index, ITypeInfo** info) override { return MakeInfo(index, nullptr, info); }
  HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override {
    const UINT index = IndexOf(guid);
    // IndexOf answers with the type count when nothing matches.
    if (index == GetTypeInfoCount()) {
      if (info) *info = nullptr;
      return TYPE_E_ELEMENTNOTFOUND;
    }
    return MakeInfo(index, nullptr, info);
  }
  HRESULT GetLibAttr(TLIBATTR** attributes) override {
    if (!attributes) return E_POINTER;
    *attributes = new (std::nothrow) TLIBATTR{lib_->libid, lib_->lcid, lib_->major, lib_->minor};
    return *attributes ? S_OK : E_OUTOFMEMORY;
  }
  void ReleaseTLibAttr(TLIBATTR* attributes) override { delete attributes; }
  HRESULT GetDocumentation(INT index, BSTR* name, BSTR* help, DWORD* help_context, BSTR* help_file) override {
    // -1 stands for the library itself; other negative values are refused before the cast to UINT
    // would turn them into large indexes.
    if (index != -1) {
      Ptr<ITypeInfo> info;
      if (index < 0) return TYPE_E_ELEMENTNOTFOUND;
      const HRESULT hr = GetTypeInfo(static_cast<UINT>(index), info.Out());
      if (FAILED(hr)) return hr;
      return info->GetDocumentation(MEMBERID_NIL, name, help, help_context, help_file);
    }
    return GiveDocumentation(lib_->name, lib_->help, name, help, help_context, help_file);
  }

  // The type information of the interface with `iid`, able to call its members through `table`.
  HRESULT InterfaceInfo(REFIID iid, const DispatchTable* table, ITypeInfo** info) {
    const UINT index = IndexOf(iid);
    // Not just a missing GUID is refused but a coclass's CLSID too, because only an interface has
    // members to call.
    if (index < lib_->enumerations.size() || index >= lib_->enumerations.size() + lib_->interfaces.size()) {
      *info = nullptr;
      return ReportError(TYPE_E_ELEMENTNOTFOUND, "the type library " + lib_->name + " declares no interface " + GuidText(iid));
    }
    return MakeInfo(index, table, info);
  }

 private:
  // Enumerations are not searched, as they carry no GUID here, but they still take the first
  // indexes: with two of them, the first interface is 2.
  UINT IndexOf(REFGUID guid) const {
    const std::size_t enums = lib_->enumerations.size();
    for (std::size_t i = 0; i < lib_->interfaces.size(); ++i) {
      if (lib_->interfaces[i].iid == guid) return static_cast<UINT>(enums + i);
    }
    for (std::size_t i = 0; i < lib_->coclasses.size(); ++i) {
      if (lib_->coclasses[i].clsid == guid) return static_cast<UINT>(enums + lib_->interfaces.size() + i);
    }
    return static_cast<UINT>(enums + lib_->interfaces.size() + lib_->coclasses.size());
  }

  // All type information is made here, so this bounds check is what Init's unchecked indexing
  // relies on.
  HRESULT MakeInfo(UINT index, const DispatchTable* table, ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index >= GetTypeInfoCount()) return TYPE_E_ELEMENTNOTFOUND;
    Instance<CTypeInfo>* made = nullptr;
    const HRESULT hr = Instance<CTypeInfo>::Create(&made);
    if (FAILED(hr)) return hr;
    try {
      made->Init(this, lib_, index, table);
    } catch (const std::bad_alloc&) {
      // The new object has no reference yet. Holding it in a Ptr for a moment takes one and gives
      // it up again, which destroys the half-initialized object.
      Ptr<ITypeInfo> drop(made);
      return E_OUTOFMEMORY;
    }
    *info = made;
    // This is the caller's reference.
    made->AddRef();
    return S_OK;
  }

  std::shared_ptr<const Library> lib_;
};

// Finds the registered module, reads the description from its resource, parses it and checks its
// identity before making the object. On success `*made` carries one reference for the caller; on
// failure the reason has been reported through ReportError, except when creating the object fails.
HRESULT Load(REFGUID libid, WORD major, WORD minor, LCID lcid, Instance<CTypeLib>** made) {
  *made = nullptr;
  std::string path;
  HRESULT hr = FindRegisteredTypeLibrary(libid, major, minor, lcid, &path);
  if (FAILED(hr)) {
    return ReportError(hr, "the type library " + GuidText(libid) + " version " + std::to_string(major) + "." +
                               std::to_string(minor) + " is not registered");
  }
  std::string text;
  {
    os::DynamicLibrary module;
    if (module.Open(path) != os::kErrorSuccess) {
      return ReportError(TYPE_E_CANTLOADLIBRARY, "cannot load the type library's module '" + path + "': " + module.error_text());
    }
    const std::optional<std::string_view> resource = os::FindLibraryResource(module, "TYPELIB", 1u);
    if (!resource) return ReportError(TYPE_E_CANTLOADLIBRARY, "the module '" + path + "' carries no TYPELIB 1 resource");
    // The resource is a view into the module's data, so the text is copied while `module` is still
    // open.
    text = std::string(*resource);
  }
  auto lib = std::make_shared<Library>();
  std::string error;
  if (!typelib::ParseLibrary(text, path + " (TYPELIB 1)", lib.get(), &error)) {
    return ReportError(TYPE_E_INVDATAREAD, "the type library description does not parse: " + error);
  }
  // The registration may lead to a module that carries another library or version, so the parsed
  // description has to confirm the id and both version numbers. The locale is not compared.
  if (!(lib->libid == libid) || lib->major != major || lib->minor != minor) {
    return ReportError(TYPE_E_INVDATAREAD, "the module '" + path + "' registered for type library " + GuidText(libid) +
                                               " carries " + lib->name + " " + GuidText(lib->libid));
  }
  if (FAILED(hr = Instance<CTypeLib>::Create(made))) return hr;
  (*made)->Init(std::move(lib));
  (*made)->AddRef();
  return S_OK;
}

}  // namespace

// The returned information keeps a pointer to `table`, so the table has to outlive it. Each call
// loads and parses the library again.
HRESULT LoadDispatchTypeInfo(const DispatchTable& table, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (!table.library) {
    return ReportError(TYPE_E_LIBNOTREGISTERED, std::string("the interface ") + table.name + " belongs to no type library");
  }
  try {
    Instance<CTypeLib>* lib = nullptr;
    const LibraryIdentity& id = *table.library;
    const HRESULT hr = Load(id.libid, id.major, id.minor, id.lcid, &lib);
    if (FAILED(hr)) return hr;
    // Takes over the reference from Load and drops it on return, whatever InterfaceInfo answers.
    // On success the type information holds the library by its own reference.
    Ptr<ITypeLib> held = Ptr<ITypeLib>::Adopt(lib);
    return lib->InterfaceInfo(*table.iid, &table, info);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace com

HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** library) {
  if (!library) return E_POINTER;
  *library = nullptr;
  try {
    com::Instance<com::CTypeLib>* made = nullptr;
    const HRESULT hr = com::Load(libid, major, minor, lcid, &made);
    // Load's reference passes straight to the caller, so no AddRef is needed.
    if (SUCCEEDED(hr)) *library = made;
    return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
