#include "platform/shared_section.h"

#include <cstring>

#include "platform/last_error.h"
#include "platform/object_names.h"
#include "platform/win32/native.h"

namespace platform {

// A section of the paging file named after the object. The name goes away
// with the last handle, so nothing is left behind by a creator that crashed;
// a section that a client of a crashed creator still holds is taken over and
// zeroed. inode_ holds the section's handle.

SharedSection::SharedSection(void* data, std::size_t size, std::string path, bool owner,
                             std::uint64_t inode)
    : data_(data), size_(size), path_(std::move(path)), owner_(owner), inode_(inode) {}

std::unique_ptr<SharedSection> SharedSection::create(std::string_view name, std::size_t size) {
  if (size == 0) {
    set_last_error(kErrorInvalidParameter);
    return nullptr;
  }
  std::string native = shared_object_path("section", name);
  bool existed = false;
  const win32::SharedBlock block = win32::create_block(native, size, &existed);
  if (block.view == nullptr) return nullptr;
  if (existed) std::memset(block.view, 0, size);
  return std::unique_ptr<SharedSection>(new SharedSection(
      block.view, size, std::move(native), true, reinterpret_cast<std::uintptr_t>(block.handle)));
}

std::unique_ptr<SharedSection> SharedSection::open(std::string_view name) {
  std::string native = shared_object_path("section", name);
  const win32::SharedBlock block = win32::open_block(native);
  if (block.view == nullptr) return nullptr;
  return std::unique_ptr<SharedSection>(
      new SharedSection(block.view, block.size, std::move(native), false,
                        reinterpret_cast<std::uintptr_t>(block.handle)));
}

SharedSection::~SharedSection() {
  win32::close_block(win32::SharedBlock{
      reinterpret_cast<void*>(static_cast<std::uintptr_t>(inode_)), data_, size_});
}

}  // namespace platform
