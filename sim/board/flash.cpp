/*
 * Keeps the emulated flash as a byte vector divided into fixed-size regions, mirrored to a
 * DurableFile when one is given. The last kFlashRegionTail bytes of a region hold a record (mark,
 * package version, date, time, label) written by encode_region_record and read by
 * decode_region_record. A new or empty flash is erased to 0xFF and then filled by
 * write_initial_image_set with one generated image per table row. program_region writes the file
 * first and touches memory only after the write and sync succeed.
 */
#include "sim/board/flash.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/durable_file.h"
#include "protocol/driver_records.h"

namespace board {
namespace {

using kx::wire::kFlashRegionSize;
using kx::wire::kFlashRegionTail;

// Record layout in the last 64 bytes of a region:
//   0  8 bytes  mark "ORVXRGN1"
//   8  u32      package version (driver form)
//  12  u32      date word
//  16  u32      time word
//  20  44 bytes label, NUL-terminated
constexpr std::array<char, 8> kRecordMark{'O', 'R', 'V', 'X', 'R', 'G', 'N', '1'};
constexpr std::size_t kLabelOffset = 20;
// Bytes 20 up to the region end hold the label, so at most 43 characters plus a NUL fit.
static_assert(kLabelOffset + kRegionLabelMax + 1 == kFlashRegionTail);

void put_u32(unsigned char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}
std::uint32_t get_u32(const unsigned char* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// Packs the lowest `digits` decimal digits one per nibble and drops the rest: bcd(2013, 4) =
// 0x2013, bcd(6, 2) = 0x06, bcd(123, 2) = 0x23.
std::uint32_t bcd(std::uint32_t value, int digits) {
  std::uint32_t word = 0;
  for (int i = 0; i < digits; ++i) {
    word |= (value % 10) << (4 * i);
    value /= 10;
  }
  return word;
}

// The older image set: one row per region that a board leaves the factory
// with (the PCI bridge image in region 0 is never touched by the updater).
struct InitialImage {
  int region;
  std::uint32_t package_version;  // driver form
  const char* label;
  std::uint32_t length;  // bytes of image data before the zero padding
};
// Regions not listed (5 and 7 in an eight-region flash) keep erased 0xFF bytes and so hold no
// record.
constexpr std::array<InitialImage, 6> kInitialImages{{
    {0, 0x03010000, "pci 20080612 1.3", 131072},    // 1.0.0.3
    {1, 0x1B01001E, "fx 20130612 30.27", 4133303},  // 1.0.30.27
    {2, 0x1B01001E, "s1 20130304 1.15.2", 403033},
    {3, 0x1B01001E, "s2 20091016 1.0", 54983},
    {4, 0x1B01001E, "sx 20100608 4.5", 2843228},
    {6, 0x1B01001E, "sx 20111107 4.9", 2843228},
}};

// Deterministic stand-in for an older bitstream: a short header that names
// the label, the sync word, then a pseudo-random body.
void write_initial_image(unsigned char* region, const InitialImage& image) {
  // Padding after image.length stays zero rather than erased; the record later overwrites the
  // region's tail.
  std::fill(region, region + kFlashRegionSize, 0);
  const unsigned char header[] = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x00};
  std::size_t at = 0;
  std::memcpy(region, header, sizeof header);
  at += sizeof header;
  const std::size_t label_length = std::strlen(image.label);
  std::memcpy(region + at, image.label, label_length + 1);
  at += label_length + 1;
  const unsigned char sync[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0x99, 0x55, 0x66};
  std::memcpy(region + at, sync, sizeof sync);
  at += sizeof sync;
  std::uint32_t state = 0x9E3779B9u ^ static_cast<std::uint32_t>(image.region);
  // The body begins after header, label and sync bytes and is filled by xorshift steps seeded per
  // region, so regions differ yet are repeatable.
  for (; at < image.length; ++at) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    region[at] = static_cast<unsigned char>(state);
  }
  RegionRecord record;
  record.package_version = image.package_version;
  record.label = image.label;
  // time stays 0; the date comes from the label, e.g. 0x12062013 for "fx 20130612 30.27".
  record.date = label_date_word(record.label);
  encode_region_record(record, region + kFlashRegionSize - kFlashRegionTail);
}

}  // namespace

void encode_region_record(const RegionRecord& record, unsigned char* tail64) {
  // Zeroing first leaves a shorter label NUL-terminated and the last byte zero even at full
  // length.
  std::memset(tail64, 0, kFlashRegionTail);
  std::memcpy(tail64, kRecordMark.data(), kRecordMark.size());
  put_u32(tail64 + 8, record.package_version);
  put_u32(tail64 + 12, record.date);
  put_u32(tail64 + 16, record.time);
  const std::size_t length = std::min(record.label.size(), kRegionLabelMax);
  std::memcpy(tail64 + kLabelOffset, record.label.data(), length);
}

std::optional<RegionRecord> decode_region_record(const unsigned char* tail64) {
  if (std::memcmp(tail64, kRecordMark.data(), kRecordMark.size()) != 0) return std::nullopt;
  RegionRecord record;
  record.package_version = get_u32(tail64 + 8);
  record.date = get_u32(tail64 + 12);
  record.time = get_u32(tail64 + 16);
  const char* label = reinterpret_cast<const char*>(tail64 + kLabelOffset);
  record.label.assign(label, strnlen(label, kRegionLabelMax));
  return record;
}

