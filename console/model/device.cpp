/*
 * Answers questions about a device from its map of text parameters and works out how the device is
 * drawn. The fixed-name getters read the stored text through Stored, while GetParameter also
 * unpacks "#" texts. UpdateState condenses warning mode, parameters and type into state_, which
 * the icon and state getters then use. Nothing here calls it by itself, so it has to be run after
 * a change to any of these before the drawing follows.
 */
#include "console/model/device.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <vector>

#include "console/model/device_types_registry.h"
#include "foundation/text/number_text.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"

namespace {

// Indexed by the values of DeviceParameter, so the order here must match the enum: kHASerialId is
// 6 and picks "ha_serialid_string". The names are map keys and compare with case.
constexpr const char* kParameterNames[] = {
    "DeviceName", "TargetName", "DeviceId", "DeviceHeaderPath", "file",  "SerialId",
    "ha_serialid_string", "DeviceType", "state", "storage", "parent", "CacheMode",
    "CacheSizeMB", "mode"};

constexpr uint64_t kBytesPerMiB = 1024 * 1024;

}  // namespace

std::string GetDeviceParameterName(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kParameterNames))) return {};
  return kParameterNames[index];
}

Device::Device() : parameters_(new ParameterMap()) {}

// A missing parameter and an empty one look alike here; a caller that must tell them apart asks
// HasParameter, as GetState does.
std::string Device::Stored(DeviceParameter parameter) const {
  if (parameters_.Get() == nullptr) return {};
  const auto found = parameters_->find(GetDeviceParameterName(parameter));
  return found == parameters_->end() ? std::string() : found->second;
}

