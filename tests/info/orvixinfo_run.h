// Running orvixinfo for the end-to-end tests, and reading its JSON back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/sim_process.h"

namespace orvixinfo_run {

using Json = nlohmann::json;
using kxtest::RunResult;

constexpr int kRunMs = 120000;

// The exit statuses of the command-line contract.
constexpr int kUpToDate = 0;
constexpr int kUpgradeNeeded = 1;
constexpr int kNoOrvixBoard = 2;
constexpr int kError = 3;

// ORVIXINFO_PATH (an installed orvixinfo) or the build's own.
inline std::string orvixinfo() {
  const char* installed = std::getenv("ORVIXINFO_PATH");
  return installed != nullptr && *installed != '\0' ? installed : ORVIXINFO_BUILD_PATH;
}

inline RunResult run(const std::vector<std::string>& args,
                     const std::vector<std::string>& env = {}) {
  std::vector<std::string> argv{orvixinfo()};
  argv.insert(argv.end(), args.begin(), args.end());
  // Answers wait on an input that never ends: orvixinfo must neither read
  // them nor wait for more.
  const std::string answers = "y\ny\n\n";
  RunResult result = kxtest::run_program(argv, answers, env, kRunMs, false, true);
  EXPECT_FALSE(result.timed_out) << "orvixinfo did not finish; output so far:\n" << result.out;
  EXPECT_EQ(result.input_left, answers) << "orvixinfo read its standard input";
  return result;
}

// orvixinfo --json with `args`; the document parsed (null when it is not JSON).
inline Json run_json(std::vector<std::string> args, int wanted_status,
                     const std::vector<std::string>& env = {}) {
  args.insert(args.begin(), "--json");
  const RunResult r = run(args, env);
  EXPECT_EQ(r.exit_code, wanted_status) << r.out << r.err;
  const Json document = Json::parse(r.out, nullptr, false);
  EXPECT_FALSE(document.is_discarded()) << "not JSON:\n" << r.out;
  if (document.is_discarded()) return Json();
  EXPECT_EQ(document["status"]["code"], wanted_status);
  return document;
}

inline Json version(const char* text, std::vector<int> numbers) {
  return Json{{"text", text}, {"numbers", numbers}};
}

}  // namespace orvixinfo_run
