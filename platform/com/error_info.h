#pragma once

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

// Error information: a description of the last failure that a method reports besides its
// HRESULT. Each thread has one slot; SetErrorInfo fills it, GetErrorInfo empties it.

struct IErrorInfo : IUnknown {
  static constexpr IID kIid = com::MakeGuid("1CF2B120-547D-101B-8E65-08002B2BD119");
  using Base = IUnknown;

  virtual HRESULT GetGUID(GUID* guid) = 0;
  virtual HRESULT GetSource(BSTR* source) = 0;
  virtual HRESULT GetDescription(BSTR* description) = 0;
  virtual HRESULT GetHelpFile(BSTR* help_file) = 0;
  virtual HRESULT GetHelpContext(DWORD* help_context) = 0;
};
inline constexpr IID IID_IErrorInfo = IErrorInfo::kIid;

struct ICreateErrorInfo : IUnknown {
  static constexpr IID kIid = com::MakeGuid("22F03340-547D-101B-8E65-08002B2BD119");
  using Base = IUnknown;

  virtual HRESULT SetGUID(REFGUID guid) = 0;
  virtual HRESULT SetSource(LPOLESTR source) = 0;
  virtual HRESULT SetDescription(LPOLESTR description) = 0;
  virtual HRESULT SetHelpFile(LPOLESTR help_file) = 0;
  virtual HRESULT SetHelpContext(DWORD help_context) = 0;
};
inline constexpr IID IID_ICreateErrorInfo = ICreateErrorInfo::kIid;

// Answers S_OK for the interfaces whose methods report error information, S_FALSE otherwise.
struct ISupportErrorInfo : IUnknown {
  static constexpr IID kIid = com::MakeGuid("DF0B3D60-548F-101B-8E65-08002B2BD119");
  using Base = IUnknown;

  virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;
};
inline constexpr IID IID_ISupportErrorInfo = ISupportErrorInfo::kIid;

// A new, empty error information object (it also answers IErrorInfo).
HRESULT CreateErrorInfo(ICreateErrorInfo** info);
// Replaces the calling thread's error information with `info` (null clears it). `reserved`
// must be 0.
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
// Hands the calling thread's error information to the caller and clears the slot; S_FALSE with
// null when there is none.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);

namespace com {

// Installs error information with `description` (UTF-8), `source` and the interface `iid` for
// the calling thread and returns `hr` (for `return ReportError(...)`).
HRESULT ReportError(HRESULT hr, std::string_view description, REFIID iid = IID_NULL,
                    std::u16string_view source = {});

}  // namespace com
