#include "platform/os/registry_hive.h"

#include <cctype>
#include <cstdio>

#include "platform/os/hex_digits.h"

namespace os::registry_detail {

std::string Fold(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

HiveKey* HiveKey::Find(const std::vector<std::string>& path) {
  HiveKey* key = this;
  for (const std::string& part : path) {
    auto it = key->subkeys.find(Fold(part));
    if (it == key->subkeys.end()) return nullptr;
    key = it->second.get();
  }
  return key;
}

HiveKey* HiveKey::FindOrCreate(const std::vector<std::string>& path, bool* created) {
  HiveKey* key = this;
  if (created) *created = false;
  for (const std::string& part : path) {
    std::unique_ptr<HiveKey>& slot = key->subkeys[Fold(part)];
    if (!slot) {
      slot = std::make_unique<HiveKey>();
      slot->name = part;
      if (created) *created = true;
    }
    key = slot.get();
  }
  return key;
}

void HiveKey::CopyTo(HiveKey* copy) const {
  copy->name = name;
  copy->values = values;
  for (const auto& [folded, sub] : subkeys) {
    auto& slot = copy->subkeys[folded];
    slot = std::make_unique<HiveKey>();
    sub->CopyTo(slot.get());
  }
}

namespace {

// File format, one record per line:
//   lumivane registry hive 1
//   key "<path from the root, parts joined by \>"
//   value "<name>" <type> <payload>
// A value belongs to the key line above it ("key """ is the root). Strings are quoted with
// \\, \", \n, \r, \t and \xHH escapes; payloads: sz/expand one string, multi any number of
// strings, dword/qword a decimal number, binary/none a quoted hexadecimal string, and
// "type N" for other type numbers with a hexadecimal string.
constexpr std::string_view kHeader = "lumivane registry hive 1";

void Quote(std::string_view text, std::string* out) {
  out->push_back('"');
  for (unsigned char c : text) {
    switch (c) {
      case '\\': *out += "\\\\"; break;
      case '"': *out += "\\\""; break;
      case '\n': *out += "\\n"; break;
      case '\r': *out += "\\r"; break;
      case '\t': *out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buffer[5];
          std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
          *out += buffer;
        } else {
          out->push_back(static_cast<char>(c));
        }
    }
  }
  out->push_back('"');
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  }
  return text;
}

void WriteValue(const HiveValue& v, std::string* out) {
  *out += "value ";
  Quote(v.name, out);
  const RegistryValue& value = v.value;
  switch (value.type) {
    case RegistryValueType::kString: *out += " sz "; Quote(value.text, out); break;
    case RegistryValueType::kExpandString: *out += " expand "; Quote(value.text, out); break;
    case RegistryValueType::kMultiString:
      *out += " multi";
      for (const std::string& s : value.strings) {
        out->push_back(' ');
        Quote(s, out);
      }
      break;
    case RegistryValueType::kDword: *out += " dword " + std::to_string(value.number & 0xFFFFFFFFu); break;
    case RegistryValueType::kQword: *out += " qword " + std::to_string(value.number); break;
    case RegistryValueType::kBinary: *out += " binary "; Quote(Hex(value.bytes), out); break;
    case RegistryValueType::kNone: *out += " none "; Quote(Hex(value.bytes), out); break;
    default:
      *out += " type " + std::to_string(static_cast<std::uint32_t>(value.type)) + " ";
      Quote(Hex(value.bytes), out);
  }
  out->push_back('\n');
}

void WriteKey(const HiveKey& key, const std::string& path, std::string* out) {
  *out += "key ";
  Quote(path, out);
  out->push_back('\n');
  for (const auto& [folded, value] : key.values) WriteValue(value, out);
  for (const auto& [folded, sub] : key.subkeys) {
    WriteKey(*sub, path.empty() ? sub->name : path + "\\" + sub->name, out);
  }
}

// Splits one line into words and unquoted strings; false on a malformed quote.
bool Tokens(std::string_view line, std::vector<std::string>* tokens, std::vector<bool>* quoted) {
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    std::string token;
    if (line[i] != '"') {
      while (i < line.size() && line[i] != ' ') token.push_back(line[i++]);
      tokens->push_back(token);
      quoted->push_back(false);
      continue;
    }
    ++i;
    bool closed = false;
    while (i < line.size()) {
      char c = line[i++];
      if (c == '"') {
        closed = true;
        break;
      }
      if (c != '\\') {
        token.push_back(c);
        continue;
      }
      if (i >= line.size()) return false;
      c = line[i++];
      switch (c) {
        case '\\': token.push_back('\\'); break;
        case '"': token.push_back('"'); break;
        case 'n': token.push_back('\n'); break;
        case 'r': token.push_back('\r'); break;
        case 't': token.push_back('\t'); break;
        case 'x': {
          if (i + 2 > line.size()) return false;
          const int hi = HexDigitValue(line[i]);
          const int lo = HexDigitValue(line[i + 1]);
          if (hi < 0 || lo < 0) return false;
          token.push_back(static_cast<char>(hi * 16 + lo));
          i += 2;
          break;
        }
        default: return false;
      }
    }
    if (!closed) return false;
    tokens->push_back(token);
    quoted->push_back(true);
  }
  return true;
}

