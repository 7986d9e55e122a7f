/*
 * Maps a named shared file as a block of memory. create builds the path from the "section" kind
 * and the name, makes a new zeroed file and owns it; open maps an existing file whole. Both keep
 * the file's inode, which the owner's destructor passes to remove_shared_file so that only the
 * file it created is removed, before the mapping is unmapped.
 */
#include "platform/shared_section.h"

#include <cstring>

#include "platform/object_names.h"
#include "platform/shared_file.h"

namespace platform {
namespace {
constexpr const char* kKind = "section";
}  // namespace

SharedSection::SharedSection(void* data, std::size_t size, std::string path, bool owner,
                             std::uint64_t inode)
    : data_(data), size_(size), path_(std::move(path)), owner_(owner), inode_(inode) {}

std::unique_ptr<SharedSection> SharedSection::create(std::string_view name, std::size_t size) {
  if (!detail::prepare_object_folder()) return nullptr;
  std::string path = shared_object_path(kKind, name);
  // A new file reads as zeros: nothing to initialise.
  const detail::SharedMapping mapping = detail::create_shared_file(path, size, nullptr);
  if (mapping.data == nullptr) return nullptr;
  return std::unique_ptr<SharedSection>(
      new SharedSection(mapping.data, mapping.size, std::move(path), true, mapping.inode));
}

std::unique_ptr<SharedSection> SharedSection::open(std::string_view name) {
  std::string path = shared_object_path(kKind, name);
  // A minimum size of 1 refuses an empty file, so a mapping that open returns holds at least one
  // byte.
  const detail::SharedMapping mapping = detail::open_shared_file(path, 1);
  if (mapping.data == nullptr) return nullptr;
  return std::unique_ptr<SharedSection>(
      new SharedSection(mapping.data, mapping.size, std::move(path), false, mapping.inode));
}

SharedSection::~SharedSection() {
  if (owner_) detail::remove_shared_file(path_, inode_);
  detail::unmap_shared(detail::SharedMapping{data_, size_, inode_});
}

}  // namespace platform
