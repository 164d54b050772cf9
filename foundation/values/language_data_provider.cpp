#include "foundation/values/language_data_provider.h"

#include <atomic>

namespace {

std::atomic<const ILanguageDataProvider*> installedProvider{nullptr};

}  // namespace

void SetValueLanguageProvider(const ILanguageDataProvider* provider) {
  installedProvider.store(provider, std::memory_order_release);
}

std::string TranslateValueText(const std::string& key) {
  if (const ILanguageDataProvider* provider = installedProvider.load(std::memory_order_acquire)) {
    return provider->GetText(key);
  }
  if (key == "IDS_BOOL_YES") return "Yes";
  if (key == "IDS_BOOL_NO") return "No";
  if (key == "IDS_ISCSI_ADDRESS_UNKNOWN") return "Unknown";
  return " * " + key;
}
