#pragma once

#include <cstdint>
#include <string>

#include "linux/RegistryValue.h"

namespace Platform {

// A reference to a registry entry or to an iteration over entries; 0 is none.
using RegistryHandle = std::uint32_t;

// The device registry as the device layer reads it: a tree of entries (buses,
// disks, media, partitions, block-device clients), each with a name, a class,
// a property table, a path and a 64-bit identifier, walked in one plane.
//
// Handles are reference counted: every operation that answers a handle gives
// the caller one reference, which the caller gives back with release(). An
// entry's data stays readable through a handle for as long as the handle
// lives, even when the registry has been reread in the meantime. Failures are
// answered, never thrown.
class RegistrySource {
 public:
  virtual ~RegistrySource() = default;

  // The entry of a plane path, or 0.
  virtual RegistryHandle entryFromPath(const std::string& path) = 0;
  // The entry of a registry identifier, or 0.
  virtual RegistryHandle entryFromId(std::uint64_t id) = 0;

  // False when the entry has no path or it does not fit the 512-byte buffer
  // the registry writes paths into.
  virtual bool path(RegistryHandle entry, std::string& result) = 0;
  virtual bool registryId(RegistryHandle entry, std::uint64_t& result) = 0;
  // Names and class names fit a 128-byte buffer, or the read fails.
  virtual bool nameInPlane(RegistryHandle entry, std::string& result) = 0;
  // The entry's own class.
  virtual bool className(RegistryHandle entry, std::string& result) = 0;
  virtual int retainCount(RegistryHandle entry) = 0;
  virtual bool properties(RegistryHandle entry, RegistryProperties& result) = 0;

  // Iterations: next() answers the following entry (a new reference) and 0
  // after the last; the iteration itself is released like an entry.
  virtual bool parentIterator(RegistryHandle entry, RegistryHandle& iterator) = 0;
  virtual bool childIterator(RegistryHandle entry, RegistryHandle& iterator) = 0;
  // Every entry whose class is the named one or derives from it, in registry
  // order. A live registry may take a fresh look at the system here.
  virtual bool matchingServices(const std::string& className, RegistryHandle& iterator) = 0;
  virtual RegistryHandle next(RegistryHandle iterator) = 0;

  virtual void retain(RegistryHandle handle) = 0;
  virtual void release(RegistryHandle handle) = 0;
};

}  // namespace Platform
