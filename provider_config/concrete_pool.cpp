#include "provider_config/concrete_pool.h"

#include <mxml.h>

#include "provider_config/element_text.h"

bool LVStorageConcretePool::GetParameter(const std::string& key, std::string* value) const {
  if (key.empty()) return false;
  const auto found = m_parameters.find(key);
  if (found == m_parameters.end()) return false;
  *value = found->second;
  return true;
}

void LVStorageConcretePool::SetParameter(const std::string& key, const std::string& value) {
  m_parameters[key] = value;
  if (key == "name") m_name = value;
}

bool LVStorageConcretePool::LoadFromXml(mxml_node_t* element) {
  for (mxml_node_t* child = mxmlGetFirstChild(element); child != nullptr; child = mxmlGetNextSibling(child)) {
    if (mxmlGetType(child) != MXML_ELEMENT) continue;
    char text[kElementTextBufferSize];
    SetParameter(mxmlGetElement(child), GetElementText(child, text, sizeof text));
  }
  return !m_name.empty();
}

void LVStorageConcretePool::SaveToXml(mxml_node_t* parent) const {
  mxml_node_t* pool = mxmlNewElement(parent, "ConcretePool");
  for (const auto& [key, value] : m_parameters) {
    mxml_node_t* parameter = mxmlNewElement(pool, key.c_str());
    if (!value.empty()) mxmlNewOpaque(parameter, value.c_str());
  }
}