std::string Device::GetParameter(const std::string& name) const {
  if (name.empty() || parameters_.Get() == nullptr) return {};
  const auto found = parameters_->find(name);
  if (found == parameters_->end()) return {};
  const std::string& text = found->second;
  if (text.empty() || text[0] != '#') return text;
  // For "#tag=12=x" the separators are at 4 and 7, so the two characters from position 5 are
  // answered: "12". Without the second separator the value runs to the end of the text.
  const std::size_t first = text.find('=');
  if (first == std::string::npos) return text;
  const std::size_t second = text.find('=', first + 1);
  return text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

// The index follows the map's sorted names, not the order in which parameters were set, so adding
// a parameter can shift later indexes. The value is the stored text, with "#" not unpacked. Both
// outputs are empty for an index out of range.
void Device::GetParameterAt(int index, std::string& name, std::string& value) const {
  name.clear();
  value.clear();
  if (index < 0 || index >= GetParameterCount()) return;
  auto entry = std::next(parameters_->begin(), index);
  name = entry->first;
  value = entry->second;
}

std::string Device::GetParameterName(int index) const {
  std::string name, value;
  GetParameterAt(index, name, value);
  return name;
}

int Device::GetParameterCount() const {
  return parameters_.Get() == nullptr ? 0 : static_cast<int>(parameters_->size());
}

std::string Device::GetTypeSymName() const { return HasDeviceType() ? type_->GetSymName() : ""; }
unsigned Device::GetModuleId() const { return HasDeviceType() ? type_->GetModuleId() : 0; }
std::string Device::GetModuleIdText() const {
  return HasDeviceType() ? type_->GetModuleIdText() : "";
}

// A non-empty "size" decides alone, even when the image pair is present too. "2" gives 2097152
// bytes; the largest count that fits is 17592186044415 MiB, and one more gives 0. With no "size",
// a high part of "1" and a low part of "0" give 4294967296.
uint64_t Device::GetSize() const {
  const std::string size = GetParameter("size");
  if (!size.empty()) {
    const uint64_t mib = StrToUInt64(size);
    // A count of MiB whose bytes do not fit 64 bits is no size: never a wrapped one.
    if (mib > std::numeric_limits<uint64_t>::max() / kBytesPerMiB) return 0;
    return mib * kBytesPerMiB;
  }
  const std::string high = GetParameter("ImageSizeHigh");
  const std::string low = GetParameter("ImageSizeLow");
  if (high.empty() || low.empty()) return 0;
  return ParseUInt64Pair(low, high);
}

int64_t Device::GetCacheSizeMB() const {
  const std::string text = Stored(DeviceParameter::kCacheSizeMB);
  if (text.empty()) return 0;
  // strtoll sets errno on failure but does not clear it on success, so a leftover ERANGE would
  // otherwise reject a good number. Text after the digits is ignored: "64MB" gives 64, and "0x40"
  // gives 64 as well.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 0);
  if (end == text.c_str() || errno == ERANGE) return 0;
  return value;
}

// Only the names count, so devices of the same name on two different servers are the same device
// here.
bool Device::IsSameDevice(const IDevice* other) const {
  return other != nullptr && EqualsIgnoringCase(GetDeviceName(), other->GetDeviceName());
}

// The flag drives GetMode and UpdateState of this device, while the map entry shows the mode to
// readers by name and to devices sharing the map. Those devices answer mode 8 but are not drawn as
// warned, because the flag is not shared.
void Device::ForceWarningMode() {
  warningMode_ = true;
  if (parameters_.Get() != nullptr) {
    parameters_->insert_or_assign(GetDeviceParameterName(DeviceParameter::kMode), std::string("8"));
  }
}

bool Device::HasParameter(const std::string& name) const {
  return parameters_.Get() != nullptr && parameters_->count(name) != 0;
}

// The write is seen by every device that shares this map.
void Device::SetParameter(const std::string& name, const std::string& value) {
  if (parameters_.Get() == nullptr) parameters_.Reset(new ParameterMap());
  (*parameters_)[name] = value;
}

void Device::ShareParameters(const SharedPtr<Device>& other) {
  // Only the map is shared; type, LUN, warning flag and drawing state stay this device's own. Its
  // former map is released unless something else still refers to it.
  if (other.Get() != nullptr) parameters_ = other->parameters_;
}

int Device::GetState() const {
  if (parameters_.Get() == nullptr || !HasParameter(GetDeviceParameterName(DeviceParameter::kState))) {
    // A missing state is not 0, so UpdateState draws such a device as an error; a state that is
    // present but empty reads as 0 and does not.
    return 3;
  }
  return StrToInt(Stored(DeviceParameter::kState), 0);
}

int Device::GetMode() const {
  if (warningMode_) return 8;
  const std::string mode = Stored(DeviceParameter::kMode);
  return mode.empty() ? 1 : StrToInt(mode, 0);
}

int Device::GetNameNumber() const {
  const std::string symName = GetTypeSymName();
  const std::string name = GetDeviceName();
  // The name must be longer than the symbolic name, so "imagefile" alone gives 0. The prefix is
  // compared without case: "ImageFile12" of the type "imagefile" leaves "12".
  if (symName.size() >= name.size() || !EqualsIgnoringCase(name.substr(0, symName.size()), symName)) {
    return 0;
  }
  return StrToInt(std::string_view(name).substr(symName.size()), 0);
}

std::string Device::GetTypeCaption() const { return HasDeviceType() ? type_->GetTypeCaption() : ""; }

SharedPtr<DeviceViewSpecification> Device::GetViewSpecification() const {
  return HasDeviceType() ? type_->GetViewSpecification() : SharedPtr<DeviceViewSpecification>();
}

ui::Image Device::GetTypeSmallIcon() const {
  return HasDeviceType() ? type_->GetIcons().small : ui::Image();
}

ui::Image Device::GetSmallIcon() const {
  if (HasDeviceType() && state_.kind != 0) return state_.smallIcon;
  return GetTypeSmallIcon();
}

ui::Image Device::GetLargeIcon() {
  if (!HasDeviceType()) return {};
  ui::Image icon = type_->GetIcons().large;
  if (state_.kind != 0) icon = state_.largeIcon;
  // Checked last, so for a device without target and parent the not-attached icon wins over a
  // warning or error icon. Storing it is why this getter is not const; the small icon and the
  // state kind are left as they were.
  if (GetTargetName().empty() && GetParent().empty()) {
    icon = type_->GetIcons().largeNonAttached;
    state_.largeIcon = icon;
  }
  return icon;
}

// The order of the checks is the order of precedence, and the first match wins: a warned device
// whose state is 1 gets kind 9, not 4. The type's evaluator is asked only about an attached device
// with state 0 and no warning. Clearing state_ first drops the old icons and text on every path,
// including that of a device without a type.
void Device::UpdateState() {
  state_ = DeviceStateOverride();
  if (!HasDeviceType()) return;
  const DeviceTypeIcons& icons = type_->GetIcons();
  if (warningMode_) {
    state_ = {9, icons.smallWarning, icons.largeWarning, {}};
    return;
  }
  if (GetState() != 0) {
    state_ = {4, icons.smallError, icons.largeError, {}};
    return;
  }
  if (GetTargetName().empty() && GetParent().empty()) {
    state_ = {5, icons.smallNonAttached, icons.largeNonAttached, {}};
    return;
  }
  const IDeviceStateEvaluator* evaluator = GetDeviceStateEvaluator();
  // The evaluator fills a local, so whatever it wrote before answering false does not reach
  // state_.
  DeviceStateOverride declared;
  if (evaluator == nullptr ||
      !evaluator->EvaluateDeviceState(type_->GetModuleId(), GetDeviceType(), *this, &declared)) {
    return;
  }
  state_.kind = declared.kind;
  state_.smallIcon = declared.smallIcon;
  state_.largeIcon = declared.largeIcon;
  if (declared.kind != 0) state_.text = declared.text;
}

// An unset cache mode arrives as empty text and takes the last caption, as does "WB" in capitals.
std::string GetCacheModeCaption(const std::string& cacheMode) {
  if (cacheMode == "wb") return TranslateValueText("IDS_CACHE_MODE_WRITE_BACK_CAPTION");
  if (cacheMode == "wt") return TranslateValueText("IDS_CACHE_MODE_WRITE_THROUGH_CAPTION");
  return TranslateValueText("IDS_CACHE_MODE_NONE_CAPTION");
}
