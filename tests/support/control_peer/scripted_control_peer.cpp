#include "tests/support/control_peer/scripted_control_peer.h"

#include <chrono>
#include <utility>

#include "platform/os/net.h"
#include "platform/storage_service/control/command_line.h"
#include "platform/storage_service/control/control_listener.h"
#include "platform/storage_service/control/control_settings.h"
#include "tests/support/storage_nodes.h"

namespace test_support {

using storage_service::control::CommandLine;
using storage_service::control::ControlListener;
using storage_service::control::ControlSession;
using storage_service::control::ControlSettings;

ControlPeerOptions ControlPeerOptions::OnNode(size_t n) {
  ControlPeerOptions options;
  options.node = n;
  return options;
}

ControlPeerOptions ControlPeerOptions::WithPassword(std::string password) {
  ControlPeerOptions options;
  options.password = std::move(password);
  return options;
}

ScriptedControlPeer::ScriptedControlPeer(ControlPeerOptions options)
    : password_(std::move(options.password)) {
  ControlSettings settings;
  settings.dataFolder = options.data_folder.empty() ? data_.path() : options.data_folder;
  settings.initialPassword = password_;
  if (!options.greeting.empty()) settings.greeting = options.greeting;
  if (options.node) {
    address_ = StorageNodes::AddressOf(*options.node);
    settings.controlPort = StorageNodes::kControlPort;
    settings.servicePort = StorageNodes::kServicePort;
  } else {
    address_ = "127.0.0.1";
    settings.controlPort = 0;
    settings.servicePort = 0;
  }
  settings.listenAddress = *os::ParseIpv4(address_);
  storage_service::control::CommandTable table = std::move(options.base);
  table.SetScreen([this](ControlSession& session, const CommandLine& line) {
    return Screen(session, line.text);
  });
  listener_ = std::make_unique<ControlListener>(std::move(settings), std::move(table));
}

ScriptedControlPeer::~ScriptedControlPeer() { Stop(); }

bool ScriptedControlPeer::Start(std::string* error) {
  std::string reason;
  if (listener_->Start(&reason)) return true;
  *error = "scripted control peer on " + address_ + ": " + reason;
  return false;
}

void ScriptedControlPeer::Stop() { listener_->Stop(); }

uint16_t ScriptedControlPeer::control_port() const { return listener_->ControlPort(); }
uint16_t ScriptedControlPeer::service_port() const { return listener_->ServicePort(); }

storage_service::control::ControlAccounts* ScriptedControlPeer::accounts() const {
  return listener_->Accounts();
}

ScriptedControlPeer::Rule& ScriptedControlPeer::RuleFor(Match match, const std::string& text) {
  for (Rule& rule : rules_) {
    if (rule.match == match && rule.text == text) return rule;
  }
  rules_.push_back(Rule{match, text, Responder(), 0, 0});
  return rules_.back();
}

void ScriptedControlPeer::Reply(Match match, const std::string& text, ControlReply reply) {
  Respond(match, text, [reply = std::move(reply)](const std::string&) { return reply; });
}

void ScriptedControlPeer::Respond(Match match, const std::string& text, Responder responder) {
  std::lock_guard<std::mutex> hold(lock_);
  RuleFor(match, text).responder = std::move(responder);
}

void ScriptedControlPeer::CloseAt(Match match, const std::string& text, size_t occurrence) {
  std::lock_guard<std::mutex> hold(lock_);
  RuleFor(match, text).closeAt = occurrence;
}

std::optional<ScriptedControlPeer::ControlReply> ScriptedControlPeer::Screen(
    ControlSession& session, const std::string& line) {
  Responder responder;
  {
    std::lock_guard<std::mutex> hold(lock_);
    lines_.push_back(line);
    arrived_.notify_all();
    if (!session.loggedIn) return std::nullopt;
    // Every rule that matches counts the line; the best-matching one with a reply answers it.
    const Rule* answering = nullptr;
    bool close = false;
    for (Rule& rule : rules_) {
      const bool matches = rule.match == Match::kExact
                               ? line == rule.text
                               : line.compare(0, rule.text.size(), rule.text) == 0;
      if (!matches) continue;
      ++rule.seen;
      if (rule.closeAt != 0 && rule.seen == rule.closeAt) close = true;
      if (!rule.responder) continue;
      const bool better =
          answering == nullptr ||
          (rule.match == Match::kExact && answering->match == Match::kPrefix) ||
          (rule.match == answering->match && rule.text.size() > answering->text.size());
      if (better) answering = &rule;
    }
    if (close) {
      session.closeWithoutReply = true;
      return ControlReply::Ok();
    }
    if (answering == nullptr) return std::nullopt;
    responder = answering->responder;
  }
  return responder(line);
}

std::vector<std::string> ScriptedControlPeer::Lines() const {
  std::lock_guard<std::mutex> hold(lock_);
  return lines_;
}

size_t ScriptedControlPeer::CountLines(const std::string& prefix) const {
  std::lock_guard<std::mutex> hold(lock_);
  size_t count = 0;
  for (const std::string& line : lines_) {
    if (line.compare(0, prefix.size(), prefix) == 0) ++count;
  }
  return count;
}

bool ScriptedControlPeer::WaitForLines(const std::string& prefix, size_t count,
                                       uint32_t timeoutMs) const {
  std::unique_lock<std::mutex> hold(lock_);
  return arrived_.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
    size_t seen = 0;
    for (const std::string& line : lines_) {
      if (line.compare(0, prefix.size(), prefix) == 0) ++seen;
    }
    return seen >= count;
  });
}

}  // namespace test_support
