// kx_firmware_version and kx_firmware_check: the board's firmware against the
// version that the driver recommends, as two texts or as a check with a
// message.
#include <cstring>

#include "commands/firmware_text.h"
#include "dedoda.h"
#include "handle/handle.h"
#include "protocol/driver_records.h"

namespace {

using kx::commands::FirmwareWords;

// Sends a zeroed firmware request; the reply lands in `reply`.
int request_firmware(kx_handle* kx, kx::wire::morvantex_firmware& reply) {
  reply = {};
  reply.header.size = sizeof reply;
  reply.header.magic = kx::wire::kRecordMagic;
  return kx_driver_request(kx, KX_FIRMWARE_REQUEST, &reply);
}

// The driver's version word, asked for directly (this query is not traced).
int request_driver_version(kx_handle* kx, std::uint32_t& version) {
  kx::wire::morvantex_query query{};
  query.header.size = sizeof query;
  query.header.magic = kx::wire::kRecordMagic;
  query.query = KX_QUERY_VERSION_DRIVER;
  query.parameter = 0;
  const int status = kx_driver_request(kx, KX_QUERY_REQUEST, &query);
  version = static_cast<std::uint32_t>(query.value);
  return status;
}

// Longest message that the check writes.
constexpr std::size_t kMessageSize = 256;

}  // namespace

extern "C" KX_API int kx_firmware_version(kx_handle* kx, char* current, int currentsize,
                                          char* recommended, int recommendedsize) {
  using namespace kx::commands;
  if (int e = kx::sys::check_handle(kx)) return e;

  kx::wire::morvantex_firmware reply;
  int status = request_firmware(kx, reply);
  FirmwareTexts texts = unknown_firmware_texts();
  if (status == KX_OK) {
    texts = describe_firmware(firmware_words(reply));
    status = texts.status;
  }
  copy_text_padded(current, currentsize, kFirmwareTextSize, texts.current);
  copy_text_padded(recommended, recommendedsize, kFirmwareTextSize, texts.recommended);
  return status;
}

extern "C" KX_API int kx_firmware_check(kx_handle* kx, char* message, int messagesize) {
  using namespace kx::commands;
  if (int e = kx::sys::check_handle(kx)) return e;

  char text[kMessageSize] = "";
  kx::wire::morvantex_firmware reply;
  int status = request_firmware(kx, reply);
  if (status == KX_OK) {
    std::uint32_t driver_version = 0;
    status = request_driver_version(kx, driver_version);
    if (status == KX_OK) status = check_driver_version(driver_version, text, sizeof text);
  }
  if (status == KX_OK) status = check_firmware(firmware_words(reply), text, sizeof text);

  // Cut to the buffer's size less one and terminated; a size below 1 leaves
  // the buffer alone.
  if (message != nullptr && messagesize > 0) {
    const std::size_t room = static_cast<std::size_t>(messagesize) - 1;
    const std::size_t length = std::strlen(text);
    const std::size_t kept = length < room ? length : room;
    std::memcpy(message, text, kept);
    message[kept] = '\0';
  }
  return status;
}
