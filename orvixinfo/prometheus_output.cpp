/*
 * Builds the Prometheus text exposition of an inventory. prometheus_document walks the boards once
 * for each metric family, in the order of kMetrics, and an Exposition collects the text. family()
 * writes the HELP and TYPE lines and remembers the name, so every sample() that follows belongs to
 * that family. Each board's samples start with its index and serial labels; state-like families
 * write one sample per possible value, 1 on the current one and 0 on the others. The history is
 * searched per board for its last record, which gives the upgrade time and result.
 */
#include "orvixinfo/prometheus_output.h"

#include <cstdio>
#include <optional>

#include "history/utc_time.h"
#include "orvixinfo/describe.h"
#include "platform/safe_files.h"

namespace orvixinfo {
namespace {

using Json = nlohmann::ordered_json;
using Labels = std::vector<std::pair<std::string, std::string>>;

// Every metric: its name, type and help text, in the order written.
struct Metric {
  const char* name;
  const char* type;
  const char* help;
};
// Each value is an index into kMetrics.
enum MetricId {
  kBoardInfo,
  kBoardState,
  kRegionInfo,
  kRegionContents,
  kLastUpgradeTime,
  kLastUpgradeResult,
  kSuccess,
  kDuration
};
// Indexed by MetricId, so the entries must stay in the enum's order: family(kSuccess) reads the
// seventh entry.
constexpr Metric kMetrics[] = {
    {"orvix_board_info", "gauge",
     "A board that the library opens: index, serial number, type, driver, board logic (CPLD) "
     "version and chip pair; always 1."},
    {"orvix_board_state", "gauge",
     "Whether an Orvix board is up to date, needs the upgrade, is refused by a check (label "
     "check), or its last upgrade failed or never finished or its flash reads back other than its "
     "image: 1 for its state, 0 for the others."},
    {"orvix_flash_region_info", "gauge",
     "A flash region of an Orvix board with its module version and label; always 1."},
    {"orvix_flash_region_contents", "gauge",
     "With --verify: what reading back a region that orvixup writes found, in its label state "
     "(matches, differs, not_compared, unread); always 1."},
    {"orvix_board_last_upgrade_timestamp_seconds", "gauge",
     "When orvixup last handed the board (by serial number) to the upgrade, from the upgrade "
     "history, in seconds since 1970."},
    {"orvix_board_last_upgrade_result", "gauge",
     "How the board's last upgrade ended, from the upgrade history: 1 for its result, 0 for the "
     "others."},
    {"orvix_inventory_success", "gauge",
     "1 when every board was read, 0 when a board stopped answering or could not be opened."},
    {"orvix_inventory_duration_seconds", "gauge", "How long reading the boards took."},
};

// The board states, and the verdict each one stands for.
struct StateName {
  orvixup::VerdictKind kind;
  const char* label;
};
// The label values of orvix_board_state; a verdict of any kind not listed here still gets four
// samples, all 0.
constexpr StateName kStates[] = {
    {orvixup::VerdictKind::up_to_date, "up_to_date"},
    {orvixup::VerdictKind::upgrade_available, "upgrade_available"},
    {orvixup::VerdictKind::refused, "refused"},
    {orvixup::VerdictKind::upgrade_failed, "upgrade_failed"},
};

// The results of a last upgrade: an answer of the history, or "upgraded"
// with a region that did not end "programmed" ("started": no end recorded).
constexpr const char* kResults[] = {"upgraded", "region_failed", "aborted",
                                    "refused",  "failed",        "started"};

// A region's read-back result as a label value.
std::string contents_state(RegionCheck check) {
  // Blanks become underscores, so a name with a blank, such as "not compared", yields
  // not_compared.
  std::string name = region_check_name(check);
  for (char& c : name)
    if (c == ' ') c = '_';
  return name;
}

// Escapes backslash, double quote and line feed, the characters the exposition format requires
// escaped in label values; a"b becomes a\"b.
std::string escaped(const std::string& value) {
  std::string text;
  for (char c : value) {
    if (c == '\\')
      text += "\\\\";
    else if (c == '"')
      text += "\\\"";
    else if (c == '\n')
      text += "\\n";
    else
      text += c;
  }
  return text;
}

// %.17g prints enough significant digits for a double to read back as the same value; 1 prints as
// 1 and 0.25 as 0.25.
std::string number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// family() must come before the samples of its family, since sample() prefixes the name that
// family() last set.
class Exposition {
 public:
  void family(MetricId id) {
    const Metric& metric = kMetrics[id];
    current_ = metric.name;
    text_ += std::string("# HELP ") + metric.name + " " + metric.help + "\n";
    text_ += std::string("# TYPE ") + metric.name + " " + metric.type + "\n";
  }
  // Writes name{label="value",...} value, or name value when there are no labels; labels {index 0,
  // serial ""} with value 1 give name{index="0",serial=""} 1.
  void sample(const Labels& labels, double value) {
    text_ += current_;
    if (!labels.empty()) {
      text_ += "{";
      // Appended piece by piece: no temporary string per label.
      for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i != 0) text_ += ',';
        text_ += labels[i].first;
        text_ += "=\"";
        text_ += escaped(labels[i].second);
        text_ += '"';
      }
      text_ += "}";
    }
    text_ += ' ';
    text_ += number(value);
    text_ += '\n';
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  // The name of the family being written, put in front of every sample.
  std::string current_;
};

// A board without a serial number gets serial="", so every series of a family keeps the same label
// names.
Labels board_labels(const BoardInfo& board) {
  return {{"index", std::to_string(board.index)},
          {"serial", board.serial ? std::to_string(*board.serial) : ""}};
}

// Takes the labels by value and returns that copy with one more pair, leaving the caller's list as
// it was.
Labels with(Labels labels, const std::string& name, const std::string& value) {
  labels.emplace_back(name, value);
  return labels;
}

// The last record of the board with this serial number.
const Json* last_record(const history::History& history, std::optional<int> serial) {
  // Without a serial number no record can match.
  if (!serial) return nullptr;
  const Json* last = nullptr;
  // Keeps overwriting `last`, so the result is the latest record in file order whose integer
  // serial equals it, or null when none does.
  for (const Json& record : history.records) {
    const Json& value = record.value("serial", Json());
    if (value.is_number_integer() && value.get<int>() == *serial) last = &record;
  }
  return last;
}

// Returns the answer string, empty when it is missing or not a string; an "upgraded" answer
// becomes "region_failed" when any region entry is not an object or its result is not
// "programmed". A missing or non-array regions list leaves "upgraded".
std::string result_of(const Json& record) {
  const Json& answer = record.value("answer", Json());
  const std::string text = answer.is_string() ? answer.get<std::string>() : "";
  if (text != "upgraded") return text;
  const Json& regions = record.value("regions", Json());
  if (regions.is_array())
    for (const Json& region : regions)
      if (!region.is_object() || region.value("result", Json()) != "programmed")
        return "region_failed";
  return text;
}

}  // namespace

