// Helpers of the fault, load and access tests: orvixup running in the
// background while the test harms the simulator, the board log to see how
// far an upgrade got, and the flash as the upgrade should leave it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dedoda.h"
#include "support/sim_process.h"

namespace platform {
class NamedEvent;
class NamedMutex;
class SharedSection;
}  // namespace platform

namespace kxtest {

// Board keys of a board that keeps its flash in `flash` and its log in `log`.
std::string persistent_board(const std::string& flash, const std::string& log,
                             const std::string& more = "");

// Name of a front in messages.
inline const char* front_name(bool device_front) {
  return device_front ? "device front" : "simulator";
}

// orvixup on one board, running on a thread of its own with `input` on
// standard input; join() waits for it (it has its own time limit).
class BackgroundUpdater {
 public:
  BackgroundUpdater(const std::string& input, int timeout_ms);
  ~BackgroundUpdater();
  BackgroundUpdater(const BackgroundUpdater&) = delete;
  BackgroundUpdater& operator=(const BackgroundUpdater&) = delete;

  // Waits for orvixup to end; answers what it printed and its status.
  const RunResult& join();
  // Seconds from construction to the end of the run (after join()).
  double seconds() const { return seconds_; }

 private:
  std::thread thread_;
  RunResult result_;
  double seconds_ = 0;
  bool joined_ = false;
};

// Waits until the file at `path` contains `text` (true) or `timeout_ms` ran out.
bool wait_for_text(const std::string& path, const std::string& text, int timeout_ms);

// Waits until a client of the device endpoint file `endpoint` (orvixsim
// --device-dir) sends a flash word read (debug request, sub-command 61) at
// `address` or beyond: every read before it has been answered. False when
// the endpoint cannot be mapped or `timeout_ms` ran out.
bool wait_for_device_flash_read(const std::string& endpoint, std::uint32_t address, int timeout_ms);

// The whole file, or "" when it cannot be read.
std::string read_file(const std::string& path);

// The contents that the upgrade writes into flash region `region` (1, 2, 3,
// 4 or 6): the image, then zeros, over the verified part of the region.
std::vector<unsigned char> expected_region(int region);

// Flash regions the upgrade writes.
inline constexpr int kUpgradedRegions[] = {1, 2, 3, 4, 6};

// Reads one flash word through the library (debug request, sub-command 61);
// answers the request's result code.
int read_flash_word(kx_handle* kx, std::uint32_t address, std::uint32_t* word);

// Words of region `region` in [0, verified length) that differ from
// `wanted`, counted over the addresses `step` bytes apart (a multiple of 4);
// -1 when a read failed.
long count_mismatches(kx_handle* kx, int region, const std::vector<unsigned char>& wanted,
                      std::uint32_t step);

// A process that sleeps until it is killed, for tests that need a live
// process id that is not a client. Killed and reaped on destruction.
class IdleChild {
 public:
  IdleChild();
  ~IdleChild();
  IdleChild(const IdleChild&) = delete;
  IdleChild& operator=(const IdleChild&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// Removes the named objects that a simulator of namespace `sim_namespace`
// could not remove itself (it was killed).
void remove_leftover_objects(const std::string& sim_namespace);

// A client that speaks the shared-memory simulator's message protocol
// itself, to send what the library never would.
class RawSimulatorClient {
 public:
  RawSimulatorClient();
  ~RawSimulatorClient();
  RawSimulatorClient(const RawSimulatorClient&) = delete;
  RawSimulatorClient& operator=(const RawSimulatorClient&) = delete;

  // Opens the simulator's objects and a connection ('O'); false on failure.
  bool open();
  // Ends the connection ('C').
  void close();

  // Sends one message as this process with this connection's ticket; `fill`
  // may change any word afterwards. False when it was not answered.
  bool send(std::uint32_t command, const std::function<void(unsigned char*)>& fill);
  // Takes the mutex, writes the message and sets the trigger, then returns
  // without waiting for the answer and without giving the mutex back (the
  // calling thread then ends holding it, as a client that dies there).
  bool trigger_and_leave(std::uint32_t command, const std::function<void(unsigned char*)>& fill);
  // Takes the mutex and resets the ready event, then returns without setting
  // the trigger and without giving the mutex back (a client that dies
  // between the two).
  bool reset_ready_and_leave();

  std::uint32_t word(std::size_t offset) const;
  std::int32_t result() const;
  std::int32_t record_status() const;
  std::uint32_t ticket() const { return ticket_; }

 private:
  bool write_and_trigger(std::uint32_t command, const std::function<void(unsigned char*)>& fill);
  std::unique_ptr<platform::SharedSection> map_;
  std::unique_ptr<platform::NamedEvent> trigger_;
  std::unique_ptr<platform::NamedEvent> ready_;
  std::unique_ptr<platform::NamedMutex> mutex_;
  unsigned char* area_ = nullptr;
  std::uint32_t ticket_ = 0;
};

// Milliseconds since `start`.
inline double elapsed_ms(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace kxtest
