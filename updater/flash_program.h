// Writing one image into one 4 MiB region of the board's configuration flash,
// the word-by-word read-back that verifies it, and the request that makes the
// driver refresh what it knows about the flash contents.
#pragma once

#include <cstdint>
#include <cstdio>

#include "dedoda.h"
#include "images/flash_image.h"

namespace orvixup {

class UpgradeProgress;

// Where the flash operations send their requests and read the operator's
// Enter from: the library's transport and standard input, or stand-ins in
// tests.
struct FlashIo {
  int (*driver_request)(kx_handle* kx, int code, void* record) = kx_driver_request;
  std::FILE* answers = stdin;
  // When set, receives the programming request's own code (KX_OK when the
  // driver took the image), which tells a failed write from a failed read-back.
  int* program_status = nullptr;
};

// Programs `image` into flash region `region` (the whole region: the image
// followed by zero bytes), then, when `verify` is set, reads the region back
// one 32-bit word at a time, leaving out its last 64 bytes. Prints its own
// messages; after a failed request or a mismatch it waits for the operator's
// Enter. Returns KX_OK when the region was programmed (and verified), the
// failing request's code, KX_ERROR_FLASH_VERIFY after a mismatch, or
// KX_ERROR_MALLOC / KX_ERROR_BUFFER_TOLARGE when nothing was sent.
// `progress` is the terminal's progress line of the whole upgrade, which
// this region is the next step of; without it the region is a step of one.
int program_flash_region(kx_handle* kx, int region, const orvix::images::FlashImage& image,
                         std::uint32_t package_version, const char* label, bool verify,
                         const FlashIo& io = {}, UpgradeProgress* progress = nullptr);

// Asks the driver to refresh its flash information (debug sub-command 73);
// returns the request's error code.
int request_flash_info(kx_handle* kx, const FlashIo& io = {});

}  // namespace orvixup