std::string prometheus_document(const std::vector<BoardInfo>& boards,
                                const history::History& history, const InventoryRun& run) {
  Exposition out;
  out.family(kBoardInfo);
  for (const BoardInfo& board : boards) {
    // Only boards the library opened get an info sample.
    if (!board.opened) continue;
    const auto cpld = board.cpld_version();
    Labels labels = board_labels(board);
    labels.emplace_back("type", board.type_name);
    // The driver word as version text when the board's facts are known, otherwise an empty label.
    labels.emplace_back("driver", board.facts
                                      ? orvixup::from_driver_word(
                                            static_cast<std::uint32_t>(board.facts->driver_version))
                                            .text()
                                      : "");
    labels.emplace_back("cpld", cpld ? cpld->text() : "");
    labels.emplace_back("chip_pair", board.facts ? chip_pair_text(board.facts->chip_pair) : "");
    out.sample(labels, 1);
  }

  out.family(kBoardState);
  for (const BoardInfo& board : boards) {
    // A board without a verdict gets no state series; each board with one gets one series for
    // every entry of kStates.
    if (!board.verdict) continue;
    for (const StateName& state : kStates) {
      const bool is = board.verdict->kind == state.kind;
      // Every series of the family carries the same labels; the check is
      // named on the refused state only.
      Labels labels = with(board_labels(board), "state", state.label);
      // The check is named only on the series that is 1 and only when the verdict carries a
      // refusal.
      const bool names_check = is && board.verdict->refusal;
      labels.emplace_back("check",
                          names_check ? orvixup::check_name(board.verdict->refusal->check) : "");
      out.sample(labels, is ? 1 : 0);
    }
  }

  out.family(kRegionInfo);
  for (const BoardInfo& board : boards) {
    if (!board.contents) continue;
    for (const orvixup::FlashModule& module : board.contents->modules) {
      if (!module.is_flash_region()) continue;
      Labels labels = board_labels(board);
      // A negative region number is written as an empty label.
      labels.emplace_back("region", module.region() >= 0 ? std::to_string(module.region()) : "");
      labels.emplace_back("module", module.name);
      labels.emplace_back("version", module.version.text());
      labels.emplace_back("label", module.comment);
      out.sample(labels, 1);
    }
  }

  out.family(kRegionContents);
  for (const BoardInfo& board : boards) {
    // Only boards read back with --verify carry a verify result.
    if (!board.verify) continue;
    for (const RegionVerify& region : board.verify->regions) {
      Labels labels = board_labels(board);
      labels.emplace_back("region", std::to_string(region.region));
      labels.emplace_back("label", region.label.value_or(""));
      labels.emplace_back("state", contents_state(region.result));
      out.sample(labels, 1);
    }
  }

  out.family(kLastUpgradeTime);
  for (const BoardInfo& board : boards) {
    // Non-Orvix boards, boards without a matching record and a time that utc_seconds cannot turn
    // into seconds all leave the sample out.
    const Json* record = board.is_orvix() ? last_record(history, board.serial) : nullptr;
    const Json& time = record != nullptr ? record->value("time", Json()) : Json();
    const auto seconds =
        time.is_string() ? history::utc_seconds(time.get<std::string>()) : std::nullopt;
    if (seconds) out.sample(board_labels(board), static_cast<double>(*seconds));
  }
  out.family(kLastUpgradeResult);
  for (const BoardInfo& board : boards) {
    const Json* record = board.is_orvix() ? last_record(history, board.serial) : nullptr;
    // Boards without a record get no result series at all.
    if (record == nullptr) continue;
    const std::string result = result_of(*record);
    // One sample for each entry of kResults; a result not in the list, such as an empty answer,
    // makes all six samples 0.
    for (const char* name : kResults)
      out.sample(with(board_labels(board), "result", name), result == name ? 1 : 0);
  }

  out.family(kSuccess);
  // The two run-wide families carry no labels.
  out.sample({}, run.success ? 1 : 0);
  out.family(kDuration);
  out.sample({}, run.seconds);
  return out.text();
}

// The platform call does the whole replacement; this only forwards its result and reason.
bool replace_with(const std::string& path, const std::string& text, std::string& error) {
  return platform::replace_file_contents(path, text, error);
}

}  // namespace orvixinfo
