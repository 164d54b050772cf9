#include "platform/os/remote_host.h"

#include <atomic>

namespace os {

namespace {

// The platform's administration: this system reaches no Windows host.
class UnsupportedAdministration final : public RemoteAdministration {
 public:
  ErrorCode AddShareConnection(const std::string&, const std::string&, const std::string&,
                               const std::string&) override {
    return kErrorNotSupported;
  }
  ErrorCode CancelShareConnection(const std::string&) override { return kErrorNotSupported; }
  ErrorCode CopyToShare(const std::string&, const std::string&, const std::string&) override {
    return kErrorNotSupported;
  }
  int32_t ConnectManagement(const std::string&, const std::string&, const std::string&,
                            const std::string&, bool) override {
    return static_cast<int32_t>(0x80070000u | kErrorNotSupported);
  }
  InstallSteps InstallProduct(const std::string&, const std::string&) override {
    InstallSteps steps;
    steps.getClass = static_cast<int32_t>(0x80070000u | kErrorNotSupported);
    return steps;
  }
  std::string WindowsFolder() const override { return "C:\\Windows"; }
  std::string ErrorText(ErrorCode code) const override {
    if (code == kErrorNotSupported) {
      return "remote administration of Windows hosts (the ADMIN$ share, the management service) "
             "is not supported on this platform";
    }
    return RemoteAdministration::ErrorText(code);
  }
};

UnsupportedAdministration& PlatformAdministration() {
  static UnsupportedAdministration administration;
  return administration;
}

std::atomic<RemoteAdministration*> g_installed{nullptr};

}  // namespace

std::string RemoteAdministration::ErrorText(ErrorCode code) const { return os::ErrorText(code); }

RemoteAdministration& CurrentRemoteAdministration() {
  RemoteAdministration* installed = g_installed.load();
  return installed != nullptr ? *installed : PlatformAdministration();
}

ScopedRemoteAdministration::ScopedRemoteAdministration(RemoteAdministration& administration)
    : previous_(g_installed.exchange(&administration)) {}

ScopedRemoteAdministration::~ScopedRemoteAdministration() { g_installed = previous_; }

RemoteHostTest TestRemoteAdministration(const std::string& host, const std::string& user,
                                        const std::string& password, const std::string& domain) {
  RemoteAdministration& administration = CurrentRemoteAdministration();
  const ErrorCode error = administration.AddShareConnection(host, user, password, domain);
  RemoteHostTest result;
  result.succeeded = error == kErrorSuccess;
  if (result.succeeded) {
    administration.CancelShareConnection(host);
    result.status = 0;
    return result;
  }
  result.status = error == kErrorLogonFailure   ? RemoteHostTest::kLogonFailure
                  : error == kErrorAccessDenied ? RemoteHostTest::kAccessDenied
                                                : RemoteHostTest::kFailed;
  result.text = administration.ErrorText(error);
  return result;
}

}  // namespace os
