// kx_status: the board's general state in one 64-word record, gathered from
// the four status requests (see status_table.h for where each word comes
// from).
#include <cstdint>

#include "commands/status_table.h"
#include "dedoda.h"
#include "diag/error_text.h"
#include "handle/handle.h"
#include "protocol/driver_records.h"

namespace {

// Room for the largest of the four status records.
constexpr std::size_t kLargestStatusRecord = sizeof(kx::wire::morvantex_status26);

struct StatusRequestBuffer {
  alignas(8) unsigned char bytes[kLargestStatusRecord];
};

}  // namespace

extern "C" KX_API int kx_status(kx_handle* kx, int* record) {
  using namespace kx::commands;
  if (kx == nullptr) return KX_ERROR_KXNULL;

  StatusRequestBuffer buffers[kStatusReplyCount] = {};
  StatusReplies replies;
  for (std::size_t i = 0; i < kStatusReplyCount; ++i) {
    replies.reply[i] = {buffers[i].bytes, kStatusRequests[i].size, KX_OK};
  }

  int status = kx::sys::check_handle(kx);
  if (status == KX_OK && record == nullptr) status = KX_ERROR_PARAMETER;
  if (status == KX_OK) {
    for (std::size_t i = 0; i < kStatusReplyCount; ++i) {
      const StatusRequestInfo& request = kStatusRequests[i];
      kx::wire::set_word_at(buffers[i].bytes, 0, static_cast<std::uint32_t>(request.size));
      kx::wire::set_word_at(buffers[i].bytes, 4, kx::wire::kRecordMagic);
      replies.reply[i].result = kx_driver_request(kx, request.code, buffers[i].bytes);
    }
    // The record holds 64 little-endian words; on this host they are the
    // caller's ints as they stand.
    static_assert(sizeof(int) == sizeof(std::uint32_t));
    auto* words = reinterpret_cast<std::uint32_t*>(record);
    fill_status_record(words, replies);
    status = status_result(replies);
  }

  if (kx::sys::trace_wanted(kx, status)) {
    kx_trace(kx, "kx_status(kx,info,%08x) = %s\n", status_reply_word(replies[StatusReply::r26], 24),
             kx::error_text(status));
  }
  return status;
}
