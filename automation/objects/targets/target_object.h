// CTarget: one iSCSI target of a server, over its target record, with the target's devices and
// its own CHAP permissions as collections. The server object makes one per cached target (and
// for a target its CreateTarget made) and gives it the record; an object made directly by its
// class identifier has none and reports every member as a missing target. Attach, detach and
// disconnect go to the record's server on its main connection, followed by a Refresh that
// replaces the record by the server's current one. A Refresh that does not find the target
// marks it missing for good: from then on every member reports code 13.
//
// Single-threaded apartment object; the commands block until the reply or the client's time-out.
#pragma once

#include <string>

#include "automation/core/LumivaneX.h"
#include "automation/core/errors/object_error.h"
#include "automation/model/records/target.h"
#include "automation/objects/collections/object_collection.h"
#include "platform/com/object.h"
#include "platform/com/ptr.h"

class CLVResponse;

namespace lumivanex {

class CTarget : public com::ObjectRoot,
                public com::DispatchImpl<ITarget>,
                public com::SupportErrorInfoImpl<ITarget>,
                public ObjectError {
 public:
  using Interfaces = com::InterfaceList<ITarget, ISupportErrorInfo>;

  CTarget() : ObjectError(CLSID_Target) {}
  // Makes the device collection, then the permission collection; "Error creation Object
  // <class>" and the failure otherwise.
  HRESULT FinalConstruct();
  void FinalRelease();

  // Takes the record and rebuilds both collections from it; an empty pointer changes nothing.
  void SetTarget(const SharedPtr<Target>& record);

  // The record's texts; E_POINTER for a null out-pointer; code 13 (the error text as it
  // stands) for a missing target.
  HRESULT get_Name(BSTR* pVal) override;
  HRESULT get_Id(BSTR* pVal) override;
  HRESULT get_Alias(BSTR* pVal) override;
  HRESULT get_IsClustered(VARIANT_BOOL* pVal) override;
  HRESULT get_Type(BSTR* pVal) override;
  // "PE_Eui64Id" (exactly) gives the target's EUI-64 identifier, any other name an empty text.
  HRESULT GetPropertyValue(BSTR propertyName, BSTR* pVal) override;
  // The same collection objects for the object's whole life, refilled by each Refresh.
  HRESULT get_Devices(IDevices** pVal) override;
  HRESULT get_Permissions(IPermissions** pVal) override;

  // Empties both collections, then reads the target, the permissions and the devices again;
  // code 5 ("Connection lost" or the reply's detail), code 13 when the server no longer lists
  // the target.
  HRESULT Refresh() override;
  // An empty name is refused with code 5 and nothing sent; a refusal of the server leaves the
  // object as it was; after the server accepted, the Refresh's result.
  HRESULT AttachDevice(BSTR deviceName) override;
  HRESULT DetachDevice(BSTR deviceName) override;
  HRESULT DisconnectInitiator(BSTR initiatorName) override;

 private:
  bool Missing() const { return !exists_ || !record_.Get(); }
  HRESULT MissingTarget() { return ReportObjectError(LUMIVANE_ERR_TARGET_NOT_FOUND); }
  // The getters' frame: a null out-pointer, then a missing target.
  template <class Out, class Reader>
  HRESULT Read(Out* pVal, Reader read);
  // The end of a command that went out: "Connection lost" for `sent` other than 0, the reply's
  // detail for a refusal, else S_OK. Clears the error state first.
  HRESULT Judge(int sent, const CLVResponse& reply);
  // The device commands' shared steps, with the command name and the empty-name text.
  HRESULT ChangeDevice(const char* command, BSTR deviceName);
  void LoadPermissions(const std::string& body);
  void LoadDevices(const std::string& body);
  void RebuildDeviceObjects();
  void RebuildPermissionObjects();

  SharedPtr<Target> record_;
  com::Ptr<com::Instance<CDevices>> devices_;
  com::Ptr<com::Instance<CPermissions>> permissions_;
  bool exists_ = true;
};

}  // namespace lumivanex