bool Number(const std::string& text, std::uint64_t max, std::uint64_t* out) {
  if (text.empty() || text.size() > 20) return false;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (n > (max - digit) / 10) return false;
    n = n * 10 + digit;
  }
  *out = n;
  return true;
}

bool Unhex(const std::string& text, std::vector<std::uint8_t>* bytes) {
  if (text.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = HexDigitValue(text[i]);
    const int lo = HexDigitValue(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes->push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return true;
}

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  if (path.empty()) return parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = path.find('\\', start);
    parts.push_back(path.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

bool ParseValue(const std::vector<std::string>& t, const std::vector<bool>& q, RegistryValue* v) {
  if (t.size() < 3 || !q[1] || q[2]) return false;
  const std::string& type = t[2];
  const std::size_t payload = t.size() - 3;
  auto one_string = [&]() { return payload == 1 && q[3]; };
  if (type == "sz" || type == "expand") {
    if (!one_string()) return false;
    *v = type == "sz" ? RegistryValue::String(t[3]) : RegistryValue::ExpandString(t[3]);
    return true;
  }
  if (type == "multi") {
    std::vector<std::string> strings;
    for (std::size_t i = 3; i < t.size(); ++i) {
      if (!q[i]) return false;
      strings.push_back(t[i]);
    }
    *v = RegistryValue::MultiString(std::move(strings));
    return true;
  }
  if (type == "dword" || type == "qword") {
    std::uint64_t n = 0;
    if (payload != 1 || q[3] || !Number(t[3], type == "dword" ? 0xFFFFFFFFu : UINT64_MAX, &n)) return false;
    *v = type == "dword" ? RegistryValue::Dword(static_cast<std::uint32_t>(n)) : RegistryValue::Qword(n);
    return true;
  }
  std::size_t hex_at = 3;
  RegistryValueType value_type;
  if (type == "binary") {
    value_type = RegistryValueType::kBinary;
  } else if (type == "none") {
    value_type = RegistryValueType::kNone;
  } else if (type == "type") {
    std::uint64_t n = 0;
    if (payload != 2 || q[3] || !Number(t[3], 0xFFFFFFFFu, &n)) return false;
    value_type = static_cast<RegistryValueType>(n);
    hex_at = 4;
  } else {
    return false;
  }
  if (t.size() != hex_at + 1 || !q[hex_at]) return false;
  v->type = value_type;
  return Unhex(t[hex_at], &v->bytes);
}

}  // namespace

bool ParseHive(std::string_view text, HiveKey* root) {
  HiveKey* current = root;
  bool header = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    if (!header) {
      if (line != kHeader) return false;
      header = true;
      continue;
    }
    std::vector<std::string> t;
    std::vector<bool> q;
    if (!Tokens(line, &t, &q) || t.empty() || q[0]) return false;
    if (t[0] == "key") {
      if (t.size() != 2 || !q[1]) return false;
      const std::vector<std::string> path = SplitPath(t[1]);
      for (const std::string& part : path) {
        if (part.empty()) return false;
      }
      current = root->FindOrCreate(path, nullptr);
    } else if (t[0] == "value") {
      RegistryValue value;
      if (!ParseValue(t, q, &value)) return false;
      current->values[Fold(t[1])] = HiveValue{t[1], std::move(value)};
    } else {
      return false;
    }
  }
  return header || text.empty();
}

std::string SerializeHive(const HiveKey& root) {
  std::string text(kHeader);
  text.push_back('\n');
  WriteKey(root, "", &text);
  return text;
}

}  // namespace os::registry_detail
