#pragma once

#include <map>
#include <string>

typedef struct _mxml_node_s mxml_node_t;

// One configured concrete pool: a name and free-form parameters ordered by the byte order of
// their keys. Setting the parameter "name" names the pool. Which keys a pool carries is the
// business of the programs that fill it. Not thread-safe; owned by the settings that hold it.
class LVStorageConcretePool {
 public:
  LVStorageConcretePool() = default;
  virtual ~LVStorageConcretePool() = default;

  std::string GetName() const { return m_name; }

  // False for an empty or absent key; else the value.
  bool GetParameter(const std::string& key, std::string* value) const;
  // Inserts or replaces; the key "name" also names the pool.
  void SetParameter(const std::string& key, const std::string& value);
  // Removes every parameter; the name stays.
  void ClearParameters() { m_parameters.clear(); }
  const std::map<std::string, std::string>& GetParameters() const { return m_parameters; }

  // Takes each child element as a parameter (its name as the key, at most 999 characters of its
  // text as the value). False when the pool has no name afterwards.
  bool LoadFromXml(mxml_node_t* element);
  // Adds a ConcretePool element with one child per parameter, in key order, under `parent`.
  void SaveToXml(mxml_node_t* parent) const;

 private:
  std::string m_name;
  std::map<std::string, std::string> m_parameters;
};
