#include "console/backup/client/facade/remote_installer.h"

#include <cstdio>

#include "console/backup/client/facade/backup_facade.h"
#include "console/services/log_manager.h"
#include "platform/os/net.h"
#include "platform/os/remote_host.h"

namespace {

std::string HexResult(int32_t result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<uint32_t>(result));
  return text;
}

void LogStep(const char* format, int32_t result) {
  GetLogManager().LogInfo(format, RemoteInstaller::kPrefix, result);
}

}  // namespace

RemoteInstaller::~RemoteInstaller() { Release(); }

int32_t RemoteInstaller::FromWindowsError(uint32_t error) {
  if (error == 0) return 0;
  return static_cast<int32_t>(0x80070000u | (error & 0xFFFFu));
}

std::string RemoteInstaller::SystemText(int32_t result) {
  const uint32_t code = (static_cast<uint32_t>(result) & 0xFFFF0000u) == 0x80070000u
                            ? static_cast<uint32_t>(result) & 0xFFFFu
                            : static_cast<uint32_t>(result);
  const std::string text = os::CurrentRemoteAdministration().ErrorText(code);
  if (!text.empty()) return text;
  char unknown[64];
  std::snprintf(unknown, sizeof unknown, "An unknown system error occurred (code: %u).", code);
  return unknown;
}

bool RemoteInstaller::IsLocalHost(const std::string& host) {
  if (host.rfind("127.", 0) == 0) return true;
  for (const os::Ipv4Address address : os::LocalHostAddresses()) {
    if (os::FormatIpv4(address) == host) return true;
  }
  return false;
}

namespace {

// Four decimal numbers from 0 to 255 with three dots between them, nothing else (the short
// forms the system's parser takes, such as "1.2.3", are not addresses here).
bool IsDottedQuad(const std::string& text) {
  int parts = 0;
  std::size_t at = 0;
  while (parts < 4) {
    std::size_t digits = 0;
    unsigned value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 3) {
      value = value * 10 + static_cast<unsigned>(text[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || value > 255) return false;
    ++parts;
    if (parts < 4) {
      if (at >= text.size() || text[at] != '.') return false;
      ++at;
    }
  }
  return at == text.size();
}

}  // namespace

bool RemoteInstaller::IsValidHost(const std::string& host) {
  if (IsDottedQuad(host)) return true;
  if (host.empty() || host.size() > 253) return false;
  // A text of digits and dots that is no address is no host name either.
  if (host.find_first_not_of("0123456789.") == std::string::npos) return false;
  std::size_t labelStart = 0;
  for (std::size_t i = 0; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      const std::size_t length = i - labelStart;
      if (length == 0 || length > 63 || host[labelStart] == '-' || host[i - 1] == '-') return false;
      labelStart = i + 1;
      continue;
    }
    const char c = host[i];
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '-';
    if (!allowed) return false;
  }
  return true;
}

int32_t RemoteInstaller::Connect(const std::string& host, const std::string& user,
                                 const std::string& password, const std::string& domain) {
  if (host.empty() || user.empty() || password.empty() || domain.empty() || !IsValidHost(host)) {
    return kInvalidArgument;
  }
  host_ = host;
  user_ = user;
  password_ = password;
  domain_ = domain;
  local_ = IsLocalHost(host);
  if (!local_) {
    const uint32_t error =
        os::CurrentRemoteAdministration().AddShareConnection(host_, user_, password_, domain_);
    GetLogManager().LogInfo("%s WNetAddConnection2 result code is %u", kPrefix, error);
    if (error != 0) return FromWindowsError(error);
    shareConnected_ = true;
  }
  const int32_t wmi = ConnectWmi();
  LogStep("%s WMIConnect result code is %d", wmi);
  if (wmi < 0) return wmi;
  connected_ = true;
  return 0;
}

int32_t RemoteInstaller::ConnectWmi() {
  return os::CurrentRemoteAdministration().ConnectManagement(host_, user_, password_, domain_,
                                                             local_);
}

void RemoteInstaller::CancelShare() {
  if (!shareConnected_) return;
  shareConnected_ = false;
  os::CurrentRemoteAdministration().CancelShareConnection(host_);
}

int32_t RemoteInstaller::CopyPackage(const std::string& packagePath) {
  if (!connected_) return kNotConnected;
  if (packagePath.empty()) return kInvalidArgument;
  const std::size_t slash = packagePath.rfind('\\');
  if (slash == std::string::npos) return kInvalidArgument;
  const uint32_t error = os::CurrentRemoteAdministration().CopyToShare(
      host_, packagePath, packagePath.substr(slash + 1));
  CancelShare();
  return FromWindowsError(error);
}

