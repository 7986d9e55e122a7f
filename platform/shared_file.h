// A file mapped shared by several processes: how named objects and device
// endpoints come into being and go away. Internal to the platform layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform::detail {

struct SharedMapping {
  void* data = nullptr;
  std::size_t size = 0;
  std::uint64_t inode = 0;
};

// Creates `path` (mode 0600) of `size` zeroed bytes and maps it. `initialize`
// runs on the mapping before the name appears, so an opener never sees a
// half-built object; a leftover file of the same name is replaced. On failure
// sets last_error() and returns an empty mapping.
SharedMapping create_shared_file(const std::string& path, std::size_t size,
                                 const std::function<bool(void*)>& initialize);

// Opens and maps an existing `path` whole. The file must belong to this user
// and hold at least `minimum_size` bytes. On failure sets last_error() (2 when
// missing, 5 when not ours or not allowed, 6 when too small) and returns an
// empty mapping.
SharedMapping open_shared_file(const std::string& path, std::size_t minimum_size);

// Makes sure the folder of the named objects exists and is this user's
// alone (prepare_shared_object_dir); false with last_error() 5 otherwise.
bool prepare_object_folder();

// Unmaps a mapping (empty ones too).
void unmap_shared(const SharedMapping& mapping);

// Removes `path` when it is still the file with `inode` (a newer creator may
// have replaced it).
void remove_shared_file(const std::string& path, std::uint64_t inode);

}  // namespace platform::detail
