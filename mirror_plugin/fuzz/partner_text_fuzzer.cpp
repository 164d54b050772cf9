// Feeds arbitrary text to the partner description parser as pairs: one "name=value" a line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mirror_plugin/fuzz/fuzz_setup.h"
#include "mirror_plugin/header/partner_info.h"
#include "platform/storage_service/plugin_api/name_value.h"

// Each input is cut into name and value strings, at most 64 of each, which go to the parser as
// pairs; each description it yields then gets the full validity check.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  duplane::fuzzing::SetUpHeaderFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> names, values;
  size_t start = 0;
  while (start < text.size() && names.size() < 64) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const size_t equals = line.find('=');
    // The first equals sign splits the line, so "a=b=c" gives the name a and the value b=c;
    // without one, the whole line is a name with an empty value.
    names.push_back(line.substr(0, equals));
    values.push_back(equals == std::string::npos ? "" : line.substr(equals + 1));
    start = end + 1;
  }
  std::vector<ssc::NameValuePair> pairs;
  // These pointers are taken only after both vectors have stopped growing, since a reallocation
  // could move the strings and leave them dangling.
  for (size_t i = 0; i < names.size(); ++i) pairs.push_back({names[i].c_str(), values[i].c_str()});
  std::vector<duplane::Lv_Partner_Info> descriptions;
  duplane::Lv_Partner_Info::Parse(pairs.data(), static_cast<uint32_t>(pairs.size()),
                                  descriptions);
  for (const duplane::Lv_Partner_Info& description : descriptions) {
    description.Valid(duplane::kCheckAll);
  }
  return 0;
}
