/*
 * Builds the 64-word status record from the four raw status replies by means of tables.
 * kStatusRequests gives the request code and record size for each reply. kRows gives one row per
 * record word, naming the group whose request must succeed, the operation to apply and the reply
 * words that feed it. fill_status_record walks the groups in kGroupOrder, evaluating each row
 * whose group succeeded and otherwise writing its fallback, if it has one; status_result then
 * picks one overall result. Reply words are read little-endian through status_reply_word, which
 * gives 0 outside a reply.
 */
#include "commands/status_table.h"

#include "commands/status_translation.h"
#include "dedoda.h"
#include "protocol/driver_records.h"

namespace kx::commands {

// kx_status sends entry i and keeps its bytes and result in replies.reply[i].
const StatusRequestInfo kStatusRequests[kStatusReplyCount] = {
    {StatusReply::r21, KX_STATUS_REQUEST, sizeof(wire::morvantex_status21)},
    {StatusReply::r26, KX_STATUS2_REQUEST, sizeof(wire::morvantex_status26)},
    {StatusReply::r42, KX_STATUS3_REQUEST, sizeof(wire::morvantex_status42)},
    {StatusReply::r17, KX_STATUS4_REQUEST, sizeof(wire::morvantex_status17)},
};

namespace {

// When a row is written: for a valid handle whatever happened, or only when
// the named request succeeded (with the row's fallback, if it has one, when
// it failed).
enum class Group : std::uint8_t { header, r21, r26, r42, always };

// Each op reads at most two reply words, source and second; constant reads none.
enum class Op : std::uint8_t {
  constant,       // the row's constant
  copy,           // source word
  bit1,           // bit 1 of the source word, as 0 or 1
  nonzero,        // 1 when the source word is not 0
  mode,           // source word through the mode translation
  mode_in_set_a,  // 1 when the source word is 1, 5, 7, 17, 19 or 20
  mode_in_set_b,  // 1 when the source word is 2 or 8
  product,        // (source * second) >> 10
  quotient,       // (second * 2^32 + source) / 1024 / 1024
  rate,           // source * 1000000 / 1001 when second is set, else source * 1000
  timecode,       // frame count source at second frames per second
};

// Names a little-endian word inside one reply: which reply, and its byte offset.
struct Source {
  StatusReply reply;
  std::uint16_t offset;
};

// The builder functions below leave fields that an op does not use at none, 0 or false.
struct Row {
  std::uint16_t offset;  // byte offset in the status record
  Group group;
  Op op;
  Source source;
  Source second;
  std::uint32_t value;  // the constant of Op::constant
  bool has_fallback;    // written with `fallback` when the group's request failed
  std::uint32_t fallback;
};

// Fills the source slots an op does not read; only product, quotient, rate and timecode read
// second, and constant reads no source.
constexpr Source none{StatusReply::r21, 0};
constexpr Source R21(std::uint16_t offset) { return {StatusReply::r21, offset}; }
constexpr Source R26(std::uint16_t offset) { return {StatusReply::r26, offset}; }
constexpr Source R42(std::uint16_t offset) { return {StatusReply::r42, offset}; }
constexpr Source R17(std::uint16_t offset) { return {StatusReply::r17, offset}; }

constexpr Row konst(std::uint16_t offset, Group group, std::uint32_t value) {
  return {offset, group, Op::constant, none, none, value, false, 0};
}
// The row's group, not its source reply, decides whether the row is written: a G21 row may read
// R42, and the rows that read R17 sit in G42.
constexpr Row copy(std::uint16_t offset, Group group, Source source) {
  return {offset, group, Op::copy, source, none, 0, false, 0};
}
// When the group's request fails, this row writes the fallback instead of leaving the word
// unwritten.
constexpr Row copy_or(std::uint16_t offset, Group group, Source source, std::uint32_t fallback) {
  return {offset, group, Op::copy, source, none, 0, true, fallback};
}
constexpr Row calc(std::uint16_t offset, Group group, Op op, Source source, Source second = none) {
  return {offset, group, op, source, second, 0, false, 0};
}

constexpr Group H = Group::header;
constexpr Group G21 = Group::r21;
constexpr Group G26 = Group::r26;
constexpr Group G42 = Group::r42;
constexpr Group ALL = Group::always;

// One row per record word, in record order.
constexpr Row kRows[] = {
    konst(0, H, 256),
    konst(4, H, 0),
    copy(8, G21, R21(20)),
    {12, G42, Op::mode, R42(60), none, 0, true, 2},
    copy_or(16, G21, R21(44), 720),
    copy_or(20, G21, R21(48), 576),
    copy_or(24, G21, R21(24), 0),
    copy_or(28, G21, R42(80), 8),  // the choice follows R21
    copy(32, G26, R26(24)),
    copy(36, G26, R26(72)),
    copy(40, G26, R26(20)),
    copy(44, G26, R26(76)),
    copy(48, G26, R26(40)),
    copy(52, G26, R26(44)),
    copy(56, G26, R26(36)),
    copy(60, G26, R26(32)),
    copy(64, G26, R26(80)),
    copy(68, G26, R26(100)),
    copy(72, G26, R26(28)),
    calc(76, G26, Op::bit1, R26(16)),
    copy(80, G26, R26(48)),
    copy(84, G26, R26(52)),
    copy(88, G26, R26(56)),
    copy(92, G26, R26(96)),
    copy(96, G26, R26(92)),
    copy(100, G26, R21(72)),
    konst(104, G26, 0),
    copy(108, G26, R26(16)),
    copy(112, G26, R26(112)),
    copy(116, G26, R26(116)),
    copy(120, G26, R26(120)),
    copy(124, G26, R26(124)),
    calc(128, G42, Op::product, R42(52), R42(24)),
    calc(132, G42, Op::quotient, R42(56), R42(160)),
    copy(136, G42, R42(24)),
    konst(140, G42, 1),
    konst(144, G42, 0),
    calc(148, G42, Op::nonzero, R42(152)),
    copy(152, G42, R42(108)),
    calc(156, G42, Op::mode_in_set_a, R42(60)),
    calc(160, G42, Op::mode_in_set_b, R42(60)),
    copy(164, G42, R42(40)),
    konst(168, ALL, 1),
    konst(172, G42, 0),
    copy(176, G42, R17(80)),
    copy(180, G42, R42(44)),
    copy(184, G42, R42(48)),
    konst(188, G42, 0),
    copy(192, G42, R42(28)),
    copy(196, G42, R42(16)),
    copy(200, G42, R42(20)),
    copy(204, G42, R42(32)),
    copy(208, G42, R42(36)),
    konst(212, G42, 1),
    copy(216, G42, R17(76)),
    konst(220, G42, 0),
    copy_or(224, G21, R21(28), 0),
    copy(228, G21, R21(92)),
    konst(232, G42, 0),
    konst(236, G42, 0),
    konst(240, G42, 0),
    calc(244, G42, Op::rate, R21(72), R21(96)),
    calc(248, G42, Op::timecode, R42(28), R42(88)),
    konst(252, G42, 0),
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == kStatusRecordWords,
              "one row per status record word");

// Row i must sit at byte i * 4, so no word is skipped or written twice, and fill_status_record can
// index the record by offset / 4.
constexpr bool rows_in_record_order() {
  for (std::size_t i = 0; i < kStatusRecordWords; ++i) {
    if (kRows[i].offset != i * 4) return false;
  }
  return true;
}
static_assert(rows_in_record_order(), "rows follow the record's offsets");

// The order in which the groups are written.
constexpr Group kGroupOrder[] = {Group::header, Group::r21, Group::r26, Group::r42, Group::always};

// Header and always rows are written whatever the replies say. Request 17 has no group, so its
// failure reaches only the return value.
bool group_succeeded(Group group, const StatusReplies& replies) {
  switch (group) {
    case Group::r21:
      return replies[StatusReply::r21].result == KX_OK;
    case Group::r26:
      return replies[StatusReply::r26].result == KX_OK;
    case Group::r42:
      return replies[StatusReply::r42].result == KX_OK;
    case Group::header:
    case Group::always:
      return true;
  }
  // Reached only for a value outside the enum.
  return true;
}

// Driver mode values that set the record words at 156 and 160.
constexpr std::uint32_t kModeSetA[] = {1, 5, 7, 17, 19, 20};
constexpr std::uint32_t kModeSetB[] = {2, 8};

// Linear scan over the N members of the set.
template <std::size_t N>
bool is_one_of(std::uint32_t value, const std::uint32_t (&set)[N]) {
  for (std::uint32_t member : set) {
    if (member == value) return true;
  }
  return false;
}

// Computes one row from the replies; an offset past a reply's size reads as 0 through
// status_reply_word.
std::uint32_t evaluate(const Row& row, const StatusReplies& replies) {
  const auto word = [&](Source source) {
    return status_reply_word(replies[source.reply], source.offset);
  };
  switch (row.op) {
    case Op::constant:
      return row.value;
    case Op::copy:
      return word(row.source);
    case Op::bit1:
      return (word(row.source) >> 1) & 1u;
    case Op::nonzero:
      return word(row.source) != 0 ? 1u : 0u;
    case Op::mode:
      return status_mode_from_driver(word(row.source));
    case Op::mode_in_set_a:
      return is_one_of(word(row.source), kModeSetA) ? 1u : 0u;
    case Op::mode_in_set_b:
      return is_one_of(word(row.source), kModeSetB) ? 1u : 0u;
    case Op::product:
      return status_scaled_product(word(row.source), word(row.second));
    case Op::quotient:
      // The arguments swap here: second is passed as the high word and source as the low one, as
      // the Op comment describes.
      return status_mebi_quotient(word(row.second), word(row.source));
    case Op::rate:
      return status_rate_millis(word(row.source), word(row.second));
    case Op::timecode:
      // Both words are reinterpreted as signed before the conversion.
      return status_frames_to_timecode(static_cast<std::int32_t>(word(row.source)),
                                       static_cast<std::int32_t>(word(row.second)));
  }
  return 0;
}

}  // namespace

// Bytes 01 02 00 00 give 0x0201, that is 513. With a size of 24, offset 20 still reads, while
// offset 21 gives 0.
std::uint32_t status_reply_word(const StatusReplyView& reply, std::size_t offset) {
  if (reply.bytes == nullptr || offset + 4 > reply.size) return 0;
  const unsigned char* p = reply.bytes + offset;
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void fill_status_record(std::uint32_t* record, const StatusReplies& replies) {
  for (Group group : kGroupOrder) {
    // Each offset belongs to exactly one row, so the group order does not change the value any
    // word ends with.
    const bool succeeded = group_succeeded(group, replies);
    for (const Row& row : kRows) {
      if (row.group != group) continue;
      if (succeeded) {
        record[row.offset / 4] = evaluate(row, replies);
      } else if (row.has_fallback) {
        record[row.offset / 4] = row.fallback;
      }
    }
  }
}

// The first failing reply in the order r42, r26, r21, r17 decides the result; if both r26 and r21
// failed, the r26 code is returned.
int status_result(const StatusReplies& replies) {
  constexpr StatusReply kPriority[] = {StatusReply::r42, StatusReply::r26, StatusReply::r21,
                                       StatusReply::r17};
  for (StatusReply which : kPriority) {
    if (replies[which].result != KX_OK) return replies[which].result;
  }
  return KX_OK;
}

}  // namespace kx::commands
