// The history's reader: bytes in pieces of any size into lines and records,
// each record checked for its shape, then shown as orvixinfo shows them (a
// table and a JSON document), so that no record that passes the reader can
// make the output fail. The first byte chooses the size of the pieces.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "history/record_reader.h"
#include "orvixinfo/history_output.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  ++data;
  --size;
  orvixinfo::HistoryView view;
  view.location.path = "history.jsonl";
  history::RecordReader reader(
      [&](nlohmann::ordered_json&& record) { view.records.push_back(std::move(record)); },
      view.history.notes);
  for (std::size_t at = 0; at < size; at += piece) {
    const std::size_t count = size - at < piece ? size - at : piece;
    reader.feed(reinterpret_cast<const char*>(data + at), count);
  }
  reader.finish();
  orvixinfo::history_table(view, std::nullopt);
  orvixinfo::history_table(view, 1);
  orvixinfo::history_json(view, std::nullopt);
  return 0;
}
