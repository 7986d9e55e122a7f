#include "handle/slot_table.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "trace/trace.h"
#include "protocol/driver_records.h"

namespace kx::sys {
namespace {

using kx::wire::word_at;

// Where a rule's slot lives: a fixed member, or the FIFO / direct array
// indexed by the record's jack word.
enum class Place { fixed, fifo, direct };

// One row of the slot table. A row applies when the code matches and, if
// `condition_offset` is set, the payload word there is one of `values`.
struct SlotRule {
  std::uint32_t code;
  std::size_t condition_offset;  // 0: no condition
  std::uint32_t values[2];
  int value_count;
  bool locked;
  Place place;
  Slot Slots::*member;
};

constexpr std::size_t kWord16 = 16;
constexpr std::size_t kWord20 = 20;

// First matching row wins; anything else uses the `call` slot with its lock.
constexpr SlotRule kSlotRules[] = {
    {16, kWord20, {5, 0}, 1, false, Place::fixed, &Slots::pair3},
    {16, kWord20, {6, 0}, 1, false, Place::fixed, &Slots::pair1},
    {54, kWord20, {17, 0}, 1, true, Place::fixed, &Slots::call},
    {54, 0, {0, 0}, 0, true, Place::fifo, nullptr},
    {65, 0, {0, 0}, 0, true, Place::fixed, &Slots::single65},
    {89, kWord16, {1, 3}, 2, true, Place::fixed, &Slots::pair3},
    {89, 0, {0, 0}, 0, true, Place::fixed, &Slots::pair1},
    {95, 0, {0, 0}, 0, true, Place::fixed, &Slots::shared95},
    {146, 0, {0, 0}, 0, true, Place::fixed, &Slots::shared95},
    {150, 0, {0, 0}, 0, true, Place::direct, nullptr},
    {152, 0, {0, 0}, 0, false, Place::fixed, &Slots::nolock152},
};

constexpr SlotRule kDefaultRule = {0, 0, {0, 0}, 0, true, Place::fixed, &Slots::call};

// Where each request code's rows begin in kSlotRules (kNoRow: the code has
// none), so that a request looks only at its own code's rows: the table
// rows of one code stand together, and every code is below kIndexedCodes.
constexpr std::size_t kRuleCount = sizeof kSlotRules / sizeof kSlotRules[0];
constexpr std::uint32_t kIndexedCodes = 256;
constexpr std::uint8_t kNoRow = 0xFF;

struct FirstRows {
  std::uint8_t row[kIndexedCodes];
};

constexpr FirstRows first_rows() {
  FirstRows first{};
  for (std::uint8_t& row : first.row) row = kNoRow;
  for (std::size_t i = kRuleCount; i-- > 0;)
    first.row[kSlotRules[i].code] = static_cast<std::uint8_t>(i);
  return first;
}

constexpr bool rows_of_a_code_together() {
  for (std::size_t i = 0; i < kRuleCount; ++i) {
    if (kSlotRules[i].code >= kIndexedCodes) return false;
    for (std::size_t j = i + 2; j < kRuleCount; ++j) {
      if (kSlotRules[j].code == kSlotRules[i].code && kSlotRules[j - 1].code != kSlotRules[i].code)
        return false;
    }
  }
  return kRuleCount < kNoRow;
}
static_assert(rows_of_a_code_together());

constexpr FirstRows kFirstRows = first_rows();

// The index check of each slot array, as its assertion report shows it.
struct ArrayCheck {
  const char* condition;
  int line;
  int closed_error;
};
constexpr ArrayCheck kFifoCheck = {
    "((morvantex_fifo *) pointer)->jack < arraysize(kx->locked.fifo)", 503, KX_ERROR_FIFOCLOSED};
constexpr ArrayCheck kDirectCheck = {
    "((morvantex_direct *) pointer)->jack < arraysize(kx->locked.direct)", 513,
    KX_ERROR_DIRECT_CLOSED};

constexpr const char* kSourceName = "dedoda/kx_sys";

bool applies(const SlotRule& rule, std::uint32_t code, const void* record) {
  if (rule.code != code) return false;
  if (rule.condition_offset == 0) return true;
  std::uint32_t word = word_at(record, rule.condition_offset);
  for (int i = 0; i < rule.value_count; ++i) {
    if (rule.values[i] == word) return true;
  }
  return false;
}

SlotChoice choose_indexed(Slot* array, int count, const ArrayCheck& check, bool locked,
                          const void* record) {
  std::uint32_t jack = word_at(record, kx::wire::kPairSelectorOffset);
  if (jack >= static_cast<std::uint32_t>(count)) {
    kx::trace::report_assert(check.condition, kSourceName, check.line);
    return {nullptr, false, check.closed_error};
  }
  Slot& slot = array[jack];
  if (slot.ready == 0) return {nullptr, false, check.closed_error};
  return {&slot, locked, KX_OK};
}

}  // namespace

SlotChoice choose_slot(Slots& slots, std::uint32_t code, const void* record) {
  const SlotRule* rule = &kDefaultRule;
  const std::size_t first = code < kIndexedCodes ? kFirstRows.row[code] : kNoRow;
  for (std::size_t i = first; i < kRuleCount && kSlotRules[i].code == code; ++i) {
    if (applies(kSlotRules[i], code, record)) {
      rule = &kSlotRules[i];
      break;
    }
  }
  switch (rule->place) {
    case Place::fifo:
      return choose_indexed(slots.fifo, kFifoSlots, kFifoCheck, rule->locked, record);
    case Place::direct:
      return choose_indexed(slots.direct, kDirectSlots, kDirectCheck, rule->locked, record);
    case Place::fixed:
      break;
  }
  return {&(slots.*(rule->member)), rule->locked, KX_OK};
}

}  // namespace kx::sys
