// One line of the upgrade history: what one orvixup run did to one board.
// Records are JSON objects, one a line (JSON Lines); keys are only ever
// added, never renamed or removed, while "schema" is 1.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace history {

inline constexpr int kRecordSchema = 1;

// How the board's upgrade ended.
enum class Answer {
  upgraded,  // the operator said yes and every planned region was handed to the driver
  aborted,   // the operator did not say yes; the flash was not touched
  refused,   // a check refused the board (check names which)
  failed,    // a library call failed before the question (error names it)
  started,   // the operator said yes and the first region is about to be written; the
             // board's record with one of the answers above follows when the run ends
};

// What became of one flash region.
enum class RegionResult {
  programmed,           // written and read back equal (or written, without read-back)
  verification_failed,  // written, but the read-back differed or could not be done
  programming_failed,   // the driver did not take the image
};

// What answered for the board: a simulator (the shared-memory simulator, or
// the device endpoints that orvixsim serves in the driver's place), or the
// board's driver.
enum class Reach {
  simulator,
  driver,
};

const char* answer_name(Answer answer);  // "upgraded", "aborted", "refused", "failed", "started"
const char* region_result_name(
    RegionResult result);             // "programmed", "verification failed", "programming failed"
const char* reach_name(Reach reach);  // "simulator", "driver"

// A flash region's module as the driver reports it.
struct RegionContents {
  std::string version;  // "1.0.32.29"
  std::string label;    // "fx 20110408 32.29"
};

struct RegionRecord {
  int region = 0;
  std::optional<RegionContents> before;  // nothing when the driver did not report it
  std::optional<RegionContents> after;
  RegionResult result = RegionResult::programmed;
  int code = 0;  // the library's code for the region (0 when programmed)
};

struct LibraryError {
  int code = 0;
  std::string text;
};

struct UpgradeRecord {
  std::string time;  // UTC, ISO 8601 to the second: "2026-12-13T09:41:07Z"
  std::string host;
  int board = 0;                 // board index
  std::optional<Reach> reached;  // key "reached"; null when not known
  std::optional<int> serial;
  std::optional<std::string> driver;  // "2.9.1.0", once read
  std::string image_set;              // the image set that the run carries
  Answer answer = Answer::failed;
  std::optional<std::string> check;   // refused: "driver", "variant", ...
  std::optional<std::string> reason;  // refused: the message on one line
  std::optional<LibraryError> error;  // failed: the call's code and text
  std::vector<RegionRecord> regions;  // upgraded: every planned region, in programming order
  std::string program_version;        // orvixup's version
  int exit_status = 0;                // the run's exit status as it stands after this board
};

// The record as one JSON object on one line, ending in a line feed.
std::string record_line(const UpgradeRecord& record);

}  // namespace history
