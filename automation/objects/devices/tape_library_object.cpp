#include "automation/objects/devices/tape_library_object.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "automation/core/log/library_log.h"
#include "automation/core/utilities/text_utilities.h"
#include "automation/model/records/reply_body.h"
#include "automation/objects/object_making.h"
#include "automation/objects/tapes/tape_objects.h"
#include "control_client/command_builder.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"

namespace lumivanex {
namespace {

constexpr char kNoBarcode[] = "Unable to generate tape barcode. Wrong server response.";
// What a slot name carries before the number the library's commands take.
constexpr char kSlotPrefix[] = "Slot_";

bool Succeeded(const CLVResponse& reply) { return reply.IsOK() && reply.IsSucceeded(); }

// Makes one element object over `record` and adds it to `collection`; an element that cannot
// be made is left out.
template <class Element, class Record, class Collection>
void AddElement(const SharedPtr<Record>& record, Collection& collection) {
  com::Ptr<com::Instance<Element>> element;
  if (FAILED(MakeObject(&element))) return;
  element->SetRecord(record);
  collection.Add(static_cast<IDispatch*>(element.get()));
}

}  // namespace

HRESULT CVTLDevice::FinalConstruct() {
  if (const HRESULT hr = DeviceObject::FinalConstruct(); FAILED(hr)) return hr;
  if (const HRESULT hr = MakeObject(&tapesCollection_); FAILED(hr)) return own_.CreationFailed(hr, "CVirtualTapes");
  if (const HRESULT hr = MakeObject(&slotsCollection_); FAILED(hr)) return own_.CreationFailed(hr, "CVTLSlots");
  return S_OK;
}

void CVTLDevice::FinalRelease() {
  tapesCollection_.Reset();
  slotsCollection_.Reset();
  DeviceObject::FinalRelease();
}

void CVTLDevice::SetDevice(const SharedPtr<Device>& record) {
  own_.ClearObjectError();
  if (!record.Get()) return;
  DeviceObject::SetDevice(record);
  UpdateTapes();
  UpdateSlots();
}

HRESULT CVTLDevice::Refresh() {
  own_.ClearObjectError();
  if (const HRESULT hr = DeviceObject::Refresh(); FAILED(hr)) return hr;
  if (const HRESULT hr = UpdateTapes(); FAILED(hr)) return hr;
  return UpdateSlots();
}

HRESULT CVTLDevice::OwnDeviceId(std::string* id) {
  com::Bstr text;
  const HRESULT hr = get_DeviceId(text.Out());
  if (FAILED(hr)) return hr;
  *id = com::ToUtf8(text.get());
  return S_OK;
}

HRESULT CVTLDevice::ReadCommand(const char* name, std::string* body) {
  std::string id;
  if (const HRESULT hr = OwnDeviceId(&id); FAILED(hr)) return hr;
  LVCommandBuilder command(name);
  command.AddParam("deviceID", id);
  CLVResponse reply(Profile::kAutomation);
  if (const HRESULT hr = own_.SendCommandTo(GetDevice()->GetHostID().ToHostID(), command, reply); FAILED(hr)) {
    return hr;
  }
  if (!Succeeded(reply)) return own_.ServerRefused(reply);
  *body = reply.GetXmlText();
  return S_OK;
}

HRESULT CVTLDevice::UpdateTapes() {
  std::string body;
  if (const HRESULT hr = ReadCommand("vtlListTapes", &body); FAILED(hr)) return hr;
  tapes_ = ParseVirtualTapeList(GetParameter("tapesinfo"), body);
  RebuildTapesCollection();
  return S_OK;
}

HRESULT CVTLDevice::UpdateSlots() {
  std::string body;
  if (const HRESULT hr = ReadCommand("vtlListSlots", &body); FAILED(hr)) {
    LogManager::Instance().LogError(0, "InitiateUpdateSlots>>GetSlots failed, hr=0x%x", static_cast<unsigned>(hr));
    return hr;
  }
  slots_ = ParseVTLSlotList(body);
  RebuildSlotsCollection();
  return S_OK;
}

void CVTLDevice::RebuildTapesCollection() {
  tapesCollection_->Clear();
  for (const SharedPtr<LVVirtualTape>& tape : *tapes_) {
    if (tape.Get()) AddElement<CVirtualTape>(tape, *tapesCollection_.get());
  }
}

void CVTLDevice::RebuildSlotsCollection() {
  slotsCollection_->Clear();
  for (const SharedPtr<LVVTLSlot>& slot : *slots_) {
    if (slot.Get()) AddElement<CVTLSlot>(slot, *slotsCollection_.get());
  }
}

HRESULT CVTLDevice::GenerateBarcode(std::string* barcode) {
  std::string body;
  if (const HRESULT hr = ReadCommand("vtlGenBarCode", &body); FAILED(hr)) return hr;
  const xml::XmlElement response = ReplyResponseElement(body);
  *barcode = response.IsValid() ? response.GetChildText("barcode", "") : std::string();
  if (!barcode->empty()) return S_OK;
  LogManager::Instance().LogError(0, "%s Response='%s'", kNoBarcode, body.c_str());
  return Refuse(kNoBarcode);
}

HRESULT CVTLDevice::ChangeCommand(LVCommandBuilder& command, const char* resultKey) {
  CLVResponse reply(Profile::kAutomation);
  reply.SetResultKey(resultKey);
  if (const HRESULT hr = own_.SendCommandTo(GetDevice()->GetHostID().ToHostID(), command, reply); FAILED(hr)) {
    return hr;
  }
  if (!Succeeded(reply)) return own_.ServerRefused(reply);
  return S_OK;
}

HRESULT CVTLDevice::RequireExisting() {
  VARIANT_BOOL exists = VARIANT_FALSE;
  if (const HRESULT hr = get_Exists(&exists); FAILED(hr)) return hr;
  if (exists) return S_OK;
  own_.SetErrorText("");
  return own_.ReportObjectError(LUMIVANE_ERR_DEVICE_NOT_FOUND);
}

HRESULT CVTLDevice::Refuse(const char* detail) {
  own_.SetErrorText(detail);
  return own_.ReportObjectError(LUMIVANE_ERR_ERROR);
}

HRESULT CVTLDevice::SlotCount(const char* parameter, LONG* pVal) {
  own_.ClearObjectError();
  if (!pVal) return own_.NullPointerPassed();
  *pVal = 0;
  const std::string text = GetParameter(parameter);
  errno = 0;
  char* end = nullptr;
  const long long count = std::strtoll(text.c_str(), &end, 10);
  if (end != text.c_str() && errno != ERANGE && count >= std::numeric_limits<LONG>::min() &&
      count <= std::numeric_limits<LONG>::max()) {
    *pVal = static_cast<LONG>(count);
  }
  errno = 0;
  return S_OK;
}

HRESULT CVTLDevice::get_Tapes(IVirtualTapes** pVal) {
  own_.ClearObjectError();
  if (const HRESULT hr = RequireExisting(); FAILED(hr)) return hr;
  if (!pVal) return own_.NullPointerPassed();
  const HRESULT hr = HandOut(tapesCollection_, pVal);
  return FAILED(hr) ? own_.QueryFailed(hr, "IVirtualTapes") : S_OK;
}

HRESULT CVTLDevice::get_Slots(IVTLSlots** pVal) {
  own_.ClearObjectError();
  if (const HRESULT hr = RequireExisting(); FAILED(hr)) return hr;
  if (!pVal) return own_.NullPointerPassed();
  const HRESULT hr = HandOut(slotsCollection_, pVal);
  return FAILED(hr) ? own_.QueryFailed(hr, "IVTLSlots") : S_OK;
}

SharedPtr<LVVirtualTape> CVTLDevice::FindTape(const std::string& barcode) const {
  if (!tapes_.Get()) return {};
  for (const SharedPtr<LVVirtualTape>& tape : *tapes_) {
    if (tape.Get() && tape->GetBarcode() == barcode) return tape;
  }
  return {};
}

SharedPtr<LVVTLSlot> CVTLDevice::FindSlot(const std::string& name) const {
  if (!slots_.Get()) return {};
  for (const SharedPtr<LVVTLSlot>& slot : *slots_) {
    if (slot.Get() && slot->GetSlotName() == name) return slot;
  }
  return {};
}

LONG CVTLDevice::GetTapeObject(const std::string& barcode, IVirtualTape** pTape) {
  if (barcode.empty()) return LUMIVANE_ERR_BAD_PARAMETERS;
  const SharedPtr<LVVirtualTape> tape = FindTape(barcode);
  if (!tape.Get()) return LUMIVANE_ERR_DEVICE_NOT_FOUND;
  com::Ptr<com::Instance<CVirtualTape>> object;
  if (FAILED(MakeObject(&object))) return LUMIVANE_ERR_DEVICE_NOT_FOUND;
  object->SetRecord(tape);
  return FAILED(HandOut(object, pTape)) ? LUMIVANE_ERR_DEVICE_NOT_FOUND : 0;
}

HRESULT CVTLDevice::CreateTape(LUMIVANE_TAPE_TYPE Type, ULONGLONG Size, ULONGLONG partSize, IParameters*,
                               IVirtualTape** pTape) {
  own_.ClearObjectError();
  if (!pTape) return own_.NullPointerPassed();
  if (const HRESULT hr = RequireExisting(); FAILED(hr)) return hr;
  LONG available = 0;
  if (const HRESULT hr = get_AvailableSlots(&available); FAILED(hr)) return hr;
  if (available == 0) return Refuse("There are no available slots in the current library.");
  if (Size != 0 && partSize > Size) return Refuse("Part size cannot be larger then tape size.");
  std::string barcode;
  if (const HRESULT hr = GenerateBarcode(&barcode); FAILED(hr)) return hr;
  std::string id;
  if (const HRESULT hr = OwnDeviceId(&id); FAILED(hr)) return hr;
  LVCommandBuilder command("vtlTapeCreate");
  command.AddParam("deviceID", id);
  command.AddParam("barCode", barcode);
  command.AddParam("tapeType", TapeTypeToText(Type));
  if (Size != 0) command.AddParam("size", std::to_string(Size));
  if (partSize != 0) command.AddParam("partsize", std::to_string(partSize));
  if (const HRESULT hr = ChangeCommand(command, "Create"); FAILED(hr)) return hr;
  Refresh();
  own_.ClearObjectError();
  const LONG code = GetTapeObject(barcode, pTape);
  if (code == 0) return S_OK;
  own_.SetErrorText("");
  return own_.ReportObjectError(code);
}

HRESULT CVTLDevice::RemoveTape(BSTR slotName) {
  own_.ClearObjectError();
  Refresh();
  own_.ClearObjectError();
  if (const HRESULT hr = RequireExisting(); FAILED(hr)) return hr;
  const std::string name = com::ToUtf8(slotName);
  if (name.empty()) return Refuse("Slot name is empty.");
  const SharedPtr<LVVTLSlot> slot = FindSlot(name);
  if (!slot.Get()) return Refuse("Specified slot doesn't exist.");
  if (slot->IsEmpty()) return Refuse("Specified slot is already empty.");
  std::string id;
  if (const HRESULT hr = OwnDeviceId(&id); FAILED(hr)) return hr;
  LVCommandBuilder command("vtlTapeRemove");
  command.AddParam("deviceID", id);
  command.AddParam("tapeID", RemoveEvery(name, kSlotPrefix));
  if (const HRESULT hr = ChangeCommand(command, "TapeRemove"); FAILED(hr)) return hr;
  Refresh();
  own_.ClearObjectError();
  return S_OK;
}

HRESULT CVTLDevice::InsertTape(BSTR tapeBarcode, BSTR slotName) {
  own_.ClearObjectError();
  Refresh();
  own_.ClearObjectError();
  if (const HRESULT hr = RequireExisting(); FAILED(hr)) return hr;
  const std::string barcode = com::ToUtf8(tapeBarcode);
  const std::string name = com::ToUtf8(slotName);
  if (barcode.empty()) return Refuse("Barcode is empty.");
  if (name.empty()) return Refuse("Slot name is empty.");
  const SharedPtr<LVVirtualTape> tape = FindTape(barcode);
  if (!tape.Get()) return Refuse("Specified virtual tape doesn't exist.");
  if (tape->IsInSlot()) return Refuse("Specified virtual tape is already used.");
  const SharedPtr<LVVTLSlot> slot = FindSlot(name);
  if (!slot.Get()) return Refuse("Specified slot doesn't exist.");
  if (!slot->IsEmpty()) return Refuse("Specified slot doesn't empty.");
  std::string id;
  if (const HRESULT hr = OwnDeviceId(&id); FAILED(hr)) return hr;
  LVCommandBuilder command("vtlTapeInsert");
  command.AddParam("deviceID", id);
  command.AddParam("barCode", barcode);
  command.AddParam("slotId", RemoveEvery(name, kSlotPrefix));
  if (const HRESULT hr = ChangeCommand(command, "TapeInsert"); FAILED(hr)) return hr;
  Refresh();
  own_.ClearObjectError();
  return S_OK;
}

}  // namespace lumivanex
