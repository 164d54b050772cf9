#pragma once

#include <memory>
#include <string>

class LVCommandBuilder;

// What code that builds one control command from named values is handed.
class IWizardCommandParametersBuilder {
 public:
  virtual ~IWizardCommandParametersBuilder() = default;
  // Other builders may use the pair; this one does nothing with it.
  virtual void SetParameterContext(const std::string& first, const std::string& second) = 0;
  virtual void AddParameter(const std::string& name, const std::string& value) = 0;
  virtual void ImportParameters(const std::string& xml) = 0;
  virtual void SetModuleId(const std::string& moduleId) = 0;
  virtual void GetCommandName(std::string& name) const = 0;
};

// The text of one control command (a `cmd` element) built from named values. Values are kept
// whole (one CDATA section each, whatever quotes, "<" or "]]>" they hold), and imported
// parameters are parsed and moved in as elements, never spliced in as text. Lives for one
// command on one thread.
class WizardCommandParametersBuilder : public IWizardCommandParametersBuilder {
 public:
  explicit WizardCommandParametersBuilder(const std::string& commandName);
  // An empty module id sets none.
  WizardCommandParametersBuilder(const std::string& commandName, const std::string& moduleId);
  ~WizardCommandParametersBuilder() override;

  void SetParameterContext(const std::string&, const std::string&) override {}
  // A child element named after the parameter holding the value; a name no element can carry
  // is left out.
  void AddParameter(const std::string& name, const std::string& value) override;
  // The children of the document's root, in order, at the end of the command; a text that
  // does not parse adds nothing.
  void ImportParameters(const std::string& xml) override;
  void SetModuleId(const std::string& moduleId) override;
  void GetCommandName(std::string& name) const override { name = commandName_; }
  std::string GetCommandText() const;

 private:
  std::string commandName_;
  std::unique_ptr<LVCommandBuilder> builder_;
};
