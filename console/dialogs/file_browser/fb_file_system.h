#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "console/model/fb_item_field.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

// The nodes of a server file browser: computers, share folders, folders, files, disks and image
// folders behind one interface, each kind naming the fields (columns) its nodes are shown under.
// A node is held through a SharedPtr and used on one thread.
class IFBFileSystem {
 public:
  using Fields = std::vector<SharedPtr<IFBItemField>>;

  virtual ~IFBFileSystem() = default;
  virtual int GetKind() const = 0;
  virtual std::string GetName() const = 0;
  // The parent's full path, "/" and the name; the name alone without a parent.
  virtual std::string GetFullPath() const = 0;
  virtual SharedPtr<IFBFileSystem> GetParent() const = 0;
  // The fields of the node's kind (the same array for every call).
  virtual SharedPtr<Fields> GetFields() const = 0;
  // The node's value for a field id; empty for a field the kind does not answer.
  virtual std::string GetFieldValue(const std::string& fieldId) const = 0;
  // The property stored under `key`; empty when there is none.
  virtual std::string GetProperty(const std::string& key) const = 0;
};

// Field ids and the kinds' numbers.
inline constexpr const char* kFieldFileName = "FB_FIELD_FILE_NAME";
inline constexpr const char* kFieldDateModified = "FB_FIELD_FILE_DATE_MODIFIED";
inline constexpr const char* kFieldShareFolder = "FB_FIELD_SHARE_FOLDER";

// The base of every node kind. Saving writes nothing; loading reads nothing unless a kind says
// otherwise.
class FBFileSystem : public IFBFileSystem, public ISerializable {
 public:
  static constexpr int kImageDir = 100;
  static constexpr int kDisk = 400;
  static constexpr int kComputer = 1000;
  static constexpr int kFolder = 2000;
  static constexpr int kFile = 3000;
  static constexpr int kShareFolder = 5000;

  FBFileSystem();
  int GetKind() const override { return kind_; }
  std::string GetName() const override { return name_; }
  std::string GetFullPath() const override;
  SharedPtr<IFBFileSystem> GetParent() const override { return parent_; }
  SharedPtr<Fields> GetFields() const override { return fields_; }
  std::string GetFieldValue(const std::string& fieldId) const override;
  std::string GetProperty(const std::string& key) const override;
  void SetParent(SharedPtr<IFBFileSystem> parent) { parent_ = std::move(parent); }

  bool Save(const xml::XmlElement& element) const override;
  bool Load(const xml::XmlElement& element) override;

 protected:
  void AddField(const char* id, const char* caption);
  // The name from the element's child "name" (empty without it).
  void LoadName(const xml::XmlElement& element);
  // Folders, files and share folders answer the name and the date-modified fields.
  std::string NamedFieldValue(const std::string& fieldId) const;

  int kind_ = 0;
  std::string name_;
  bool flag_ = false;
  uint64_t number_ = 0;
  std::string secondText_;

 private:
  SharedPtr<IFBFileSystem> parent_;
  std::map<std::string, std::string> properties_;
  SharedPtr<Fields> fields_;
};

class FBComputer : public FBFileSystem {
 public:
  FBComputer();
  bool Load(const xml::XmlElement& element) override;
};

class FBShareFolder : public FBFileSystem {
 public:
  FBShareFolder();
  std::string GetFieldValue(const std::string& fieldId) const override { return NamedFieldValue(fieldId); }
  bool Load(const xml::XmlElement& element) override;
};

class FBFolder : public FBFileSystem {
 public:
  FBFolder();
  std::string GetFieldValue(const std::string& fieldId) const override { return NamedFieldValue(fieldId); }
  bool Load(const xml::XmlElement& element) override;
};

class FBFile : public FBFileSystem {
 public:
  explicit FBFile(const std::string& name);
  std::string GetFieldValue(const std::string& fieldId) const override { return NamedFieldValue(fieldId); }
};

// A disk of the server and an image folder (with its flag, free bytes and second text).
class FBDisk : public FBFileSystem {
 public:
  FBDisk(const std::string& name, uint64_t bytes);
};

class FBImageDir : public FBFileSystem {
 public:
  FBImageDir(const std::string& name, bool flag, uint64_t bytes, const std::string& secondText);
};
