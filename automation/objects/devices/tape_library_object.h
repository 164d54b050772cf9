// CVTLDevice, the object of a tape library device ("VTL"): it answers the IDevice members as
// every device object does (failures naming the Device class), and through its own members
// lists the library's tapes and slots, reads its slot counts, creates tapes and moves them in
// and out of slots. Its own members report failures with the VTLDevice class as their source.
//
// The object keeps one tapes and one slots collection for good; every update (taking a record,
// Refresh, and the tape operations before and after their command) refills them in place from
// "vtlListTapes" and "vtlListSlots", while the tape and slot objects handed out before keep their
// records. A refresh costs three commands (the device list, the tapes, the slots). Every command
// goes to the record's server on its main connection and blocks until its reply.
// Single-threaded apartment object.
#pragma once

#include <string>

#include "automation/model/records/tape_library.h"
#include "automation/objects/devices/device_object.h"

namespace lumivanex {

class CVTLDevice : public DeviceObject<IVTLDevice> {
 public:
  // The base's sub-objects, then the tapes and slots collections ("Error creation Object
  // CVirtualTapes" / "CVTLSlots" and the failure otherwise).
  HRESULT FinalConstruct();
  void FinalRelease();

  // Takes the record (an empty pointer changes nothing), then reads the tapes and the slots; a
  // failed read leaves its error reported and its list as it was.
  void SetDevice(const SharedPtr<Device>& record);

  // The device's record again, then its tapes, then its slots; the first failure is returned
  // after the steps before it took effect.
  HRESULT Refresh() override;

  // A tape of `Type` (LTO1 to LTO6; any other value LTO1), `Size` MB (0: the library's
  // default) in data files of at most `partSize` MB (0: the default), with a barcode the library
  // generates; the new tape's object. Code 12 for a library that is gone; code 5 for no
  // available slot, a part larger than a non-zero size, a barcode reply without a barcode,
  // "Connection lost" or the server's refusal; the checks send nothing. `builder` is not read.
  HRESULT CreateTape(LUMIVANE_TAPE_TYPE Type, ULONGLONG Size, ULONGLONG partSize, IParameters* builder,
                     IVirtualTape** pTape) override;
  // The library's one live collection of its tapes (code 12 for a library that is gone).
  HRESULT get_Tapes(IVirtualTapes** pVal) override;
  HRESULT get_Slots(IVTLSlots** pVal) override;
  // The record's slot counts ("slotsavailable", "slotstrans", "slotsdrive", "slotsimpexp",
  // "slotsstorage"); 0 for a missing count or one that is not a number a LONG holds. Nothing is
  // sent.
  HRESULT get_AvailableSlots(LONG* pVal) override { return SlotCount("slotsavailable", pVal); }
  HRESULT get_TransportSlots(LONG* pVal) override { return SlotCount("slotstrans", pVal); }
  HRESULT get_DriveSlots(LONG* pVal) override { return SlotCount("slotsdrive", pVal); }
  HRESULT get_ImportExportSlots(LONG* pVal) override { return SlotCount("slotsimpexp", pVal); }
  HRESULT get_StorageSlots(LONG* pVal) override { return SlotCount("slotsstorage", pVal); }
  // Takes the tape out of the slot named `slotName` (as the slots list it: "Slot_12"). Code 5
  // for an empty name, a slot the library does not list or an empty slot (nothing sent),
  // "Connection lost" or the server's refusal.
  HRESULT RemoveTape(BSTR slotName) override;
  // Puts the free tape `tapeBarcode` into the empty slot `slotName`. Code 5, in this order, for
  // an empty barcode, an empty slot name, a tape not listed, a tape in a slot, a slot not
  // listed, a slot that holds a tape (nothing sent), "Connection lost" or the refusal.
  HRESULT InsertTape(BSTR tapeBarcode, BSTR slotName) override;

 private:
  // The error state of the library's own members (source VTLDevice); the IDevice members keep
  // the base's.
  class OwnErrors : public ObjectError {
   public:
    OwnErrors() : ObjectError(CLSID_VTLDevice) {}
  };

  HRESULT UpdateTapes();
  HRESULT UpdateSlots();
  void RebuildTapesCollection();
  void RebuildSlotsCollection();
  // One of the read commands ("vtlListTapes", "vtlListSlots", "vtlGenBarCode") of the library;
  // its reply's body in `*body`, else the reported failure.
  HRESULT ReadCommand(const char* name, std::string* body);
  HRESULT GenerateBarcode(std::string* barcode);
  // One of the changing commands with the library's id first and `resultKey` set; S_OK for a
  // successful reply, else the reported failure.
  HRESULT ChangeCommand(LVCommandBuilder& command, const char* resultKey);
  // The library's own DeviceId, read through the IDevice member.
  HRESULT OwnDeviceId(std::string* id);
  // Code 12 unless the library still exists; the failure of Exists itself unchanged.
  HRESULT RequireExisting();
  HRESULT SlotCount(const char* parameter, LONG* pVal);
  // Code 5 with `detail`.
  HRESULT Refuse(const char* detail);
  SharedPtr<LVVirtualTape> FindTape(const std::string& barcode) const;
  SharedPtr<LVVTLSlot> FindSlot(const std::string& name) const;
  // The tape's object: 0, else code 6 (empty barcode) or 12 (not listed); nothing reported.
  LONG GetTapeObject(const std::string& barcode, IVirtualTape** pTape);

  OwnErrors own_;
  TapeList tapes_;
  SlotList slots_;
  com::Ptr<com::Instance<CVirtualTapes>> tapesCollection_;
  com::Ptr<com::Instance<CVTLSlots>> slotsCollection_;
};

}  // namespace lumivanex
