// A block of memory shared between processes by name: a 0600 shared file
// named with namespaced(name) (see shared_object_path), mapped read-write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class SharedSection {
 public:
  // Creates a zero-filled section of `size` bytes (size > 0) under `name`,
  // replacing a leftover of an earlier creator. nullptr with last_error() on
  // failure (87 for size 0). The creator's destructor removes the name.
  static std::unique_ptr<SharedSection> create(std::string_view name, std::size_t size);
  // Opens and maps an existing section whole; nullptr and last_error() 2 when
  // it is missing.
  static std::unique_ptr<SharedSection> open(std::string_view name);

  ~SharedSection();
  SharedSection(const SharedSection&) = delete;
  SharedSection& operator=(const SharedSection&) = delete;

  // The mapping; valid until the object is destroyed.
  void* data() const { return data_; }
  // Size of the mapping in bytes (the size given to create).
  std::size_t size() const { return size_; }

 private:
  SharedSection(void* data, std::size_t size, std::string path, bool owner, std::uint64_t inode);
  void* data_;
  std::size_t size_;
  std::string path_;
  bool owner_;
  std::uint64_t inode_;
};

}  // namespace platform
