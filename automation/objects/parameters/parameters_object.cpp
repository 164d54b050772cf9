#include "automation/objects/parameters/parameters_object.h"

#include "control_client/command_builder.h"
#include "control_client/line_guard.h"
#include "foundation/xml/xml_error.h"
#include "platform/com/bstr.h"

namespace lumivanex {

CParameters::CParameters() : ObjectError(CLSID_Parameters), builder_(new LVCommandBuilder("")) {}

CParameters::~CParameters() = default;

void CParameters::FinalRelease() { children_.clear(); }

CParameters* CParameters::FromInterface(IParameters* bag) {
  if (!bag) return nullptr;
  com::Ptr<IParametersOwn> own;
  if (FAILED(bag->QueryInterface(IParametersOwn::kIid, own.OutVoid())) || !own.get()) return nullptr;
  return own->Self();
}

HRESULT CParameters::Make(com::Ptr<com::Instance<CParameters>>* made) {
  com::Instance<CParameters>* object = nullptr;
  const HRESULT hr = com::Instance<CParameters>::Create(&object);
  if (FAILED(hr)) return hr;
  *made = com::Ptr<com::Instance<CParameters>>(object);
  return S_OK;
}

HRESULT CParameters::AppendParam(BSTR paramName, BSTR paramValue) {
  AppendParam(com::ToUtf8(paramName), com::ToUtf8(paramValue));
  return S_OK;
}

void CParameters::AppendParam(const std::string& name, const std::string& value) {
  if (refusal_) return;
  const std::string subject = "the parameter name '" + name + "'";
  if (name.find_first_of(std::string("\r\n\"\0", 4)) != std::string::npos) {
    refusal_ = subject + " holds CR, LF, NUL or a double quote";
    return;
  }
  if (auto refused = LineValueRefusal(name, value, LineValuePlace::kQuoted)) {
    refusal_ = *refused;
    return;
  }
  try {
    if (!builder_->AddParam(name, value)) refusal_ = subject + " is no valid element name";
  } catch (const xml::XmlError& e) {
    refusal_ = std::string("the value of the parameter '").append(name).append("' cannot be kept: ").append(e.what());
  }
}

HRESULT CParameters::AppendParams(BSTR paramName, IParameters** pVal) {
  com::Ptr<com::Instance<CParameters>> child;
  const HRESULT made = Make(&child);
  if (FAILED(made)) return CreationFailed(made, "CParameters");
  if (!pVal) return QueryFailed(E_POINTER, "IParameters");
  const HRESULT asked = child->QueryInterface(IParameters::kIid, reinterpret_cast<void**>(pVal));
  if (FAILED(asked)) return QueryFailed(asked, "IParameters");
  children_[com::ToUtf8(paramName)] = child;
  return S_OK;
}

void CParameters::SetCommandName(const std::string& name) { builder_->SetName(name); }

void CParameters::SetModuleId(const std::string& moduleId) { builder_->SetModuleId(moduleId); }

std::string CParameters::GetParamValue(const std::string& name) const { return builder_->GetParam(name); }

void CParameters::RemoveParam(const std::string& name) { builder_->RemoveParam(name); }

void CParameters::SetRawHead(const std::string& head) {
  rawHead_ = head;
  builder_->SetRawLineMode(head);
}

std::string CParameters::GetCommandText() const { return builder_->GetXml(); }

std::optional<std::string> CParameters::SendRefusal() const {
  if (refusal_) return refusal_;
  if (!rawHead_.empty()) {
    // The head is a command word and its subject (a device, a module, a new device's name):
    // words of the line, never quoted.
    const std::size_t blank = rawHead_.find(' ');
    const std::string word = rawHead_.substr(0, blank);
    const std::string subject = blank == std::string::npos ? "" : rawHead_.substr(blank + 1);
    if (subject.empty()) return "the command '" + word + "' names no device or module";
    if (subject.find_first_of(std::string("\r\n\"\0 \t", 6)) != std::string::npos) {
      return "the name '" + subject + "' of the command '" + word + "' holds CR, LF, NUL, a double quote or a blank";
    }
  }
  return std::nullopt;
}

bool CParameters::FindChildParameters(const std::string& name, CParameters** child) const {
  const auto found = children_.find(name);
  if (found == children_.end()) return false;
  *child = found->second.get();
  return true;
}

}  // namespace lumivanex
