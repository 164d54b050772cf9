#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/host.h"
#include "platform/os/process.h"
#include "provider_config/configuration_manager.h"

namespace {

// Runs `openssl` with the arguments, each as it stands (no shell), to its end. True when it
// ran and exited with 0.
bool RunOpenssl(const std::vector<std::string>& arguments) {
  const int no_input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  os::ProcessOptions options;
  options.program = "openssl";
  options.arguments = arguments;
  options.standard_input = no_input;
  std::unique_ptr<os::Process> process;
  const os::ErrorCode started = os::Process::Start(options, &process);
  if (no_input >= 0) ::close(no_input);
  if (started != os::kErrorSuccess) return false;
  int exit_status = -1;
  return process->Wait(os::kInfinite, &exit_status) == os::kErrorSuccess && exit_status == 0;
}

// A text as one value of the request's subject: the subject's separator and escape character
// are escaped, so a value never adds a field of its own.
std::string SubjectValue(const std::string& text) {
  std::string value;
  for (const char c : text) {
    if (c == '/' || c == '\\') value += '\\';
    value += c;
  }
  return value;
}

}  // namespace

bool ConfigurationManager::GenerateCertificate(const std::string& common_name, const std::string& organisation,
                                               const std::string& email_address) {
  for (const std::string* text : {&common_name, &organisation, &email_address}) {
    if (text->find('"') != std::string::npos) return false;
  }
  std::string key, request, certificate, openssl_configuration;
  if (!ExpandHomePath("lumivanesmisserver.key", &key) || !ExpandHomePath("lumivanesmisserver.csr", &request) ||
      !ExpandHomePath("lumivanesmisserver.cert", &certificate) ||
      !ExpandHomePath("openssl.cnf", &openssl_configuration)) {
    return false;
  }
  const std::string subject = "/O=" + SubjectValue(organisation) + "/CN=" + SubjectValue(common_name) +
                              "/emailAddress=" + SubjectValue(email_address);
  if (!RunOpenssl({"genrsa", "-out", key, "3072"})) return false;
  if (!RunOpenssl({"req", "-config", openssl_configuration, "-new", "-subj", subject, "-key", key, "-out", request})) {
    return false;
  }
  if (!RunOpenssl({"x509", "-in", request, "-out", certificate, "-req", "-signkey", key, "-days", "365"})) {
    return false;
  }
  return WritePlannedCimServerConfig({certificate, key});
}

bool GetLocalHostName(char* buffer, std::size_t size) {
  if (size == 0) return false;
  const std::string name = os::HostName();
  if (name.empty() || name.size() > size - 1) return false;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  return true;
}
