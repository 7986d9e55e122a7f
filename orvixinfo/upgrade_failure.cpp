/*
 * Finds signs that a board's last upgrade went wrong and turns its verdict into upgrade_failed.
 * judge_upgrades asks two sources for each board whose verdict is not refused: the upgrade
 * history, searched by serial number, and the --verify read-back. Each source yields an
 * UpgradeFailure with a reason and its regions; the regions of all findings are merged, sorted and
 * without duplicates, into the verdict, and the reasons are joined with "; ".
 */
#include "orvixinfo/upgrade_failure.h"

#include <algorithm>
#include <cstdio>

namespace orvixinfo {
namespace {

using Json = nlohmann::ordered_json;

// Empty for a missing or non-string value, so callers can compare against strings without checking
// the type.
std::string text_of(const Json& record, const char* key) {
  const Json& value = record.value(key, Json());
  return value.is_string() ? value.get<std::string>() : std::string();
}

bool has_serial(const Json& record, int serial) {
  const Json& value = record.value("serial", Json());
  return value.is_number_integer() && value.get<int>() == serial;
}

// The regions of an "upgraded" record that did not end "programmed", as
// "region 1 verification failed"; fills `regions`.
std::string failed_regions(const Json& record, std::vector<int>& regions) {
  std::string text;
  const Json& list = record.value("regions", Json());
  if (!list.is_array()) return text;
  for (const Json& region : list) {
    if (!region.is_object()) continue;
    const std::string result = text_of(region, "result");
    if (result == "programmed") continue;
    const Json& number = region.value("region", Json());
    // A region without an integer number is named "?" in the text but not added to `regions`.
    const std::string name = number.is_number_integer() ? std::to_string(number.get<int>()) : "?";
    if (number.is_number_integer()) regions.push_back(number.get<int>());
    text += (text.empty() ? "" : ", ") + std::string("region ") + name + " " + result;
  }
  return text;
}

// {1, 3} merged with {3, 2} gives {1, 2, 3}.
void merge_regions(std::vector<int>& into, const std::vector<int>& more) {
  into.insert(into.end(), more.begin(), more.end());
  std::sort(into.begin(), into.end());
  into.erase(std::unique(into.begin(), into.end()), into.end());
}

}  // namespace

std::optional<UpgradeFailure> failure_in_history(const history::History& history, int serial) {
  // The board's records in file order: a start opens an upgrade, the end
  // record ("upgraded") closes it; other answers wrote nothing.
  const Json* open_start = nullptr;
  const Json* last_end = nullptr;
  for (const Json& record : history.records) {
    if (!has_serial(record, serial)) continue;
    const std::string answer = text_of(record, "answer");
    if (answer == "started") {
      open_start = &record;
    } else if (answer == "upgraded") {
      open_start = nullptr;
      last_end = &record;
    }
  }
  // A start not closed by a later "upgraded" record outranks any earlier end; such a failure names
  // no regions.
  if (open_start != nullptr)
    return UpgradeFailure{{},
                          "the upgrade started " + text_of(*open_start, "time") +
                              " never finished (upgrade history)"};
  if (last_end == nullptr) return std::nullopt;
  UpgradeFailure failure;
  const std::string failed = failed_regions(*last_end, failure.regions);
  // An end record whose regions were all programmed is no failure.
  if (failed.empty()) return std::nullopt;
  failure.reason =
      failed + " in the upgrade of " + text_of(*last_end, "time") + " (upgrade history)";
  std::sort(failure.regions.begin(), failure.regions.end());
  return failure;
}

// Only regions that differ count; regions left unread or not compared do not.
std::optional<UpgradeFailure> failure_in_read_back(const BoardVerify& verify) {
  UpgradeFailure failure;
  for (const RegionVerify& region : verify.regions) {
    if (region.result != RegionCheck::differs) continue;
    char text[160];
    std::snprintf(text, sizeof text,
                  "region %d differs from its image in %u word%s, the first at offset 0x%08x",
                  region.region, region.differing_words, region.differing_words == 1 ? "" : "s",
                  region.first_offset.value_or(0));
    failure.reason += (failure.reason.empty() ? "" : ", ") + std::string(text);
    failure.regions.push_back(region.region);
  }
  if (failure.regions.empty()) return std::nullopt;
  failure.reason += " (read-back)";
  return failure;
}

void judge_upgrades(std::vector<BoardInfo>& boards, const history::History* history) {
  for (BoardInfo& board : boards) {
    // Boards with no verdict and refused verdicts are left as they are.
    if (!board.verdict || board.verdict->kind == orvixup::VerdictKind::refused) continue;
    std::vector<UpgradeFailure> found;
    if (history != nullptr && board.serial)
      if (auto failure = failure_in_history(*history, *board.serial))
        found.push_back(std::move(*failure));
    if (board.verify)
      if (auto failure = failure_in_read_back(*board.verify)) found.push_back(std::move(*failure));
    if (found.empty()) continue;
    orvixup::Verdict& verdict = *board.verdict;
    // Either source alone is enough to mark the upgrade failed.
    verdict.kind = orvixup::VerdictKind::upgrade_failed;
    for (const UpgradeFailure& failure : found) {
      merge_regions(verdict.regions, failure.regions);
      verdict.finding += (verdict.finding.empty() ? "" : "; ") + failure.reason;
    }
  }
}

}  // namespace orvixinfo
