#pragma once

// A window, page or item that reads all its captions again through the localisation manager
// after the language changed. Called on the user-interface thread.
class ILocalizable {
 public:
  virtual ~ILocalizable() = default;
  virtual void Localize() = 0;
};
