/*
 * Starts a Windows child process with one inheritable pipe per standard stream and gives the
 * parent's ends to three threads. Two threads copy output and error into strings under one mutex,
 * and the third writes the whole input, then closes the pipe so the child reaches end of file.
 * out() and err() return snapshots while the readers are still running. wait and wait_for_output
 * join the readers once the process has ended, so the text is complete. The destructor terminates
 * a child that is still running, then joins all three threads and closes the process handles.
 */
#include "tests/windows/child_process.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace wintest {

// The reader threads append to out and err under lock. The lock is mutable so that the const
// accessors can take it.
struct Child::State {
  PROCESS_INFORMATION process{};
  mutable std::mutex lock;
  std::string out;
  std::string err;
  std::thread out_reader;
  std::thread err_reader;
  std::thread input_writer;
};

namespace {

// Quotes one argument the way the C runtime splits a command line.
std::string quoted(const std::string& arg) {
  // An argument with no space, tab or quote passes as it is. An empty argument still gets quotes
  // so it is not dropped, and a"b becomes "a\"b".
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes right before a quote are doubled, and one more escapes the quote; backslashes
    // elsewhere stay single.
    if (c == '"')
      out.append(backslashes * 2 + 1, '\\');
    else
      out.append(backslashes, '\\');
    backslashes = 0;
    out.push_back(c);
  }
  // Trailing backslashes are doubled so that the closing quote is not escaped.
  out.append(backslashes * 2, '\\');
  out.push_back('"');
  return out;
}

void read_all(HANDLE pipe, std::mutex& lock, std::string& into) {
  char buffer[4096];
  DWORD got = 0;
  // Stops when ReadFile fails, which happens once every write end is closed, or when it reads zero
  // bytes. The reader owns the handle and closes it.
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    std::lock_guard<std::mutex> guard(lock);
    into.append(buffer, got);
  }
  CloseHandle(pipe);
}

bool make_pipe(HANDLE* read_end, HANDLE* write_end, bool child_reads) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(read_end, write_end, &inherit, 0)) return false;
  // Only the child's end is inherited.
  SetHandleInformation(child_reads ? *write_end : *read_end, HANDLE_FLAG_INHERIT, 0);
  return true;
}

}  // namespace

Child::Child(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<Child> Child::start(const std::string& program,
                                    const std::vector<std::string>& args, const std::string& input,
                                    unsigned creation_flags) {
  HANDLE in_read, in_write, out_read, out_write, err_read, err_write;
  if (!make_pipe(&in_read, &in_write, true) || !make_pipe(&out_read, &out_write, false) ||
      !make_pipe(&err_read, &err_write, false)) {
    ADD_FAILURE() << "CreatePipe failed: " << GetLastError();
    return nullptr;
  }
  std::string command = quoted(program);
  for (const std::string& arg : args) {
    command.push_back(' ');
    command.append(quoted(arg));
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  auto state = std::make_unique<State>();
  const BOOL started = CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                      creation_flags, nullptr, nullptr, &startup, &state->process);
  // The parent closes the child's ends on both paths; otherwise the read ends would never break
  // and the readers would never finish.
  CloseHandle(in_read);
  CloseHandle(out_write);
  CloseHandle(err_write);
  if (!started) {
    ADD_FAILURE() << "cannot start " << program << ": error " << GetLastError();
    CloseHandle(in_write);
    CloseHandle(out_read);
    CloseHandle(err_read);
    return nullptr;
  }
  // The raw pointer is safe to capture only because the destructor joins every thread before
  // state_ is freed.
  State* s = state.get();
  s->out_reader = std::thread([s, out_read] { read_all(out_read, s->lock, s->out); });
  s->err_reader = std::thread([s, err_read] { read_all(err_read, s->lock, s->err); });
  // input is captured by copy, since the caller's string may be gone before the thread runs. A
  // write can block until the child reads, which is why it runs on its own thread.
  s->input_writer = std::thread([in_write, input] {
    DWORD written = 0;
    if (!input.empty())
      WriteFile(in_write, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
    CloseHandle(in_write);
  });
  return std::unique_ptr<Child>(new Child(std::move(state)));
}

// Terminates only a child that is still running, then waits up to 10 s before joining all three
// threads, the input writer included.
Child::~Child() {
  if (WaitForSingleObject(state_->process.hProcess, 0) == WAIT_TIMEOUT) kill();
  WaitForSingleObject(state_->process.hProcess, 10000);
  for (std::thread* t : {&state_->out_reader, &state_->err_reader, &state_->input_writer}) {
    if (t->joinable()) t->join();
  }
  CloseHandle(state_->process.hThread);
  CloseHandle(state_->process.hProcess);
}

bool Child::wait_for_output(const std::string& text, int timeout_ms, bool error_stream) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  auto seen = [&] { return (error_stream ? err() : out()).find(text) != std::string::npos; };
  for (;;) {
    if (seen()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Polls in 20 ms steps. After the end it joins the readers so that output written last is
    // still searched.
    if (WaitForSingleObject(state_->process.hProcess, 20) == WAIT_OBJECT_0) {
      // Ended: whatever it wrote is in the pipes; let the readers finish.
      for (std::thread* t : {&state_->out_reader, &state_->err_reader}) {
        if (t->joinable()) t->join();
      }
      return seen();
    }
  }
}

bool Child::wait(int timeout_ms) {
  if (WaitForSingleObject(state_->process.hProcess, static_cast<DWORD>(timeout_ms)) !=
      WAIT_OBJECT_0)
    return false;
  DWORD code = 0;
  GetExitCodeProcess(state_->process.hProcess, &code);
  // Only the low 8 bits are kept: a kill() exit code of 9 reads as 9, and 256 would read as 0.
  exit_code_ = static_cast<int>(code & 0xff);
  for (std::thread* t : {&state_->out_reader, &state_->err_reader}) {
    if (t->joinable()) t->join();
  }
  return true;
}

void Child::kill() { TerminateProcess(state_->process.hProcess, 9); }

std::uint32_t Child::pid() const { return state_->process.dwProcessId; }

std::string Child::out() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->out;
}

std::string Child::err() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->err;
}

// An unset or empty variable gives a gtest failure and an empty string; /tmp/a/b becomes
// Z:\tmp\a\b.
std::string program_path(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0') {
    ADD_FAILURE() << variable << " is not set";
    return std::string();
  }
  std::string path = value;
  if (path[0] == '/') path.insert(0, "Z:");
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::string unique_namespace() {
  static std::atomic<int> counter{0};
  // The process id plus a counter, e.g. "wt1234n0_" and then "wt1234n1_", keeps names apart
  // between processes and between calls.
  return "wt" + std::to_string(GetCurrentProcessId()) + "n" + std::to_string(counter.fetch_add(1)) +
         "_";
}

// Removes every carriage return, not only those before a line feed.
std::string without_cr(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\r') out.push_back(c);
  }
  return out;
}

}  // namespace wintest
