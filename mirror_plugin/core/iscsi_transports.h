// The iSCSI transports of the partner channels, as far as the module requests and the mount
// tasks use them: whether their initiator core is ready, its node name, and the user-mode
// initiator's log level. The partner link that logs in through them comes later: the operating
// system's initiator is ready once a transport has loaded it and has no node name yet; the
// user-mode one is built in. One owner each.
#pragma once

#include <cstdint>
#include <string>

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

class CNIXInitiatorISCSITransport {
 public:
  explicit CNIXInitiatorISCSITransport(int32_t log_level) : log_level_(log_level) {}
  CNIXInitiatorISCSITransport(const CNIXInitiatorISCSITransport&) = delete;
  CNIXInitiatorISCSITransport& operator=(const CNIXInitiatorISCSITransport&) = delete;

  bool IsCoreInitialized() const { return true; }
  // Loads the user-mode initiator: 0 (it is built in).
  uint32_t CoreInitialization() { return 0; }
  // Passes the trace log level to the user-mode initiator.
  void SetLogLevel(int32_t level) { log_level_ = level; }
  int32_t log_level() const { return log_level_; }

 private:
  int32_t log_level_;
};

}  // namespace duplane
