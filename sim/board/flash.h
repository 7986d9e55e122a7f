// The board's configuration flash: a byte array of the configured size seen
// as 4 MiB regions, kept in memory and, with a flash file, on disk as well.
//
// When the board programs a region it keeps a small record of what it wrote
// (package version, date, label) in the region's last 64 bytes, the part that
// the updater's read-back leaves out. The flash information refresh rebuilds
// the board's "pciflash" version modules from these records.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class DurableFile;
}

namespace board {

// What the board keeps about one programmed region.
struct RegionRecord {
  std::uint32_t package_version = 0;  // driver form
  std::uint32_t date = 0;             // BCD day << 24 | month << 16 | year
  std::uint32_t time = 0;             // BCD minutes << 16 | hours << 8
  std::string label;                  // at most kRegionLabelMax characters
};

inline constexpr std::size_t kRegionLabelMax = 43;

// Encodes / decodes the 64-byte record at the end of a region. decode answers
// nothing for bytes that hold no record (erased or foreign data).
void encode_region_record(const RegionRecord& record, unsigned char* tail64);
std::optional<RegionRecord> decode_region_record(const unsigned char* tail64);

// The date of a label such as "fx 20110408 32.29": the first run of exactly
// eight digits, yyyymmdd, as the BCD word day << 24 | month << 16 | year;
// 0 when there is none.
std::uint32_t label_date_word(const std::string& label);

class Flash {
 public:
  // Builds a flash of `size` bytes. Without a file it starts with the older
  // image set programmed. With a file: an existing file of exactly `size`
  // bytes is loaded; a missing or empty one is created (mode 0600) with the
  // older image set. Answers nullptr with a message in `error` otherwise.
  static std::unique_ptr<Flash> open(std::uint32_t size, const std::string& file,
                                     std::string& error);
  ~Flash();
  Flash(const Flash&) = delete;
  Flash& operator=(const Flash&) = delete;

  std::uint32_t size() const { return static_cast<std::uint32_t>(bytes_.size()); }
  // Number of whole regions.
  int region_count() const;

  // The little-endian word at byte address `address` (4-aligned); false when
  // it lies outside the flash.
  bool read_word(std::uint32_t address, std::uint32_t& word) const;

  // Replaces region `region` by `image` (one whole region of bytes) with the
  // board's record in its last 64 bytes. With a file the region is written
  // and synced to disk before this returns true. False (flash unchanged)
  // with a message when the region does not exist or the file write failed.
  bool program_region(int region, const unsigned char* image, const RegionRecord& record,
                      std::string& error);

  // The board's record of region `region`, if it holds one.
  std::optional<RegionRecord> region_record(int region) const;

 private:
  Flash() = default;
  std::vector<unsigned char> bytes_;
  std::unique_ptr<platform::DurableFile> file_;
};

// Writes the older image set (the one a board carries before this upgrade)
// into `bytes`, which is erased (0xFF) first; regions beyond its end are left out.
void write_initial_image_set(std::vector<unsigned char>& bytes);

}  // namespace board
