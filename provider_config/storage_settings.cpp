#include "provider_config/storage_settings.h"

#include <mxml.h>

#include <algorithm>
#include <cctype>

#include "platform/os/text.h"
#include "provider_config/element_text.h"

namespace {

mxml_node_t* FindBelow(mxml_node_t* top, const char* name) {
  return mxmlFindElement(top, top, name, nullptr, nullptr, MXML_DESCEND);
}

void AddText(mxml_node_t* parent, const char* name, const std::string& value) {
  mxml_node_t* element = mxmlNewElement(parent, name);
  if (!value.empty()) mxmlNewOpaque(element, value.c_str());
}

// A text the file can hold as an element's text and give back as it was: well-formed UTF-8, the
// file's encoding (a Latin-1 letter made a file no load could read), and no control character
// (line breaks and TABs among them), which XML refuses or a reader trims.
bool IsElementText(const std::string& text) {
  return os::IsWellFormedUtf8(text) && std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

// A parameter name the file can hold as an element's name: a letter or "_" first, then letters,
// digits, "_", "-" and ".".
bool IsElementName(const std::string& name) {
  const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; };
  return !name.empty() && letter(name.front()) && std::all_of(name.begin(), name.end(), [&](char c) {
    return letter(c) || std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.';
  });
}

// Sets `field` to `text` when the file can hold it.
bool SetElementText(std::string* field, const std::string& text) {
  if (!IsElementText(text)) return false;
  *field = text;
  return true;
}

}  // namespace

bool LVStorageSettings::SetHost(const std::string& text) { return SetElementText(&host, text); }

bool LVStorageSettings::SetIPAddress(const std::string& text) {
  // An address is one word: a blank or a ';' in it is a typing slip (two addresses, a list),
  // which no connection could use.
  if (text.find_first_of(" ;") != std::string::npos) return false;
  return SetElementText(&ipaddress, text);
}

bool LVStorageSettings::SetLoginName(const std::string& text) { return SetElementText(&LoginName, text); }

bool LVStorageSettings::SetLoginPassword(const std::string& text) { return SetElementText(&LoginPassword, text); }

bool LVStorageSettings::SetPort(const std::string& text) {
  constexpr int kHighestPort = 65535;
  const int value = DecimalValue(text.c_str());
  if (value < 1 || value > kHighestPort) return false;
  port = value;
  return true;
}

bool LVStorageSettings::SetBasicConnection(const std::string& text) {
  if (text == "true") {
    BasicConnection = true;
  } else if (text == "false") {
    BasicConnection = false;
  } else {
    BasicConnection = DecimalValue(text.c_str()) != 0;
  }
  return true;
}

bool LVStorageSettings::AddConcretePool(std::unique_ptr<LVStorageConcretePool> pool) {
  if (!pool) return false;
  ConcretePools.push_back(std::move(pool));
  return true;
}

std::string LVStorageSettings::GetConcretePoolName(int index) const {
  const LVStorageConcretePool* pool = PoolAt(index);
  return pool != nullptr ? pool->GetName() : std::string();
}

LVStorageConcretePool* LVStorageSettings::PoolAt(int index) const {
  if (index < 0 || index >= GetConcretePoolCount()) return nullptr;
  return ConcretePools[static_cast<std::size_t>(index)].get();
}

LVStorageConcretePool* LVStorageSettings::PoolNamed(const std::string& name) const {
  for (const auto& pool : ConcretePools) {
    if (pool->GetName() == name) return pool.get();
  }
  return nullptr;
}

bool LVStorageSettings::GetConcretePoolParameter(int index, const std::string& key, std::string* value) const {
  const LVStorageConcretePool* pool = PoolAt(index);
  return pool != nullptr && pool->GetParameter(key, value);
}

bool LVStorageSettings::GetConcretePoolParameter(const std::string& pool_name, const std::string& key,
                                                 std::string* value) const {
  const LVStorageConcretePool* pool = PoolNamed(pool_name);
  return pool != nullptr && pool->GetParameter(key, value);
}

bool LVStorageSettings::SetConcretePoolParameter(int index, const std::string& key, const std::string& value) {
  LVStorageConcretePool* pool = PoolAt(index);
  if (pool == nullptr || !IsElementName(key) || !IsElementText(value)) return false;
  pool->SetParameter(key, value);
  return true;
}

bool LVStorageSettings::SetConcretePoolParameter(const std::string& pool_name, const std::string& key,
                                                 const std::string& value) {
  LVStorageConcretePool* pool = PoolNamed(pool_name);
  if (pool == nullptr || !IsElementName(key) || !IsElementText(value)) return false;
  pool->SetParameter(key, value);
  return true;
}

bool LVStorageSettings::ClearConcretePoolParameters(int index) {
  LVStorageConcretePool* pool = PoolAt(index);
  if (pool == nullptr) return false;
  pool->ClearParameters();
  return true;
}

bool LVStorageSettings::ClearConcretePoolParameters(const std::string& pool_name) {
  LVStorageConcretePool* pool = PoolNamed(pool_name);
  if (pool == nullptr) return false;
  pool->ClearParameters();
  return true;
}

bool LVStorageSettings::LoadFromXml(mxml_node_t* storage) {
  if (mxml_node_t* host_id = FindBelow(storage, "HostId")) {
    if (mxml_node_t* element = FindBelow(host_id, "host")) {
      char text[kElementTextBufferSize];
      host = GetElementText(element, text, sizeof text);
    }
    if (mxml_node_t* element = FindBelow(host_id, "ipaddress")) {
      if (std::string text = ExactElementText(element); !text.empty()) ipaddress = std::move(text);
    }
    if (mxml_node_t* element = FindBelow(host_id, "port")) port = DecimalValue(FirstWord(element).c_str());
  }
  if (mxml_node_t* authentication = FindBelow(storage, "HostAuthentication")) {
    if (mxml_node_t* element = FindBelow(authentication, "BasicConnection")) {
      BasicConnection = DecimalValue(FirstWord(element).c_str()) != 0;
    }
    // The login's name and password come back as they were saved, blanks and all: cut at
    // the first blank, a stored secret changed and the provider logged in with the cut one.
    if (mxml_node_t* element = FindBelow(authentication, "LoginName")) {
      if (std::string text = ExactElementText(element); !text.empty()) LoginName = std::move(text);
    }
    if (mxml_node_t* element = FindBelow(authentication, "LoginPassword")) {
      if (std::string text = ExactElementText(element); !text.empty()) LoginPassword = std::move(text);
    }
  }
  for (mxml_node_t* element = FindBelow(storage, "ConcretePool"); element != nullptr;
       element = mxmlFindElement(element, storage, "ConcretePool", nullptr, nullptr, MXML_DESCEND)) {
    auto pool = std::make_unique<LVStorageConcretePool>();
    if (pool->LoadFromXml(element)) AddConcretePool(std::move(pool));
  }
  return true;
}

bool LVStorageSettings::SaveToXml(mxml_node_t* configuration) const {
  mxml_node_t* storage = mxmlNewElement(configuration, "storage");
  mxml_node_t* host_id = mxmlNewElement(storage, "HostId");
  AddText(host_id, "host", host);
  AddText(host_id, "ipaddress", ipaddress);
  AddText(host_id, "port", std::to_string(port));
  mxml_node_t* authentication = mxmlNewElement(storage, "HostAuthentication");
  AddText(authentication, "BasicConnection", BasicConnection ? "1" : "0");
  AddText(authentication, "LoginName", LoginName);
  AddText(authentication, "LoginPassword", LoginPassword);
  for (const auto& pool : ConcretePools) pool->SaveToXml(storage);
  return true;
}
