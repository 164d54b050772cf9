#pragma once

struct MainCommandContext;
class ConsoleFrontController;
namespace ui {
class CommandUpdate;
}

// The main window's commands that create storage on the selected item's server: one command per
// device kind (its id the kind's module id, in 2100-11200), the quick and the generic Add
// Device, and Add Target. Each runs its wizard through the controller and then files the new
// target in the selected targets group (or, for the quick Add Device, the server's general
// group) and selects it in the tree. A failed precondition does nothing, and so does a command
// that its enable rule (UpdateMainCommand) disables at the time it arrives. UI thread.

// Runs one of these commands; false for a command they do not cover.
bool RunAddDeviceCommand(int command, const MainCommandContext& context, ConsoleFrontController& controller);
// A device-kind command is enabled only for a connected server and a kind the console creates
// (11126 only with its device type registered); false for another command.
bool UpdateDeviceKindCommand(ui::CommandUpdate& update, const MainCommandContext& context);
