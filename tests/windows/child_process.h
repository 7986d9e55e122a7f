// Child processes for the Windows tests: started with CreateProcess, their
// standard output and error read as they come, their input given at the
// start. Every wait has a time limit; a child still running when its object
// is destroyed is terminated.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wintest {

class Child {
 public:
  // Starts `program` with `args` (quoted as needed); `input` is written to
  // its standard input, which is then closed. `creation_flags` go to
  // CreateProcess (e.g. CREATE_NEW_PROCESS_GROUP). nullptr (with a gtest
  // failure) when the start fails.
  static std::unique_ptr<Child> start(const std::string& program,
                                      const std::vector<std::string>& args,
                                      const std::string& input = "", unsigned creation_flags = 0);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Waits up to `timeout_ms` until the standard output (or, with
  // `error_stream`, the standard error) holds `text`; true when it does.
  bool wait_for_output(const std::string& text, int timeout_ms, bool error_stream = false);
  // Waits up to `timeout_ms` for the end; true when it ended (exit_code() is
  // then valid, and every byte of output has been read).
  bool wait(int timeout_ms);
  // Ends the child at once (as a crash or a kill would).
  void kill();

  int exit_code() const { return exit_code_; }
  std::uint32_t pid() const;
  // What it wrote so far, line ends as written.
  std::string out() const;
  std::string err() const;

 private:
  struct State;
  explicit Child(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
  int exit_code_ = -1;
};

// The absolute Windows path of a program that CTest names in the environment
// variable `variable` (a Unix path under Wine is reached through drive Z:).
std::string program_path(const char* variable);

// A simulator namespace that no other test uses.
std::string unique_namespace();

// Text without the carriage returns of CRLF line ends.
std::string without_cr(const std::string& text);

}  // namespace wintest
