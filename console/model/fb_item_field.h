#pragma once

#include <string>

// One field of an item of a remote file browser: its id ("FB_FIELD_SHARE_FOLDER") and caption.
class IFBItemField {
 public:
  virtual std::string GetId() const = 0;
  virtual std::string GetCaption() const = 0;
  virtual ~IFBItemField() = default;
};

class FBItemField : public IFBItemField {
 public:
  FBItemField(std::string id, std::string caption) : id_(std::move(id)), caption_(std::move(caption)) {}
  std::string GetId() const override { return id_; }
  std::string GetCaption() const override { return caption_; }

 private:
  std::string id_;
  std::string caption_;
};
