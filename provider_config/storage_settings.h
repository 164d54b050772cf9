#pragma once

#include <memory>
#include <string>
#include <vector>

#include "provider_config/concrete_pool.h"

// The storage server section of the provider configuration: how the provider reaches one
// storage server and the concrete pools it offers, in list order. The settings own their pools.
// The login password is kept as the file keeps it and is never logged or shown. Not
// thread-safe.
class LVStorageSettings {
 public:
  LVStorageSettings() = default;
  virtual ~LVStorageSettings() = default;
  LVStorageSettings(const LVStorageSettings&) = delete;
  LVStorageSettings& operator=(const LVStorageSettings&) = delete;

  // Each copies the text into its field and returns true; a text with a control character (a
  // line break, a TAB), which the file cannot hold as written, is refused (false) and the field
  // stays as it was. An address is refused as well when it holds a blank or a ';'. The
  // address, the login name and the password load back exactly as they were set.
  bool SetHost(const std::string& text);
  bool SetIPAddress(const std::string& text);
  bool SetLoginName(const std::string& text);
  bool SetLoginPassword(const std::string& text);
  // The text's decimal conversion (white space and a sign first, up to the first other
  // character, 0 without digits) when it is a TCP port, 1 to 65535; false for any other value,
  // which leaves the port as it was.
  bool SetPort(const std::string& text);
  // "true", "false", else whether the text's decimal conversion is not 0.
  bool SetBasicConnection(const std::string& text);

  // Appends the pool and takes it over; false for a null pool.
  bool AddConcretePool(std::unique_ptr<LVStorageConcretePool> pool);
  int GetConcretePoolCount() const { return static_cast<int>(ConcretePools.size()); }
  // The name of the pool at `index`; "" for an index outside the list.
  std::string GetConcretePoolName(int index) const;

  // A pool is named by its index or by its name (the first pool in list order with exactly
  // that name); each returns false when there is no such pool. A setting also fails, changing
  // nothing, for a key that is no element name of the file (a letter or "_" first, then
  // letters, digits, "_", "-", ".") and for a value with a control character.
  bool GetConcretePoolParameter(int index, const std::string& key, std::string* value) const;
  bool GetConcretePoolParameter(const std::string& pool_name, const std::string& key, std::string* value) const;
  bool SetConcretePoolParameter(int index, const std::string& key, const std::string& value);
  bool SetConcretePoolParameter(const std::string& pool_name, const std::string& key, const std::string& value);
  bool ClearConcretePoolParameters(int index);
  bool ClearConcretePoolParameters(const std::string& pool_name);

  // Reads the section from its `storage` element over the fields held; the pools read are added
  // to those held, and pools without a name are dropped. The document is to be loaded with
  // ConfigurationContentType (element_text.h), so that the texts that must come back whole do.
  // Returns true.
  bool LoadFromXml(mxml_node_t* storage);
  // Adds the `storage` element with everything held under `configuration`. Returns true.
  bool SaveToXml(mxml_node_t* configuration) const;

  std::string host;
  std::string ipaddress;
  int port = 0;
  bool BasicConnection = true;
  std::string LoginName;
  std::string LoginPassword;
  std::vector<std::unique_ptr<LVStorageConcretePool>> ConcretePools;

 private:
  LVStorageConcretePool* PoolAt(int index) const;
  LVStorageConcretePool* PoolNamed(const std::string& name) const;
};
