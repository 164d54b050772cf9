#include "control_client/connection/trace_mask.h"

#include <algorithm>
#include <vector>

#include "foundation/values/text_compare.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

constexpr std::string_view kMask = "******";

void ReplaceAll(std::string& text, std::string_view what) {
  if (what.empty()) return;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + kMask.size())) {
    text.replace(at, what.size(), kMask);
  }
}

// The values of the secret parameters of a command's XML text; none when it does not parse.
std::vector<std::string> SecretValues(std::string_view commandXml) {
  std::vector<std::string> values;
  try {
    xml::XmlDocument document;
    document.Create();
    if (!document.LoadXml(commandXml)) return values;
    const xml::XmlElement cmd = document.GetRoot();
    if (!cmd.IsValid()) return values;
    const xml::XmlNodeList children = cmd.GetChildren("*");
    for (int i = 0; i < children.GetCount(); ++i) {
      const xml::XmlElement child = children.GetItem(i);
      if (IsSecretName(child.GetName())) values.push_back(child.GetText());
    }
  } catch (...) {
    // A command the XML layer cannot read has no secrets to find; its line is masked by name.
  }
  std::sort(values.begin(), values.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return values;
}

// Masks "-Name:value" and "-Name:"value"" options whose name is secret.
void MaskSecretOptions(std::string& line) {
  for (std::size_t dash = line.find('-'); dash != std::string::npos;
       dash = line.find('-', dash + 1)) {
    const std::size_t colon = line.find(':', dash);
    if (colon == std::string::npos) return;
    const std::string_view name(line.data() + dash + 1, colon - dash - 1);
    if (name.find(' ') != std::string_view::npos || !IsSecretName(name)) continue;
    std::size_t start = colon + 1;
    std::size_t end;
    if (start < line.size() && line[start] == '"') {
      ++start;
      end = line.find('"', start);
    } else {
      end = line.find_first_of(" \r\n", start);
    }
    if (end == std::string::npos) end = line.size();
    line.replace(start, end - start, kMask);
  }
}

}  // namespace

bool IsSecretName(std::string_view name) {
  const std::string lower = LowerCaseAscii(name);
  return lower.find("password") != std::string::npos || lower.find("secret") != std::string::npos ||
         lower.find("passwd") != std::string::npos || EqualsIgnoringCase(name, "chap_r");
}

std::string MaskCommandTrace(std::string_view commandName, std::string_view commandXml,
                             std::string_view line) {
  if (commandName == "login") return "login ****** ******";
  std::string masked(line);
  for (const std::string& value : SecretValues(commandXml)) ReplaceAll(masked, value);
  MaskSecretOptions(masked);
  return masked;
}

std::string MaskReplyTrace(std::string_view commandName, std::string_view reply) {
  const bool allValues = IsSecretName(commandName);
  std::string masked;
  std::size_t at = 0;
  bool statusLine = true;
  while (at < reply.size()) {
    std::size_t end = reply.find('\n', at);
    end = end == std::string_view::npos ? reply.size() : end + 1;
    std::string line(reply.substr(at, end - at));
    at = end;
    const std::size_t equals = line.find('=');
    if (!statusLine && equals != std::string::npos &&
        (allValues || IsSecretName(std::string_view(line).substr(0, equals)))) {
      const std::size_t value_end = line.find_first_of("\r\n", equals);
      line.replace(equals + 1, (value_end == std::string::npos ? line.size() : value_end) -
                                   equals - 1,
                   kMask);
    }
    statusLine = false;
    masked += line;
  }
  // XML replies: the text of secret elements.
  for (std::size_t open = masked.find('<'); open != std::string::npos;
       open = masked.find('<', open + 1)) {
    const std::size_t close = masked.find('>', open);
    if (close == std::string::npos) break;
    const std::string name = masked.substr(open + 1, close - open - 1);
    if (name.empty() || name[0] == '/' || name.find_first_of(" /") != std::string::npos ||
        !(allValues || IsSecretName(name))) {
      continue;
    }
    const std::size_t end = masked.find("</" + name + ">", close);
    if (end == std::string::npos) continue;
    masked.replace(close + 1, end - close - 1, kMask);
  }
  return masked;
}
