// Names of shared objects and device endpoints. Every name carries the
// KX_SIM_NAMESPACE prefix, so that several simulators (tests) run side by side.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// KX_SIM_NAMESPACE (empty when unset) followed by `base`.
std::string namespaced(std::string_view base);

// The longest KX_SIM_NAMESPACE that every name still fits the system's
// limits with.
inline constexpr std::size_t kMaxNamespaceLength = 128;

// False, with a message that names KX_SIM_NAMESPACE and its length, when the
// namespace is too long for the names built from it.
bool namespace_fits(std::string& error);

// Folder of the device endpoints: KX_DEVICE_DIR when set and not empty,
// otherwise "$XDG_RUNTIME_DIR/orvix-devices" when XDG_RUNTIME_DIR is set,
// otherwise "/tmp/orvix-devices-<uid>". The folder is not created here.
std::string device_dir();

// Maps a device path to its endpoint file: the last component of the path
// (after the last '\' or '/', so "\\.\QMXDriver0" gives "QMXDriver0") inside
// device_dir(). An empty last component gives an empty string.
std::string device_endpoint_path(std::string_view device_path);

// File that backs the shared object `name` of the given kind ("event",
// "mutex", "section"): "<object folder>/kx-<uid>-<kind>-<namespaced(name)>",
// with '/' in the name replaced by '_'. (Windows: the system object's name.)
std::string shared_object_path(std::string_view kind, std::string_view name);

// The folder of this user's shared objects, where no other user can create a
// name: XDG_RUNTIME_DIR when it is set and is the user's own folder, else
// "kx-<uid>" in /dev/shm (or, without /dev/shm, in the temporary folder).
// Empty on Windows, whose objects have no folder.
std::string shared_object_dir();

// Creates shared_object_dir() (mode 0700) when missing and checks that it
// is this user's alone: a folder that another user owns or can write to is
// refused, with a message that says so. Always true on Windows.
bool prepare_shared_object_dir(std::string& error);

}  // namespace platform