int32_t RemoteInstaller::InstallPackage(const std::string& location, const std::string& options) {
  if (!connected_) return kNotConnected;
  const os::RemoteAdministration::InstallSteps steps =
      os::CurrentRemoteAdministration().InstallProduct(location, options);
  GetLogManager().LogInfo("%s GetObject('Win32_Product') result code 0x%x", kPrefix,
                          static_cast<uint32_t>(steps.getClass));
  if (steps.getClass < 0) return steps.getClass;
  struct Step {
    const char* line;
    int32_t result;
  };
  const Step puts[] = {
      {"%s WMIGetMethodParams('Win32_Product')  result code %d", steps.getParameters},
      {"%s Put('PackageLocation') result code %d", steps.putLocation},
      {"%s Put('Options') result code %d", steps.putOptions},
      {"%s Put('AllUsers') result code %d", steps.putAllUsers},
  };
  for (const Step& step : puts) {
    LogStep(step.line, step.result);
    if (step.result < 0) return step.result;
  }
  LogStep("%s WMIExecMethod('Install') result code %d", steps.execute);
  if (steps.execute < 0) {
    GetLogManager().LogError(0, "%s WMIExecMethod('Install') failed! Error code %d", kPrefix,
                             steps.execute);
    return steps.execute;
  }
  LogStep("%s WMIGetProperty('ReturnValue') result code %d", steps.readReturnValue);
  if (steps.readReturnValue < 0) {
    GetLogManager().LogError(0, "%s WMIInstallProduct failed! Error code is %d", kPrefix,
                             steps.readReturnValue);
    return steps.readReturnValue;
  }
  const int32_t result = FromWindowsError(steps.returnValue);
  LogStep("%s WMIInstallProduct return code is %d", result);
  return result;
}

void RemoteInstaller::Release() {
  CancelShare();
  connected_ = false;
  user_.clear();
  password_.clear();
  domain_.clear();
  host_.clear();
}

int32_t RemoteInstaller::RemoteInstall(const std::string& host, const std::string& user,
                                       const std::string& password, const std::string& domain,
                                       const std::string& packagePath, int,
                                       std::string& errorText) {
  const auto fail = [&](int32_t result, std::string text, const char* logPrefix = "") {
    errorText = std::move(text);
    GetLogManager().LogError(0, "%s%s", logPrefix, errorText.c_str());
    Release();
    return result;
  };
  // "<what> <host>. <system text>(0x<result>)"
  const auto failureText = [&](const char* what, int32_t result) {
    std::string text(what);
    text.append(host).append(". ").append(SystemText(result)).append("(");
    return text.append(HexResult(result)).append(")");
  };
  const int32_t connected = Connect(host, user, password, domain);
  if (connected != 0) {
    return fail(connected, failureText("Failed to connect to host ", connected), kPrefix);
  }
  GetLogManager().LogInfo("%s Successfully connected to host %s", kPrefix, host.c_str());
  std::string location = packagePath;
  if (!local_) {
    const int32_t copied = CopyPackage(packagePath);
    if (copied != 0) {
      return fail(copied, failureText("RemoteInstall: Failed to transfer file to the host ", copied));
    }
    GetLogManager().LogInfo("%s File successfully transferred to host %s", kPrefix, host.c_str());
    location = os::CurrentRemoteAdministration().WindowsFolder();
    location.append(packagePath, packagePath.rfind('\\'));
  }
  const int32_t installed = InstallPackage(location, "SERVERADDRESS=" + host);
  if (installed != 0) {
    return fail(installed, failureText("RemoteInstall: Failed to install msi to the host ", installed));
  }
  GetLogManager().LogInfo("%s MSI package successfully installed to host %s", kPrefix,
                          host.c_str());
  Release();
  return 0;
}

EQuarlenResponse BackupFacade::TestConnectivity(const std::string& host, const std::string& user,
                                                const std::string& password,
                                                const std::string& domain,
                                                TestConnectivityStatus& status) {
  status = kConnected;
  RemoteInstaller installer;
  const int32_t result = installer.Connect(host, user, password, domain);
  installer.Release();
  if (result == 0) return kQuarlenResponseOk;
  if (result == RemoteInstaller::kLogonFailure) {
    status = kLogonFailed;
    GetLogManager().LogInfo("TestConnectivity result code is 'Failed'");
  } else if (result == RemoteInstaller::kAccessDenied) {
    status = kAccessDenied;
    GetLogManager().LogInfo("TestConnectivity result code is 'Access denied'");
  } else {
    status = kNotFound;
    GetLogManager().LogInfo("TestConnectivity result code is 'Not found'");
  }
  return kQuarlenResponseFailed;
}
