// Starts a request record the way every call here does: all zero, then the
// record's size and the request-record mark in its header.
#pragma once

#include "protocol/driver_records.h"

namespace kx::commands {

template <typename Record>
Record zeroed_request() {
  Record record{};
  record.header.size = sizeof(Record);
  record.header.magic = wire::kRecordMagic;
  return record;
}

}  // namespace kx::commands
