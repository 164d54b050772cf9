#include "provider_config/cimtuner/interactive_editor.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kAnswerBufferSize = 512;
constexpr const char* kPasswordMask = "********";

struct Question {
  const char* prompt;
  std::string shown;
  std::function<bool(const std::string&)> set;
};

std::string PoolParameter(const LVStorageSettings& settings, const char* key) {
  std::string value;
  settings.GetConcretePoolParameter(0, key, &value);
  return value;
}

// Where the text of a line cut at `length` bytes ends when it is to end with a whole UTF-8
// character: before the cut one, if the cut fell inside one (an answer the file could not hold
// otherwise, and the next load of the file would refuse).
std::size_t WholeCharactersEnd(const char* text, std::size_t length) {
  std::size_t start = length;
  while (start > 0 && length - start < 3 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
  if (start == 0) return length;
  const auto lead = static_cast<unsigned char>(text[start - 1]);
  const std::size_t needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return length - (start - 1) < needed ? start - 1 : length;
}

}  // namespace

std::string ReadAnswer(std::FILE* input) {
  char buffer[kAnswerBufferSize] = {};
  if (std::fgets(buffer, sizeof buffer, input) == nullptr) return {};
  std::size_t length = std::strlen(buffer);
  if (length > 0 && buffer[length - 1] == '\n') {
    buffer[--length] = '\0';
  } else {
    for (int c = std::fgetc(input); c != EOF && c != '\n'; c = std::fgetc(input)) {
    }
    if (length == sizeof buffer - 1) buffer[length = WholeCharactersEnd(buffer, length)] = '\0';
  }
  if (length > 0 && buffer[length - 1] == '\r') buffer[--length] = '\0';
  return buffer;
}

bool RunInteractiveEditor(ConfigurationManager* manager, std::FILE* input, std::FILE* output) {
  LVStorageSettings& s = manager->m_settings;
  const bool new_pool = s.GetConcretePoolCount() == 0;
  if (new_pool) s.AddConcretePool(std::make_unique<LVStorageConcretePool>());

  std::fputs("**************************\r\n", output);
  std::fputs("*** SMI-S Configurator ***\r\n", output);
  std::fputs("**************************\r\n\r\n\r\n", output);
  std::fputs("*** Lumivane Service parameters ***\r\n", output);

  std::vector<Question> questions = {
      {"Host Name", s.host, [&](const std::string& a) { return s.SetHost(a); }},
      {"Host IP address", s.ipaddress, [&](const std::string& a) { return s.SetIPAddress(a); }},
      {"Host Port", std::to_string(s.port), [&](const std::string& a) { return s.SetPort(a); }},
      {"Basic Connection mode (true|1 or false|0)", s.BasicConnection ? "true" : "false",
       [&](const std::string& a) { return s.SetBasicConnection(a); }},
      {"Login Name", s.LoginName, [&](const std::string& a) { return s.SetLoginName(a); }},
      {"Login Password", s.LoginPassword.empty() ? "" : kPasswordMask,
       [&](const std::string& a) { return s.SetLoginPassword(a); }},
      {"Device Type", PoolParameter(s, "type"),
       [&](const std::string& a) { return s.SetConcretePoolParameter(0, "type", a); }},
      {"Device Path (same as pool path)", PoolParameter(s, "path"),
       [&](const std::string& a) { return s.SetConcretePoolParameter(0, "path", a); }},
  };
  if (new_pool) {
    questions.push_back(
        {"Pool Name", "", [&](const std::string& a) { return s.SetConcretePoolParameter(0, "name", a); }});
  }

  for (const Question& question : questions) {
    std::fprintf(output, "Enter %s [\"%s\"]:", question.prompt, question.shown.c_str());
    std::fflush(output);
    const std::string answer = ReadAnswer(input);
    if (answer.empty()) continue;
    if (!question.set(answer)) {
      std::fputs("ERROR: Invalid parameter!", output);
      return false;
    }
  }
  if (s.GetConcretePoolName(0).empty()) {
    std::fputs("The pool has no name and is not kept: a pool is kept only with a name.\r\n", output);
  }
  std::fflush(output);
  return true;
}
