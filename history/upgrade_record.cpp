/*
 * Turns an UpgradeRecord into one line of JSON text. Small tables give each enum value its fixed
 * name, and absent optional fields become null, so their keys still appear. Regions become an
 * array of objects. The ordered JSON type keeps keys in insertion order, so every line lists them
 * as record_line builds them.
 */
#include "history/upgrade_record.h"

#include <nlohmann/json.hpp>

namespace history {
namespace {

using Json = nlohmann::ordered_json;

struct AnswerName {
  Answer answer;
  const char* name;
};
// Lookup rows for answer_name; a value with no row falls through to "unknown" rather than failing.
constexpr AnswerName kAnswerNames[] = {
    {Answer::upgraded, "upgraded"}, {Answer::aborted, "aborted"}, {Answer::refused, "refused"},
    {Answer::failed, "failed"},     {Answer::started, "started"},
};

struct ResultName {
  RegionResult result;
  const char* name;
};
constexpr ResultName kResultNames[] = {
    {RegionResult::programmed, "programmed"},
    {RegionResult::verification_failed, "verification failed"},
    {RegionResult::programming_failed, "programming failed"},
};

struct ReachName {
  Reach reach;
  const char* name;
};
constexpr ReachName kReachNames[] = {
    {Reach::simulator, "simulator"},
    {Reach::driver, "driver"},
};

// An empty optional gives null, so the key is written with a null value instead of being left out.
template <typename T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// A region whose contents were not reported gets null, otherwise an object with its version and
// label.
Json contents_json(const std::optional<RegionContents>& contents) {
  if (!contents) return nullptr;
  return Json{{"version", contents->version}, {"label", contents->label}};
}

}  // namespace

const char* answer_name(Answer answer) {
  for (const AnswerName& row : kAnswerNames)
    if (row.answer == answer) return row.name;
  return "unknown";
}

const char* region_result_name(RegionResult result) {
  for (const ResultName& row : kResultNames)
    if (row.result == result) return row.name;
  return "unknown";
}

const char* reach_name(Reach reach) {
  for (const ReachName& row : kReachNames)
    if (row.reach == reach) return row.name;
  return "unknown";
}

std::string record_line(const UpgradeRecord& record) {
  // With no regions the key still holds an empty array, never null.
  Json regions = Json::array();
  for (const RegionRecord& r : record.regions)
    regions.push_back(Json{{"region", r.region},
                           {"before", contents_json(r.before)},
                           {"after", contents_json(r.after)},
                           {"result", region_result_name(r.result)},
                           {"code", r.code}});
  // Stays null unless the record carries a library error, then becomes an object with its code and
  // text.
  Json error = nullptr;
  if (record.error) error = Json{{"code", record.error->code}, {"text", record.error->text}};
  // The dump below uses indent -1, so no line breaks appear inside the object and the one appended
  // line feed ends the record; with ASCII escaping off, non-ASCII text is written as UTF-8 bytes.
  const Json line{{"schema", kRecordSchema},
                  {"time", record.time},
                  {"host", record.host},
                  {"board", record.board},
                  {"reached", record.reached ? Json(reach_name(*record.reached)) : Json(nullptr)},
                  {"serial", or_null(record.serial)},
                  {"driver", or_null(record.driver)},
                  {"image_set", record.image_set},
                  {"answer", answer_name(record.answer)},
                  {"check", or_null(record.check)},
                  {"reason", or_null(record.reason)},
                  {"error", error},
                  {"regions", regions},
                  {"program", Json{{"name", "orvixup"},
                                   {"version", record.program_version},
                                   {"exit_status", record.exit_status}}}};
  // Invalid UTF-8 (a label from the driver) is replaced, never thrown over.
  return line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace history
