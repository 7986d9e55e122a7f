/*
 * Each request asks for the smaller of what is left and one piece. The delivered length is clamped
 * to between 0 and that piece before copying. The loop ends on a failed request, on reaching the
 * length, or on a piece shorter than a full one.
 */
#include "commands/block_reader.h"

#include <cstring>

#include "commands/request_init.h"
#include "dedoda.h"

namespace kx::commands {

int read_in_pieces(unsigned char* buffer, int length, int* count, PieceSender send, void* context) {
  constexpr std::int32_t kPiece = static_cast<std::int32_t>(wire::kBlockPieceSize);
  int result = KX_OK;
  std::int32_t position = 0;
  std::int32_t delivered = kPiece;

  // For example, with length 1200 the loop asks for 512, 512 and 176 bytes. If the second reply
  // delivers only 100 bytes, the loop stops at 612.
  while (result == KX_OK && position < length && delivered == kPiece) {
    const std::int32_t left = length - position;
    const std::int32_t piece = left < kPiece ? left : kPiece;
    auto record = zeroed_request<wire::morvantex_block_read>();
    record.length = piece;
    result = send(context, record);
    if (result != KX_OK) break;
    delivered = record.length;
    if (delivered < 0) delivered = 0;          // no more data
    if (delivered > piece) delivered = piece;  // never past what was asked for
    std::memcpy(buffer + position, record.data, static_cast<std::size_t>(delivered));
    position += delivered;
  }

  // A failure reports 0 even when earlier pieces were already copied into the buffer.
  if (count != nullptr) *count = result == KX_OK ? position : 0;
  return result;
}

}  // namespace kx::commands
