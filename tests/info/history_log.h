// Reading orvixup's log back per card (the flash reports before and after,
// the regions programmed and how each ended, an abort) and holding the
// history records that orvixup wrote against it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace history_log {

using Json = nlohmann::ordered_json;

struct Module {
  std::string version;
  std::string label;
  friend bool operator==(const Module&, const Module&) = default;
};

struct CardLog {
  int card = -1;
  int serial = 0;
  std::string text;                     // the card's part of the log
  std::map<int, Module> before, after;  // flash reports, by region
  std::vector<int> programmed;          // "Programming 10 <region> ..." lines, in order
  std::set<int> verify_failed;          // "FAIL> map:<region>" or a failed read-back
  std::set<int> failed;                 // "program: res=" after the region's programming line
  bool aborted = false;
};

inline std::vector<CardLog> cards_of(const std::string& log) {
  std::vector<CardLog> cards;
  const std::regex card_line(R"(^Card (\d+) is of type .* \(s/n (-?\d+)\)$)");
  const std::regex flash_line(
      R"(^pciflash(\d+)\s*: +(\S+) (?:beta \(\d+\) )?(?:\d{4}/\d\d/\d\d \d\d:\d\d )?(.*)$)");
  const std::regex programming_line(R"(^Programming 10 (\d+) )");
  std::istringstream in(log);
  std::string line;
  bool after = false;
  while (std::getline(in, line)) {
    std::smatch m;
    if (std::regex_match(line, m, card_line)) {
      cards.push_back({});
      cards.back().card = std::stoi(m[1]);
      cards.back().serial = std::stoi(m[2]);
      after = false;
    }
    if (cards.empty()) continue;
    CardLog& card = cards.back();
    card.text += line + "\n";
    if (line.find("Checking versions after upgrade") != std::string::npos) after = true;
    if (std::regex_search(line, m, flash_line))
      (after ? card.after : card.before)[std::stoi(m[1])] = {m[2], m[3]};
    if (std::regex_search(line, m, programming_line)) card.programmed.push_back(std::stoi(m[1]));
    if (line.rfind("FAIL> map:", 0) == 0 || line.rfind("MVX_DEBUG_R_FLASH failed", 0) == 0)
      card.verify_failed.insert(card.programmed.back());
    if (line.rfind("program: res=", 0) == 0) card.failed.insert(card.programmed.back());
    if (line == "Update aborted") card.aborted = true;
  }
  return cards;
}

// The records of the file that tell how each board's upgrade ended; with
// `with_starts`, also the records written as its first region was about to
// be written (answer "started").
inline std::vector<Json> records_of(const std::string& path, bool with_starts = false) {
  std::vector<Json> records;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    Json record = Json::parse(line, nullptr, false);
    EXPECT_FALSE(record.is_discarded()) << "not a whole record: " << line;
    if (with_starts || record.value("answer", Json()) != "started") records.push_back(record);
  }
  return records;
}

inline Json module_json(const std::map<int, Module>& report, int region) {
  const auto found = report.find(region);
  if (found == report.end()) return nullptr;
  return Json{{"version", found->second.version}, {"label", found->second.label}};
}

// The record tells what the card's log shows; `check` is the refusal's
// check when the card was refused.
inline void expect_record_matches(const Json& record, const CardLog& card,
                                  const char* check = nullptr) {
  SCOPED_TRACE("card " + std::to_string(card.card) + ":\n" + card.text +
               "record: " + record.dump());
  EXPECT_EQ(record["board"], card.card);
  EXPECT_EQ(record["serial"], card.serial);
  EXPECT_EQ(record["program"]["name"], "orvixup");
  EXPECT_EQ(record["image_set"], "20140825 1.0.32.29-4.5.0-4.11.0-1.16.1");
  EXPECT_TRUE(std::regex_match(record["time"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
  if (check != nullptr) {
    EXPECT_EQ(record["answer"], "refused");
    EXPECT_EQ(record["check"], check);
    // Every part of the reason is a line of the log.
    std::string reason = record["reason"];
    std::size_t start = 0;
    while (start <= reason.size()) {
      std::size_t end = reason.find("; ", start);
      if (end == std::string::npos) end = reason.size();
      EXPECT_NE(card.text.find(reason.substr(start, end - start)), std::string::npos) << reason;
      start = end + 2;
    }
    EXPECT_EQ(record["regions"], Json::array());
    return;
  }
  if (card.aborted) {
    EXPECT_EQ(record["answer"], "aborted");
    EXPECT_EQ(record["regions"], Json::array());
    return;
  }
  EXPECT_EQ(record["answer"], "upgraded");
  const Json& regions = record["regions"];
  ASSERT_EQ(regions.size(), card.programmed.size());
  for (std::size_t i = 0; i < regions.size(); ++i) {
    const int region = card.programmed[i];
    SCOPED_TRACE("region " + std::to_string(region));
    EXPECT_EQ(regions[i]["region"], region);
    EXPECT_EQ(regions[i]["before"], module_json(card.before, region));
    EXPECT_EQ(regions[i]["after"], module_json(card.after, region));
    const char* result = card.verify_failed.count(region) != 0 ? "verification failed"
                         : card.failed.count(region) != 0      ? "programming failed"
                                                               : "programmed";
    EXPECT_EQ(regions[i]["result"], result);
    EXPECT_EQ(regions[i]["code"] == 0, std::string(result) == "programmed");
  }
}

}  // namespace history_log
