#pragma once

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace file_testing {

inline std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

inline void WriteText(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Replaces every "{name}" of `text` by its value.
inline std::string Filled(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [name, value] : values) {
    const std::string mark = "{" + name + "}";
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
      text.replace(at, mark.size(), value);
      at += value.size();
    }
  }
  return text;
}

// A document as the console reads it: elements with their attributes (sorted, "GroupID" left
// out: group ids are never read back) and their texts (CDATA sections read as text, whitespace
// between elements dropped), one line per element. Empty for a text that does not parse.
inline void Describe(xmlNode* node, const std::string& indent, std::string& out) {
  std::map<std::string, std::string> attributes;
  for (xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
    const std::string name = reinterpret_cast<const char*>(attribute->name);
    if (name == "GroupID") continue;
    xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNode*>(attribute));
    attributes[name] = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
  }
  std::string text;
  for (xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
      text += reinterpret_cast<const char*>(child->content);
    }
  }
  if (text.find_first_not_of(" \n\t\r") == std::string::npos) text.clear();
  out += indent + reinterpret_cast<const char*>(node->name);
  for (const auto& [name, value] : attributes) out += " " + name + "=\"" + value + "\"";
  if (!text.empty()) out += " [" + text + "]";
  out += "\n";
  for (xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) Describe(child, indent + "  ", out);
  }
}

inline std::string Described(const std::string& xmlText) {
  xmlDoc* doc = xmlReadMemory(xmlText.data(), static_cast<int>(xmlText.size()), nullptr, nullptr,
                              XML_PARSE_NONET);
  if (doc == nullptr) return {};
  std::string out;
  Describe(xmlDocGetRootElement(doc), "", out);
  xmlFreeDoc(doc);
  return out;
}

// The names of the root's child elements, in order; and the description of the first child of
// that name (empty when there is none).
inline std::vector<std::string> RootChildren(const std::string& xmlText) {
  std::vector<std::string> names;
  xmlDoc* doc = xmlReadMemory(xmlText.data(), static_cast<int>(xmlText.size()), nullptr, nullptr,
                              XML_PARSE_NONET);
  if (doc == nullptr) return names;
  for (xmlNode* child = xmlDocGetRootElement(doc)->children; child != nullptr;
       child = child->next) {
    if (child->type == XML_ELEMENT_NODE) names.emplace_back(reinterpret_cast<const char*>(child->name));
  }
  xmlFreeDoc(doc);
  return names;
}

inline std::string DescribedChild(const std::string& xmlText, const std::string& name) {
  xmlDoc* doc = xmlReadMemory(xmlText.data(), static_cast<int>(xmlText.size()), nullptr, nullptr,
                              XML_PARSE_NONET);
  if (doc == nullptr) return {};
  std::string out;
  for (xmlNode* child = xmlDocGetRootElement(doc)->children; child != nullptr;
       child = child->next) {
    if (child->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(child->name)) {
      Describe(child, "", out);
      break;
    }
  }
  xmlFreeDoc(doc);
  return out;
}

}  // namespace file_testing
