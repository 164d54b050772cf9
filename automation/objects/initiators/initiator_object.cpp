#include "automation/objects/initiators/initiator_object.h"

#include "automation/objects/text_out.h"

namespace lumivanex {

HRESULT CInitiator::get_Name(BSTR* pVal) { return TextOut(name_.Utf8(), pVal); }

}  // namespace lumivanex
