/*
 * Keeps one process-wide stop flag, which the platform's stop-request watcher sets and both fronts
 * read.
 */
#include "orvixsim/stop_signal.h"

#include "platform/stop_request.h"

namespace orvixsim {
namespace {

std::atomic<bool> g_stop{false};

}  // namespace

void watch_stop_signals() { platform::watch_stop_requests(&g_stop); }

const std::atomic<bool>& stop_requested() { return g_stop; }

}  // namespace orvixsim
