#pragma once

class ILanguageDataProvider;

// A part of a plug-in description that carries message keys and takes their texts from a
// language provider (the plug-in's own, which falls back to the console's). Called on the
// user-interface thread when the console's language is set.
class ILocalizableDescription {
 public:
  virtual ~ILocalizableDescription() = default;
  // Replaces the display texts by `provider`'s texts of the keys; a null provider changes
  // nothing unless the class says otherwise.
  virtual void Localize(const ILanguageDataProvider* provider) = 0;
};
