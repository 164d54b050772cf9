// The plug-in objects that scripts see: CPlugin, the plain plug-in that a script may create
// (named "Unknown" for good); CIBVPlugin, the REZ plug-in that the server object's
// GetPlugin(201) hands out, through which a script lists a device's snapshots; and CVTLPlugin,
// the tape-library plug-in of GetPlugin(203), which lists the library patterns the server
// offers. Single-threaded apartment objects; GetSnapshots and Patterns block until the reply or
// the client's time-out.
#pragma once

#include <string>

#include "automation/core/LumivaneX.h"
#include "automation/core/errors/object_error.h"
#include "automation/model/records/snapshot.h"
#include "automation/model/servers/lv_host_id.h"
#include "automation/objects/collections/object_collection.h"
#include "platform/com/object.h"
#include "platform/com/ptr.h"

namespace lumivanex {

// The Name member both share: a copy of `name`; "% Null pointer passed" and E_POINTER for a
// null out-pointer.
template <class I>
class NamedPlugin : public com::ObjectRoot,
                    public com::DispatchImpl<I>,
                    public com::SupportErrorInfoImpl<I>,
                    public ObjectError {
 public:
  using Interfaces = com::InterfaceList<I, ISupportErrorInfo>;

  NamedPlugin(const CLSID& clsid, std::string name) : ObjectError(clsid), name_(std::move(name)) {}
  HRESULT get_Name(BSTR* pVal) override;

 private:
  std::string name_;
};

class CPlugin : public NamedPlugin<IPlugin> {
 public:
  CPlugin() : NamedPlugin(CLSID_Plugin, "Unknown") {}
};

class CIBVPlugin : public NamedPlugin<IIBVPlugin> {
 public:
  CIBVPlugin() : NamedPlugin(CLSID_REZPlugin, "REZ Plugin") {}
  // Makes the snapshot collection; "Error creation Object CSnapshots" and the failure otherwise.
  HRESULT FinalConstruct();
  void FinalRelease();

  // For the server object: the server the plug-in's commands go to. Without one (an object a
  // script made by its class identifier) every command fails with "Connection lost".
  void SetHostID(const LVHostID& host) { host_ = host; }

  // The device's snapshots as the REZ plug-in lists them, in the one collection of the object
  // (every call refills it, so each reference handed out shows the latest list). Code 5 with
  // "Connection lost" or the refusal's detail.
  HRESULT GetSnapshots(BSTR deviceId, ISnapshots** pVal) override;

 private:
  LVHostID host_;
  SnapshotList snapshots_;
  com::Ptr<com::Instance<CSnapshots>> collection_;
};

class CVTLPlugin : public NamedPlugin<IVTLPlugin> {
 public:
  CVTLPlugin() : NamedPlugin(CLSID_VTLPlugin, "VTL") {}

  // For the server object: the server the plug-in's commands go to. Without one (an object a
  // script made by its class identifier) Patterns fails with "Connection lost".
  void SetHostID(const LVHostID& host) { host_ = host; }

  // The pattern names the server's tape-library plug-in offers, without their ".vtlp" ending
  // (the form CreateFile takes), as a new array of BSTR from index 0; a null array when the
  // reply lists none or is no list. Code 5 with "Connection lost" or the refusal's detail.
  HRESULT get_Patterns(SAFEARRAY** pVal) override;

 private:
  LVHostID host_;
};

}  // namespace lumivanex
