#pragma once

#include <cstdint>
#include <string>

// Installs the backup product's agent package (a Windows Installer package) on another Windows
// host through the remote-host layer (os::CurrentRemoteAdministration): it connects the host's
// administrative share with the user's credentials, copies the package into the host's Windows
// folder, asks the host's management service to install it with "SERVERADDRESS=<host>", and
// cancels the share on every path once it was connected. A host given as "127.x.x.x" or as one
// of this machine's addresses is local: no share, no copy, the package installed from its path.
//
// One object per operation on the caller's stack; it blocks the caller's thread for as long as
// the host takes and shares nothing with other threads. The password lives in the object only
// for the operation and never reaches a log line or an error text. Results are HRESULTs (0
// success, negative failure; a Windows error e is 0x80070000 | e).
class RemoteInstaller {
 public:
  static constexpr int32_t kInvalidArgument = static_cast<int32_t>(0x80070057u);
  static constexpr int32_t kAccessDenied = static_cast<int32_t>(0x80070005u);
  static constexpr int32_t kLogonFailure = static_cast<int32_t>(0x8007052Eu);
  static constexpr int32_t kNotConnected = static_cast<int32_t>(0x800708CAu);  // NERR_UseNotFound
  static constexpr uint32_t kUseNotFound = 2250;
  static constexpr const char* kPrefix = "RemoteInstall:";

  RemoteInstaller() = default;
  RemoteInstaller(const RemoteInstaller&) = delete;
  RemoteInstaller& operator=(const RemoteInstaller&) = delete;
  // Releases what is still held (the share included).
  ~RemoteInstaller();

  // The whole installation; on failure `errorText` gets a sentence for the user.
  int32_t RemoteInstall(const std::string& host, const std::string& user,
                        const std::string& password, const std::string& domain,
                        const std::string& packagePath, int reserved, std::string& errorText);
  // E_INVALIDARG for a missing text or a host that is neither a host name nor a dotted IPv4
  // address (checked before anything runs); then the share (remote hosts) and the management
  // service.
  int32_t Connect(const std::string& host, const std::string& user, const std::string& password,
                  const std::string& domain);
  int32_t ConnectWmi();
  // Copies the package (a path with a backslash before its file name) to the host's share.
  int32_t CopyPackage(const std::string& packagePath);
  int32_t InstallPackage(const std::string& location, const std::string& options);
  // Cancels the share if it is still connected and forgets the texts. Safe to call again.
  void Release();

  // "127." or one of this machine's own addresses.
  static bool IsLocalHost(const std::string& host);
  // A host name (labels of letters, digits and '-', each 1 to 63 long, at most 253 in all) or a
  // dotted IPv4 address.
  static bool IsValidHost(const std::string& host);
  // The HRESULT of a Windows error.
  static int32_t FromWindowsError(uint32_t error);

 private:
  // The system's text of the error behind `result`.
  static std::string SystemText(int32_t result);
  void CancelShare();

  bool connected_ = false;
  bool shareConnected_ = false;
  bool local_ = false;
  std::string user_;
  std::string password_;
  std::string domain_;
  std::string host_;
};
