#pragma once

#include "platform/com/dispatch.h"

// Type information: what a type library says about its types, read from the description that the
// library's module carries (its TYPELIB 1 resource, platform/com/typelib/description.h). A dual
// interface's type information is its dispatch view: every member of the interface and of its
// library bases (the bases' first), each with its DISPID, its kind, and its parameters without
// the [retval], whose type is the member's result. The structures are our own, with the
// automation names of their fields; they hold only what the runtime's users read.

using MEMBERID = DISPID;
using HREFTYPE = DWORD;
inline constexpr MEMBERID MEMBERID_NIL = DISPID_UNKNOWN;

enum TYPEKIND { TKIND_ENUM = 0, TKIND_INTERFACE = 3, TKIND_DISPATCH = 4, TKIND_COCLASS = 5 };

enum TYPEFLAGS : WORD {
  TYPEFLAG_FCANCREATE = 0x2,
  TYPEFLAG_FDUAL = 0x40,
  TYPEFLAG_FNONEXTENSIBLE = 0x80,
  TYPEFLAG_FOLEAUTOMATION = 0x100,
  TYPEFLAG_FDISPATCHABLE = 0x1000,
};

enum INVOKEKIND { INVOKE_FUNC = 1, INVOKE_PROPERTYGET = 2, INVOKE_PROPERTYPUT = 4, INVOKE_PROPERTYPUTREF = 8 };
enum FUNCKIND { FUNC_PUREVIRTUAL = 1, FUNC_DISPATCH = 4 };
enum FUNCFLAGS : WORD { FUNCFLAG_FRESTRICTED = 0x1 };
enum PARAMFLAGS : WORD { PARAMFLAG_NONE = 0, PARAMFLAG_FIN = 0x1, PARAMFLAG_FOUT = 0x2, PARAMFLAG_FRETVAL = 0x8 };

// A type: VT_PTR to `lptdesc` for a pointer, VT_USERDEFINED for an interface or enumeration of
// the library (`hreftype`, which ITypeInfo::GetRefTypeInfo follows, is its index in
// ITypeLib::GetTypeInfo), else the automation type.
inline constexpr VARTYPE VT_PTR = 26;
inline constexpr VARTYPE VT_SAFEARRAY = 27;
inline constexpr VARTYPE VT_USERDEFINED = 29;
inline constexpr VARTYPE VT_HRESULT = 25;
struct TYPEDESC {
  VARTYPE vt;
  const TYPEDESC* lptdesc;
  HREFTYPE hreftype;
};

struct ELEMDESC {
  TYPEDESC tdesc;
  WORD wParamFlags;
};

struct FUNCDESC {
  MEMBERID memid;
  FUNCKIND funckind;
  INVOKEKIND invkind;
  SHORT cParams;
  SHORT oVft;  // the member's vtable offset in bytes
  WORD wFuncFlags;
  ELEMDESC elemdescFunc;  // the result: the [retval]'s type, or VT_EMPTY
  const ELEMDESC* lprgelemdescParam;
};

struct TYPEATTR {
  GUID guid;
  LCID lcid;
  TYPEKIND typekind;
  WORD cFuncs;
  WORD cVars;  // the constants of an enumeration
  WORD cImplTypes;
  WORD cbSizeVft;
  WORD wTypeFlags;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
};

struct TLIBATTR {
  GUID guid;
  LCID lcid;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
};

struct ITypeLib;

struct ITypeInfo : IUnknown {
  static constexpr IID kIid = com::MakeGuid("00020401-0000-0000-C000-000000000046");
  using Base = IUnknown;

  // The attributes; freed with ReleaseTypeAttr.
  virtual HRESULT GetTypeAttr(TYPEATTR** attributes) = 0;
  virtual void ReleaseTypeAttr(TYPEATTR* attributes) = 0;
  // Member `index` (0 to cFuncs - 1) of the dispatch view; freed with ReleaseFuncDesc.
  // TYPE_E_ELEMENTNOTFOUND past the end.
  virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** description) = 0;
  virtual void ReleaseFuncDesc(FUNCDESC* description) = 0;
  // The member's name, then its parameters' (none for one the library leaves unnamed), at most
  // `max_names`; the caller frees the BSTRs.
  virtual HRESULT GetNames(MEMBERID id, BSTR* names, UINT max_names, UINT* count) = 0;
  // Name and help string of member `id`, or of the type itself for MEMBERID_NIL; any out-pointer
  // may be null. TYPE_E_ELEMENTNOTFOUND for an unknown member.
  virtual HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* help, DWORD* help_context, BSTR* help_file) = 0;
  // Names to DISPIDs as IDispatch::GetIDsOfNames does: the member (in any letter case), then
  // the positions of its named parameters.
  virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
  // IDispatch::Invoke on `instance`, a pointer to this interface. Only type information that
  // a module loaded for its own interface (it knows the members' calls) can invoke; other type
  // information gives E_NOTIMPL.
  virtual HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* exception, UINT* arg_error) = 0;
  virtual HRESULT GetContainingTypeLib(ITypeLib** library, UINT* index) = 0;
  // The reference of implemented type `index` (0 to cImplTypes - 1): a coclass's default
  // interface, an interface's base when this library describes it (IUnknown and IDispatch it
  // does not, so an interface directly on them implements none here). TYPE_E_ELEMENTNOTFOUND for
  // any other index.
  virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* reference) = 0;
  // The type information that a reference of this type stands for: a VT_USERDEFINED type's
  // `hreftype` in a member's description (an interface or enumeration of the library), or what
  // GetRefTypeOfImplType gave. TYPE_E_ELEMENTNOTFOUND for a reference the library has no type for.
  virtual HRESULT GetRefTypeInfo(HREFTYPE reference, ITypeInfo** info) = 0;
};
inline constexpr IID IID_ITypeInfo = ITypeInfo::kIid;

// A type library: its enumerations, interfaces and coclasses in that order.
struct ITypeLib : IUnknown {
  static constexpr IID kIid = com::MakeGuid("00020402-0000-0000-C000-000000000046");
  using Base = IUnknown;

  virtual UINT GetTypeInfoCount() = 0;
  virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** info) = 0;
  // TYPE_E_ELEMENTNOTFOUND when no interface or coclass has `guid`.
  virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) = 0;
  virtual HRESULT GetLibAttr(TLIBATTR** attributes) = 0;
  virtual void ReleaseTLibAttr(TLIBATTR* attributes) = 0;
  // Name and help string of type `index`, or of the library for -1.
  virtual HRESULT GetDocumentation(INT index, BSTR* name, BSTR* help, DWORD* help_context, BSTR* help_file) = 0;
};
inline constexpr IID IID_ITypeLib = ITypeLib::kIid;

// Loads the library registered as `libid` version major.minor for `lcid` (as
// FindRegisteredTypeLibrary finds it, type_library.h) from the TYPELIB 1 resource of its file.
// TYPE_E_LIBNOTREGISTERED when it is not registered; TYPE_E_CANTLOADLIBRARY when the file cannot
// be loaded or carries no description; TYPE_E_INVDATAREAD when the description does not parse or
// declares another library; each with error information naming the file.
HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** library);
