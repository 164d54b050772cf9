/*
 * Shows the CHAP texts of the attached permission record, reading the record again on each call.
 * Without a record a getter still goes through TextOut, with an empty text.
 */
#include "automation/objects/permissions/permission_object.h"

#include "automation/objects/text_out.h"

namespace lumivanex {

void CPermission::SetPermission(const SharedPtr<Permission>& record) {
  // An object that once had a record therefore never goes back to empty texts.
  if (record.Get()) record_ = record;
}

HRESULT CPermission::get_localName(BSTR* pVal) {
  return TextOut(record_.Get() ? record_->GetCHAPParameters().GetLocalName() : "", pVal);
}

HRESULT CPermission::get_localSecret(BSTR* pVal) {
  return TextOut(record_.Get() ? record_->GetCHAPParameters().GetLocalSecret() : "", pVal);
}

HRESULT CPermission::get_peerName(BSTR* pVal) {
  return TextOut(record_.Get() ? record_->GetCHAPParameters().GetPeerName() : "", pVal);
}

HRESULT CPermission::get_peerSecret(BSTR* pVal) {
  return TextOut(record_.Get() ? record_->GetCHAPParameters().GetPeerSecret() : "", pVal);
}

}  // namespace lumivanex
