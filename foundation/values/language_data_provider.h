#pragma once

#include <string>
#include <string_view>

// A source of translated texts by message key (the console's localisation manager, a console
// plug-in's own language table).
class ILanguageDataProvider {
 public:
  virtual ~ILanguageDataProvider() = default;
  // The text of `key` in the current language; a key without a translation gives " * " followed
  // by the key. Never fails.
  virtual std::string GetText(const std::string& key) const = 0;
};

// The provider whose texts the console's values show (the boolean and SCSI address display
// texts, the messages of server events). The
// console's localisation manager installs itself when it is created and removes itself (passing
// null) when it is destroyed; the provider must outlive its installation. Any thread may install
// or translate.
void SetValueLanguageProvider(const ILanguageDataProvider* provider);

// The installed provider's text of `key`. Without a provider (the automation library, tools)
// the built-in English texts answer: "Yes" for IDS_BOOL_YES, "No" for IDS_BOOL_NO and "Unknown"
// for IDS_ISCSI_ADDRESS_UNKNOWN; any other key gives " * " followed by the key.
std::string TranslateValueText(const std::string& key);
