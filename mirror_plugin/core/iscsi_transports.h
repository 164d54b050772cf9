// The iSCSI transports of the partner channels, as far as the module requests and the mount
// tasks use them: whether their initiator core is ready, its node name, and the user-mode
// initiator's log level. The user-mode initiator's transport is the partner link's own; the
// operating system's initiator is ready once a transport has loaded it and has no node name
// yet. One owner each.
#pragma once

#include <cstdint>
#include <string>

#include "mirror_plugin/link/transport/initiator_library_transport.h"

namespace duplane {

class CMSInitiatorISCSITransport {
 public:
  CMSInitiatorISCSITransport() = default;
  virtual ~CMSInitiatorISCSITransport() = default;
  CMSInitiatorISCSITransport(const CMSInitiatorISCSITransport&) = delete;
  CMSInitiatorISCSITransport& operator=(const CMSInitiatorISCSITransport&) = delete;

  // True when the initiator interface is loaded.
  virtual bool IsCoreInitialized() const { return loaded_; }
  // Loads the initiator interface: 0.
  virtual uint32_t CoreInitialization();
  // The initiator's node name: 0, or the error of the interface (50 until the partner link).
  virtual uint32_t GetCurrentInitiatorName(std::string* name);
  // Logs out and forgets the sessions and persistent logins an earlier run of the plug-in left
  // behind: 0, or the error of the interface (50 until the partner link, which makes them).
  virtual uint32_t RemoveTargetsByInitatorNameSubset();

 private:
  bool loaded_ = false;
};


}  // namespace duplane
