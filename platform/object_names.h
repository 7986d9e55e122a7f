// Names of shared objects and device endpoints. Every name carries the
// KX_SIM_NAMESPACE prefix, so that several simulators (tests) run side by side.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// KX_SIM_NAMESPACE (empty when unset) followed by `base`.
std::string namespaced(std::string_view base);

// Folder of the device endpoints: KX_DEVICE_DIR when set and not empty,
// otherwise "$XDG_RUNTIME_DIR/orvix-devices" when XDG_RUNTIME_DIR is set,
// otherwise "/tmp/orvix-devices-<uid>". The folder is not created here.
std::string device_dir();

// Maps a device path to its endpoint file: the last component of the path
// (after the last '\' or '/', so "\\.\QMXDriver0" gives "QMXDriver0") inside
// device_dir(). An empty last component gives an empty string.
std::string device_endpoint_path(std::string_view device_path);

// File that backs the shared object `name` of the given kind ("event",
// "mutex", "section"): "<shm dir>/kx-<uid>-<kind>-<namespaced(name)>", with
// '/' in the name replaced by '_'. The shm dir is /dev/shm when it exists,
// otherwise the system's temporary folder.
std::string shared_object_path(std::string_view kind, std::string_view name);

}  // namespace platform
