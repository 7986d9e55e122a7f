// How kx_status builds its 64-word status record from the replies of the four
// status requests (21, 26, 42, 17): which reply word lands where, how it is
// converted, and what a failed request leaves behind. Pure, so it can be
// checked without a board.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx::commands {

// Words in the status record (256 bytes).
inline constexpr std::size_t kStatusRecordWords = 64;

// The four status requests in the order they are sent, with their sizes.
enum class StatusReply : std::uint8_t { r21, r26, r42, r17 };
inline constexpr std::size_t kStatusReplyCount = 4;

struct StatusRequestInfo {
  StatusReply reply;
  int code;
  std::size_t size;
};
extern const StatusRequestInfo kStatusRequests[kStatusReplyCount];

// One reply as it came back: its bytes (the whole record, header included)
// and the request's result.
struct StatusReplyView {
  const unsigned char* bytes = nullptr;
  std::size_t size = 0;
  int result = 0;
};

struct StatusReplies {
  StatusReplyView reply[kStatusReplyCount];
  const StatusReplyView& operator[](StatusReply which) const {
    return reply[static_cast<std::size_t>(which)];
  }
};

// Little-endian word at `offset` of a reply; 0 past its end.
std::uint32_t status_reply_word(const StatusReplyView& reply, std::size_t offset);

// Writes the record words that the replies determine, group by group (the
// fixed header words, the R21 group, the R26 group, the R42 group, then the
// words written in every case). Words that no row writes in this case keep
// what the caller left in them.
void fill_status_record(std::uint32_t* record, const StatusReplies& replies);

// The call's status: the first non-zero result in the order R42, R26, R21,
// R17; KX_OK when all four succeeded.
int status_result(const StatusReplies& replies);

}  // namespace kx::commands
