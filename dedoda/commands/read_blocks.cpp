// kx_read_blocks and kx_read_blocks_selector: the driver's block stream
// (request 38) read in pieces of at most 512 bytes.
#include "commands/block_reader.h"
#include "dedoda.h"
#include "handle/handle.h"

namespace {

// Carried through read_in_pieces as its untyped context, and read back by send_piece for each
// piece.
struct BlockSource {
  kx_handle* kx;
  bool with_selector;
  int selector;
};

int send_piece(void* context, kx::wire::morvantex_block_read& record) {
  const auto& source = *static_cast<const BlockSource*>(context);
  // Only kx_read_blocks_selector sets the selector; otherwise the record's field stays as
  // read_in_pieces handed it over.
  if (source.with_selector) record.selector = source.selector;
  return kx_driver_request(source.kx, KX_BLOCK_READ_REQUEST, &record);
}

int read_blocks(const BlockSource& source, void* buffer, int length, int* count) {
  // A handle error returns before count is touched.
  if (int e = kx::sys::check_handle(source.kx)) return e;
  // A null buffer is accepted while length is 0 or negative, and is then passed to read_in_pieces
  // unchanged.
  if (buffer == nullptr && length > 0) {
    if (count != nullptr) *count = 0;
    return KX_ERROR_PARAMETER;
  }
  auto context = source;
  return kx::commands::read_in_pieces(static_cast<unsigned char*>(buffer), length, count,
                                      send_piece, &context);
}

}  // namespace

extern "C" KX_API int kx_read_blocks(kx_handle* kx, void* buffer, int length, int* count) {
  return read_blocks(BlockSource{kx, false, 0}, buffer, length, count);
}

extern "C" KX_API int kx_read_blocks_selector(kx_handle* kx, int selector, void* buffer, int length,
                                              int* count) {
  return read_blocks(BlockSource{kx, true, selector}, buffer, length, count);
}
