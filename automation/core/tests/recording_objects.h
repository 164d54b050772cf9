// Test objects that implement the library's interfaces and record which member ran: the calls
// that a script makes by name must reach exactly the member the vtable reaches.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "automation/core/LumivaneX.h"
#include "automation/core/errors/object_error.h"
#include "platform/com/object.h"
#include "platform/com/variant.h"

namespace lumivanex::testing {

// The members that ran, in order.
class Recorder {
 public:
  const std::vector<std::string>& ran() const { return ran_; }
  void Forget() { ran_.clear(); }

 protected:
  HRESULT Ran(const char* member) {
    ran_.push_back(member);
    return S_OK;
  }

 private:
  std::vector<std::string> ran_;
};

class RecordingRoot : public com::ObjectRoot, public com::DispatchImpl<ILumivaneX>, public Recorder {
 public:
  using Interfaces = com::InterfaceList<ILumivaneX>;

  HRESULT CreateServer(BSTR, LONG, ILumivaneServer**) override { return Ran("CreateServer"); }
  HRESULT LogEnable(BSTR, BSTR, VARIANT_BOOL) override { return Ran("LogEnable"); }
  HRESULT LogEnableEx(BSTR, BSTR, VARIANT_BOOL, LONG) override { return Ran("LogEnableEx"); }
  HRESULT GetVersion(BYTE*, BYTE*, BYTE*, LONG*) override { return Ran("GetVersion"); }
  HRESULT GetVersionEx(ULONGLONG*) override { return Ran("GetVersionEx"); }
};

// Its Refresh throws what the test asks for, as a member that fails unexpectedly would.
class RecordingServer : public com::ObjectRoot,
                        public com::DispatchImpl<ILumivaneServer>,
                        public com::SupportErrorInfoImpl<ILumivaneServer>,
                        public ObjectError,
                        public Recorder {
 public:
  using Interfaces = com::InterfaceList<ILumivaneServer, ISupportErrorInfo>;

  RecordingServer() : ObjectError(CLSID_LumivaneServer) {}

  enum class Throw { kNothing, kRuntimeError, kBadAlloc, kInteger };
  void ThrowFromRefresh(Throw what) { throw_ = what; }

  HRESULT get_IP(BSTR*) override { return Ran("get_IP"); }
  HRESULT put_IP(BSTR) override { return Ran("put_IP"); }
  HRESULT get_Port(LONG*) override { return Ran("get_Port"); }
  HRESULT put_Port(LONG) override { return Ran("put_Port"); }
  HRESULT get_AuthentificationInfo(IAuthentificationInfo**) override { return Ran("get_AuthentificationInfo"); }
  HRESULT get_Connected(VARIANT_BOOL*) override { return Ran("get_Connected"); }
  HRESULT get_Targets(ITargets**) override { return Ran("get_Targets"); }
  HRESULT get_Devices(IDevices**) override { return Ran("get_Devices"); }
  HRESULT get_ServerInformation(BSTR*) override { return Ran("get_ServerInformation"); }
  HRESULT get_FileBrowser(IFileBrowser**) override { return Ran("get_FileBrowser"); }
  HRESULT Connect() override { return Ran("Connect"); }
  HRESULT Disconnect() override { return Ran("Disconnect"); }
  HRESULT CreateFile(BSTR, BSTR, LUMIVANE_FILE_TYPE, IParameters*) override { return Ran("CreateFile"); }
  HRESULT CreateDevice(BSTR, BSTR, LUMIVANE_DEVICE_TYPE, IParameters*, IDevice**) override {
    return Ran("CreateDevice");
  }
  HRESULT CreateTarget(BSTR, BSTR, IParameters*, ITarget**) override { return Ran("CreateTarget"); }
  HRESULT ExecuteCommand(LUMIVANE_COMMAND_TYPE, BSTR, IParameters*) override { return Ran("ExecuteCommand"); }
  HRESULT RemoveFile(BSTR, LUMIVANE_DEVICE_TYPE) override { return Ran("RemoveFile"); }
  HRESULT RemoveDevice(BSTR, VARIANT_BOOL) override { return Ran("RemoveDevice"); }
  HRESULT RemoveTarget(BSTR, VARIANT_BOOL) override { return Ran("RemoveTarget"); }
  HRESULT GetInitiators(BSTR, IInitiators**) override { return Ran("GetInitiators"); }
  HRESULT GetDeviceID(BSTR, BSTR*) override { return Ran("GetDeviceID"); }
  HRESULT GetDeviceByID(BSTR, IDevice**) override { return Ran("GetDeviceByID"); }
  HRESULT GetPlugin(LUMIVANE_PLUGIN_ID, IPlugin**) override { return Ran("GetPlugin"); }
  HRESULT ShowFileBrowser(LUMIVANE_PLUGIN_ID, IFileBrowserEvents*, VARIANT_BOOL*, BSTR*) override {
    return Ran("ShowFileBrowser");
  }
  HRESULT AddCHAP(BSTR, BSTR, BSTR, BSTR, BSTR) override { return Ran("AddCHAP"); }
  HRESULT RemoveCHAP(BSTR, BSTR, VARIANT_BOOL) override { return Ran("RemoveCHAP"); }
  HRESULT get_CHAPPermissions(IPermissions**) override { return Ran("get_CHAPPermissions"); }
  HRESULT get_ActiveInterfaces(INetworkInterfaces**) override { return Ran("get_ActiveInterfaces"); }
  HRESULT get_ACLRules(IACLRules**) override { return Ran("get_ACLRules"); }
  HRESULT get_ACLDefaultRule(IACLRule**) override { return Ran("get_ACLDefaultRule"); }
  HRESULT AddACLRule(BSTR, BSTR, BSTR, BSTR, VARIANT_BOOL, IACLRule**) override { return Ran("AddACLRule"); }
  HRESULT RemoveACLRule(BSTR) override { return Ran("RemoveACLRule"); }
  HRESULT RemoveDeviceEx(BSTR, VARIANT_BOOL, IParameters*) override { return Ran("RemoveDeviceEx"); }
  HRESULT GetServerParameter(BSTR, BSTR*) override { return Ran("GetServerParameter"); }
  HRESULT SetServerParameter(BSTR, BSTR) override { return Ran("SetServerParameter"); }
  HRESULT QueryServerPerformanceData(LV_PERFORMANCE_COUNTER_TYPE, LV_PERFORMANCE_TIME_INTERVAL, IPerformanceRecords**) override {
    return Ran("QueryServerPerformanceData");
  }
  HRESULT QueryTargetPerformanceData(LV_PERFORMANCE_COUNTER_TYPE, BSTR, LV_PERFORMANCE_TIME_INTERVAL, IPerformanceRecords**) override {
    return Ran("QueryTargetPerformanceData");
  }
  HRESULT QueryDevicePerformanceData(LV_PERFORMANCE_COUNTER_TYPE, BSTR, LV_PERFORMANCE_TIME_INTERVAL, IPerformanceRecords**) override {
    return Ran("QueryDevicePerformanceData");
  }
  HRESULT get_StoragePools(ICollection**) override { return Ran("get_StoragePools"); }
  HRESULT Refresh() override {
    switch (throw_) {
      case Throw::kRuntimeError: throw std::runtime_error("the disk went away");
      case Throw::kBadAlloc: throw std::bad_alloc();
      case Throw::kInteger: throw 7;
      case Throw::kNothing: break;
    }
    return Ran("Refresh");
  }

 private:
  Throw throw_ = Throw::kNothing;
};

// A collection of the texts "zero", "one" and "two".
class RecordingDevices : public com::ObjectRoot, public com::DispatchImpl<IDevices>, public Recorder {
 public:
  using Interfaces = com::InterfaceList<IDevices>;

  HRESULT Item(VARIANT index, VARIANT* pItem) override;
  HRESULT get_Count(LONG* pVal) override;
  HRESULT get__NewEnum(IUnknown** pVal) override;

 private:
  std::vector<com::Variant> Items() const;
};

// Used only with the library unregistered, so that no other test has loaded its type
// information into this process's module before.
class RecordingPlugin : public com::ObjectRoot, public com::DispatchImpl<IPlugin>, public Recorder {
 public:
  using Interfaces = com::InterfaceList<IPlugin>;

  HRESULT get_Name(BSTR* pVal) override;
};

}  // namespace lumivanex::testing
