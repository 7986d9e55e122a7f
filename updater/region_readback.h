// Reading one flash region back, one 32-bit word at a time, with the
// driver's flash read request (debug request, sub-command 61), and comparing
// it with what the upgrade writes there. The words are the ones that the
// upgrade's verification compares: the whole region but its last 64 bytes,
// where the driver keeps its own record of what it programmed. orvixup's
// verification and orvixinfo --verify both read through here, so they send
// the same requests over the same words.
#pragma once

#include <cstdint>

#include "dedoda.h"
#include "images/flash_image.h"

namespace orvixup {

// The call that carries one driver request (kx_driver_request, or a stand-in
// in tests).
using DriverRequestFn = int (*)(kx_handle* kx, int code, void* record);

// Bytes between two progress reports of a read-back.
inline constexpr std::uint32_t kReadBackProgressStep = 64 * 1024;

// What a read-back tells its user while it runs. Each call comes from the
// thread that runs the read-back.
class ReadBackObserver {
 public:
  virtual ~ReadBackObserver() = default;
  // Before the word at region offset `offset` is read, every
  // kReadBackProgressStep bytes from offset 0; `length` is the length read
  // back. False stops the read-back before that word.
  virtual bool progress(std::uint32_t offset, std::uint32_t length) = 0;
  // The word at `offset` reads `read` where `expected` was written; false
  // stops the read-back after it.
  virtual bool differs(std::uint32_t offset, std::uint32_t read, std::uint32_t expected) = 0;
  // The read request for `offset` (flash byte address `address`) failed with
  // `status`; the read-back ends there.
  virtual void read_failed(std::uint32_t offset, std::uint32_t address, int status) = 0;
};

struct ReadBackEnd {
  int status = KX_OK;    // KX_OK, or the failing read request's code
  bool stopped = false;  // an observer call stopped it before the last word
};

// Reads region `region` back and compares each word with the bytes of
// `written` at the same offset (least significant byte first), which must
// hold at least the region's compared length.
ReadBackEnd read_back_region(kx_handle* kx, int region, const std::uint8_t* written,
                             ReadBackObserver& observer,
                             DriverRequestFn driver_request = kx_driver_request);

// The number of bytes that a read-back compares (the region but its last 64).
std::uint32_t read_back_length();

// Fills `buffer` (a whole region, 4194304 bytes) as the programming request
// carries `image`: the image's bytes from the start, zero bytes after them.
// The image must fit the region.
void fill_region(std::uint8_t* buffer, const orvix::images::FlashImage& image);

}  // namespace orvixup
