// What orvixup prints, built from its texts, and the helpers that run it
// against orvixsim: shared by the end-to-end tests of the updater.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sim_process.h"
#include "updater/orvixup_texts.h"

namespace orvixup_log {

using kxtest::RunResult;
using kxtest::SimOptions;
using kxtest::SimProcess;

constexpr int kQuickRunMs = 120000;
constexpr int kUpgradeRunMs = 1500000;

inline std::string orvixup() { return kxtest::program_path("ORVIXUP_PATH"); }

inline RunResult run(const std::vector<std::string>& args, const std::string& input,
                     int timeout_ms = kQuickRunMs, const std::vector<std::string>& env = {}) {
  std::vector<std::string> argv{orvixup()};
  argv.insert(argv.end(), args.begin(), args.end());
  RunResult result = kxtest::run_program(argv, input, env, timeout_ms);
  EXPECT_FALSE(result.timed_out) << "orvixup did not finish; output so far:\n" << result.out;
  return result;
}

inline void expect_log(const RunResult& r, const std::string& wanted_out, int wanted_status,
                       const std::string& wanted_err = "") {
  EXPECT_EQ(mask_times(r.out), wanted_out);
  EXPECT_EQ(r.err, wanted_err);
  EXPECT_EQ(r.exit_code, wanted_status);
}

}  // namespace orvixup_log
