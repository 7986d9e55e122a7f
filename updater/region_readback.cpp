/*
 * Reads one region back through repeated debug flash-read requests on a single reused record, and
 * the observer decides whether each step continues. The helpers size the comparison and build the
 * buffer that programming sends.
 */
#include "updater/region_readback.h"

#include <cstring>

#include "protocol/driver_records.h"

namespace orvixup {

using kx::wire::kFlashRegionSize;
using kx::wire::kFlashVerifyLength;

ReadBackEnd read_back_region(kx_handle* kx, int region, const std::uint8_t* written,
                             ReadBackObserver& observer, DriverRequestFn driver_request) {
  ReadBackEnd end;
  const std::uint32_t region_base = static_cast<std::uint32_t>(region) * kFlashRegionSize;

  // One record, prepared once; only its offset changes between requests.
  kx::wire::morvantex_debug_flash_read read;
  std::memset(&read, 0, sizeof read);
  read.header.size = sizeof read;
  read.header.magic = kx::wire::kRecordMagic;
  read.subcommand = kx::wire::kDebugReadFlash;

  // Offsets step by 4 below kFlashVerifyLength, so the last word read ends at that length.
  // Progress is asked at offsets 0, 65536, 131072 and so on, before those words are read.
  for (std::uint32_t offset = 0; offset < kFlashVerifyLength; offset += 4) {
    if (offset % kReadBackProgressStep == 0 && !observer.progress(offset, kFlashVerifyLength)) {
      end.stopped = true;
      break;
    }
    read.offset = region_base + offset;
    const int status = driver_request(kx, KX_DEBUG_REQUEST, &read);
    if (status != KX_OK) {
      observer.read_failed(offset, read.offset, status);
      end.status = status;
      break;
    }
    // Little-endian assembly: bytes 0x11 0x22 0x33 0x44 give 0x44332211.
    const std::uint32_t expected =
        std::uint32_t{written[offset]} | std::uint32_t{written[offset + 1]} << 8 |
        std::uint32_t{written[offset + 2]} << 16 | std::uint32_t{written[offset + 3]} << 24;
    // A mismatch stops the walk only when the observer answers false; otherwise comparison goes
    // on.
    if (read.value != expected && !observer.differs(offset, read.value, expected)) {
      end.stopped = true;
      break;
    }
  }
  return end;
}

std::uint32_t read_back_length() { return kFlashVerifyLength; }

void fill_region(std::uint8_t* buffer, const orvix::images::FlashImage& image) {
  std::memset(buffer, 0, kFlashRegionSize);
  if (image.data != nullptr && image.size > 0)
    std::memcpy(buffer, image.data, static_cast<std::size_t>(image.size));
}

}  // namespace orvixup
