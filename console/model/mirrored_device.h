#pragma once

class Device;
class Target;

// Whether the device is a mirrored one: the module of its registered type is "Duplane" or
// "DuplaneHV" (any case), else the type the server reports for it is "Du Plane". Such a device and a target
// holding one take no part in the console's attach choices. UI thread.
bool IsMirroredDevice(const Device& device);
bool HoldsMirroredDevice(const Target& target);