// Only a run of exactly eight digits counts; other runs are skipped whole. "fx 20130612 30.27"
// gives year 2013, month 6, day 12, so 0x12 << 24 | 0x06 << 16 | 0x2013 = 0x12062013; "s1 1.15.2"
// gives 0.
std::uint32_t label_date_word(const std::string& label) {
  std::size_t i = 0;
  while (i < label.size()) {
    if (label[i] < '0' || label[i] > '9') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < label.size() && label[end] >= '0' && label[end] <= '9') ++end;
    if (end - i == 8) {
      const std::uint32_t number = static_cast<std::uint32_t>(std::stoul(label.substr(i, 8)));
      const std::uint32_t year = number / 10000;
      const std::uint32_t month = number / 100 % 100;
      const std::uint32_t day = number % 100;
      return bcd(day, 2) << 24 | bcd(month, 2) << 16 | bcd(year, 4);
    }
    i = end;
  }
  return 0;
}

void write_initial_image_set(std::vector<unsigned char>& bytes) {
  std::fill(bytes.begin(), bytes.end(), 0xFF);
  for (const InitialImage& image : kInitialImages) {
    const std::size_t start = static_cast<std::size_t>(image.region) * kFlashRegionSize;
    // A flash too small for a row's region skips that row, e.g. an 8 MiB flash receives only
    // regions 0 and 1.
    if (start + kFlashRegionSize > bytes.size()) continue;
    write_initial_image(bytes.data() + start, image);
  }
}

std::unique_ptr<Flash> Flash::open(std::uint32_t size, const std::string& file,
                                   std::string& error) {
  std::unique_ptr<Flash> flash(new Flash());
  flash->bytes_.assign(size, 0xFF);
  // Without a file, file_ stays empty and program_region then changes memory alone.
  if (file.empty()) {
    write_initial_image_set(flash->bytes_);
    return flash;
  }
  std::string why;
  flash->file_ = platform::DurableFile::open(file, why);
  if (!flash->file_) {
    error = "cannot open flash file '" + file + "': " + why;
    return nullptr;
  }
  std::uint64_t held = 0;
  if (!flash->file_->size(held, why)) {
    error = "cannot read flash file '" + file + "': " + why;
    return nullptr;
  }
  // A new or empty file gets the whole initial image set, synced before open returns.
  if (held == 0) {
    write_initial_image_set(flash->bytes_);
    if (!flash->file_->write_at(0, flash->bytes_.data(), size, why) || !flash->file_->sync(why)) {
      error = "cannot write flash file '" + file + "': " + why;
      return nullptr;
    }
    return flash;
  }
  // Any other size is refused rather than padded or cut, so a changed flashsize needs a new file.
  if (held != size) {
    error = "flash file '" + file + "' holds " + std::to_string(held) +
            " bytes, the board's flash has " + std::to_string(size);
    return nullptr;
  }
  if (!flash->file_->read_at(0, flash->bytes_.data(), size, why)) {
    error = "cannot read flash file '" + file + "'";
    return nullptr;
  }
  return flash;
}

Flash::~Flash() = default;

// Whole regions only: 33554432 bytes give 8; a size not a multiple of the region size leaves
// trailing bytes in no region.
int Flash::region_count() const { return static_cast<int>(bytes_.size() / kFlashRegionSize); }

bool Flash::read_word(std::uint32_t address, std::uint32_t& word) const {
  if (address % 4 != 0 || static_cast<std::size_t>(address) + 4 > bytes_.size()) return false;
  word = get_u32(bytes_.data() + address);
  return true;
}

bool Flash::program_region(int region, const unsigned char* image, const RegionRecord& record,
                           std::string& error) {
  if (region < 0 || region >= region_count()) {
    error = "region " + std::to_string(region) + " is outside the flash";
    return false;
  }
  // Only the first kFlashRegionSize - kFlashRegionTail bytes of image are used; the encoded record
  // replaces its tail.
  const std::size_t start = static_cast<std::size_t>(region) * kFlashRegionSize;
  std::array<unsigned char, kFlashRegionTail> tail{};
  encode_region_record(record, tail.data());
  if (file_) {
    const std::size_t body = kFlashRegionSize - kFlashRegionTail;
    std::string why;
    if (!file_->write_at(start, image, body, why) ||
        !file_->write_at(start + body, tail.data(), tail.size(), why) || !file_->sync(why)) {
      error = "flash file write failed: " + why;
      // The file may now hold part of the new region; the memory copy keeps
      // the old one, and the next successful write of this region repairs it.
      return false;
    }
  }
  std::memcpy(bytes_.data() + start, image, kFlashRegionSize - kFlashRegionTail);
  std::memcpy(bytes_.data() + start + kFlashRegionSize - kFlashRegionTail, tail.data(),
              tail.size());
  return true;
}

// Out-of-range regions and tails without the mark both give nothing.
std::optional<RegionRecord> Flash::region_record(int region) const {
  if (region < 0 || region >= region_count()) return std::nullopt;
  const std::size_t start = static_cast<std::size_t>(region) * kFlashRegionSize;
  return decode_region_record(bytes_.data() + start + kFlashRegionSize - kFlashRegionTail);
}

}  // namespace board
