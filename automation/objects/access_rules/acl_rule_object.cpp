#include "automation/objects/access_rules/acl_rule_object.h"

#include "automation/objects/text_out.h"

namespace lumivanex {

HRESULT CACLRule::get_Name(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  if (!record_.Get()) return RecordMissing();
  return TextOut(record_->GetName(), pVal);
}

}  // namespace lumivanex
