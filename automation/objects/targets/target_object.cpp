#include "automation/objects/targets/target_object.h"

#include "automation/objects/text_out.h"

namespace lumivanex {
namespace {
constexpr LONG kTargetMissingCode = 13;  // LUMIVANE_ERR_TARGET_NOT_FOUND
}  // namespace

HRESULT CTarget::get_Name(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  if (!record_.Get()) return ReportObjectError(kTargetMissingCode);
  return TextOut(record_->GetName(), pVal);
}

}  // namespace lumivanex
