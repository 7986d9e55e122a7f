// Helpers shared by the Win32 files of the platform layer: the security of
// the named objects, their names and the shared blocks they keep their state
// in. Internal to the platform layer; handles travel as void*, so that only
// the .cpp files of this folder see <windows.h>.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::win32 {

// A SECURITY_ATTRIBUTES (as void*) whose descriptor grants the current user
// all access and nobody else any; handles are not inherited. nullptr when the
// user's identity cannot be read (the object then gets the default security
// of the session). Built once per process; never blocks.
void* owner_only_attributes();

// Copies the calling thread's system error into last_error(); call it
// right where a system call failed. Never blocks.
void keep_system_error();

// Name of the system object behind the named object `name`: namespaced(name)
// with '\' replaced by '_' (the system reserves it for its own prefixes).
std::string object_name(std::string_view name);

// A section of the paging file, mapped read-write.
struct SharedBlock {
  void* handle = nullptr;
  void* view = nullptr;
  std::size_t size = 0;  // of the view, whole pages
};

// Creates the section `name` of `size` bytes with owner_only_attributes() and
// maps it. *existed tells whether another handle kept a section of that name
// alive (its contents are then the old ones). An empty block and
// last_error() on failure (6 when an existing section is smaller).
SharedBlock create_block(const std::string& name, std::size_t size, bool* existed);
// Opens and maps the existing section `name` whole. An empty block and
// last_error() (2 when missing) on failure.
SharedBlock open_block(const std::string& name);
// Unmaps and closes; empty blocks too.
void close_block(const SharedBlock& block);

}  // namespace platform::win32
