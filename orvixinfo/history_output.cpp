/*
 * Renders the upgrade history records as a text table or as a JSON document, and both filter by
 * board through selected. Records are loose JSON, so cell reads any key defensively, and outcome
 * condenses a record into the table's last column, which follows a line from where about the
 * history's place.
 */
#include "orvixinfo/history_output.h"

#include <cstdint>

#include "orvixinfo/program_version.h"
#include "orvixinfo/text_table.h"

namespace orvixinfo {
namespace {

using Json = nlohmann::ordered_json;

// A value of a record as a cell: texts as they are, numbers written out,
// nothing for null or a missing key.
std::string cell(const Json& record, const char* key) {
  // A record that is not an object, a missing key and a null all give an empty cell, so malformed
  // records still make a row.
  if (!record.is_object()) return "";
  const Json& value = record.value(key, Json());
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  // Any other value is written as JSON: the number 3 gives "3" and true gives "true".
  return value.dump();
}

// What became of the board in a few words: the regions that did not end
// "programmed", the refusal's check and reason, or the failed call.
std::string outcome(const Json& record) {
  const std::string answer = cell(record, "answer");
  // A refused record reads "<check>: <reason>". A failed record with an error object reads that
  // object's code, a space, and its text.
  if (answer == "refused") return cell(record, "check") + ": " + cell(record, "reason");
  if (answer == "failed" && record.value("error", Json()).is_object())
    return cell(record["error"], "code") + " " + cell(record["error"], "text");
  const Json& regions = record.value("regions", Json());
  // Any other answer, or an upgraded record without a regions array, gives an empty outcome.
  if (answer != "upgraded" || !regions.is_array()) return "";
  std::string failed;
  for (const Json& region : regions) {
    const std::string result = cell(region, "result");
    if (result == "programmed") continue;
    failed += (failed.empty() ? "" : ", ") + std::string("region ") + cell(region, "region") + " " +
              result;
  }
  // When every region was programmed, the count alone is shown: 4 regions give "4 regions
  // programmed".
  return failed.empty() ? std::to_string(regions.size()) + " regions programmed" : failed;
}

std::string where(const HistoryView& view) {
  if (view.location.off) return "The upgrade history is switched off (ORVIX_HISTORY=off).\n";
  if (view.location.path.empty())
    return "No place for the upgrade history: " + view.location.error + "\n";
  return "Upgrade history: " + view.location.path + "\n";
}

}  // namespace

bool selected(const Json& record, std::optional<int> board) {
  if (!board) return true;
  const Json& index = record.value("board", Json());
  // A record whose board is missing or not an integer matches only when no board is selected.
  return index.is_number_integer() && index.get<std::int64_t>() == *board;
}

std::string history_table(const HistoryView& view, std::optional<int> board) {
  std::string text = where(view);
  TextTable table;
  table.add_row({"Time", "Host", "Board", "Serial", "Driver", "Answer", "Exit", "Outcome"});
  int rows = 0;
  for (const Json& record : view.records) {
    if (!selected(record, board)) continue;
    const Json& program = record.value("program", Json());
    table.add_row({cell(record, "time"), cell(record, "host"), cell(record, "board"),
                   cell(record, "serial"), cell(record, "driver"), cell(record, "answer"),
                   program.is_object() ? cell(program, "exit_status") : "", outcome(record)});
    ++rows;
  }
  if (rows == 0) return text + "No upgrade recorded.\n";
  return text + "\n" + table.text();
}

std::string history_json(const HistoryView& view, std::optional<int> board) {
  Json records = Json::array();
  for (const Json& record : view.records)
    if (selected(record, board)) records.push_back(record);
  const Json document{{"schema", kHistorySchema},
                      {"program", {{"name", "orvixinfo"}, {"version", kProgramVersion}}},
                      {"history",
                       {{"path", view.location.path.empty() ? Json() : Json(view.location.path)},
                        {"off", view.location.off}}},
                      {"records", records},
                      {"notes", view.history.notes}};
  // Bytes in record texts that are not UTF-8 are replaced instead of making dump throw.
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace orvixinfo
