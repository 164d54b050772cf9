// CParameters, the Parameters coclass: a command under construction. A script (or the CIM
// provider) makes one, appends named values and hands it to a server object's create, execute
// and remove members; the library's own creators build their commands the same way. The
// command text is the XML of a `cmd` element, or, once the server object sets a raw head, that
// head followed by ` -name:"value"` for every parameter.
//
// A single-threaded apartment object without locks. Members that take an IParameters accept only
// objects of this class: FromInterface finds the object behind the interface through a private
// interface that no other object answers.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "automation/core/LumivaneX.h"
#include "automation/core/errors/object_error.h"
#include "platform/com/object.h"
#include "platform/com/ptr.h"

class LVCommandBuilder;

namespace lumivanex {

class CParameters;

// The library's own view of a Parameters object; answered by CParameters alone.
struct IParametersOwn : IUnknown {
  static constexpr IID kIid = com::MakeGuid("6E0C29B4-7F5D-4C1E-9A43-2B8D51E7C0A6");
  using Base = IUnknown;
  virtual CParameters* Self() = 0;
};

class CParameters : public com::ObjectRoot,
                    public com::DispatchImpl<IParameters>,
                    public com::SupportErrorInfoImpl<IParameters>,
                    public IParametersOwn,
                    public ObjectError {
 public:
  using Interfaces = com::InterfaceList<IParameters, ISupportErrorInfo, IParametersOwn>;

  CParameters();
  ~CParameters();
  void FinalRelease();

  // The object behind `bag` when it is one of this library's Parameters objects; else null.
  static CParameters* FromInterface(IParameters* bag);
  // A new object held by `*made`; the creation's result.
  static HRESULT Make(com::Ptr<com::Instance<CParameters>>* made);

  // Appends a parameter; always S_OK. A name XML cannot hold as an element, or a value it
  // cannot hold, is not kept and marks the whole command as one that must not be sent
  // (SendRefusal).
  HRESULT AppendParam(BSTR paramName, BSTR paramValue) override;
  // A child Parameters object under `paramName` (replacing an earlier child of that name). Its
  // parameters never appear in this object's command text.
  HRESULT AppendParams(BSTR paramName, IParameters** pVal) override;

  CParameters* Self() override { return this; }

  // An empty text changes nothing.
  void SetCommandName(const std::string& name);
  void SetModuleId(const std::string& moduleId);
  void AppendParam(const std::string& name, const std::string& value);
  // The first parameter of that name; empty when none.
  std::string GetParamValue(const std::string& name) const;
  // Removes the first parameter of that name, when there is one.
  void RemoveParam(const std::string& name);
  // Switches to the text form with `head` ("control disk1", "add Mydisk3").
  void SetRawHead(const std::string& head);
  // The command text: XML of `cmd`, or the text form. Call SendRefusal first: a text form with a
  // value that cannot stand in the line raises CommandRefused.
  std::string GetCommandText() const;
  // Why the command must not be sent: a parameter name or value, or the raw head's subject,
  // that holds CR, LF, NUL or a double quote (and, for the head's unquoted subject, a blank);
  // nothing when it may be sent.
  std::optional<std::string> SendRefusal() const;
  // The child held under exactly `name`, without a new reference; false when none.
  bool FindChildParameters(const std::string& name, CParameters** child) const;

 private:
  std::unique_ptr<LVCommandBuilder> builder_;
  std::map<std::string, com::Ptr<com::Instance<CParameters>>> children_;
  std::string rawHead_;
  std::optional<std::string> refusal_;  // the first parameter that could not be kept
};

}  // namespace lumivanex
