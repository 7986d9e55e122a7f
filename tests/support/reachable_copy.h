// A copy of a program, with the shared libraries it loads from outside the
// system's folders, in a private folder under /tmp that every user may enter
// and read: another user can run it even when the build tree lies in a
// folder closed to that user (a checkout under /root, or under a mode 0700
// folder). The folder goes away with the object.
#pragma once

#include <sys/types.h>

#include <string>

namespace kxtest {

class ReachableCopy {
 public:
  // Copies `program` and checks that `user` can run the copy (its --help).
  ReachableCopy(const std::string& program, uid_t user);
  ~ReachableCopy();
  ReachableCopy(const ReachableCopy&) = delete;
  ReachableCopy& operator=(const ReachableCopy&) = delete;

  // Empty when the user can run the copy, else why not.
  const std::string& problem() const { return problem_; }
  const std::string& program() const { return program_; }
  // Holds the copied libraries too: the LD_LIBRARY_PATH for the copy.
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::string program_;
  std::string problem_;
};

}  // namespace kxtest
