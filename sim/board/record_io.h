// Copies a wire record between the raw bytes of a request and its struct, so
// that the board never reads a record through a pointer of another type.
#pragma once

#include <cstring>

namespace board {

template <class Record>
Record load_record(const unsigned char* bytes) {
  Record record;
  std::memcpy(&record, bytes, sizeof record);
  return record;
}

template <class Record>
void store_record(unsigned char* bytes, const Record& record) {
  std::memcpy(bytes, &record, sizeof record);
}

}  // namespace board
