/*
 * Derives the paths of the per-user named objects and device endpoints from the environment. Named
 * objects live in XDG_RUNTIME_DIR when it is absolute and the user's own. Otherwise they go in
 * kx-<euid> under /dev/shm or the temporary folder, which prepare_shared_object_dir creates with
 * mode 0700 and then checks. Leaf names combine the euid, the kind and the name, with
 * KX_SIM_NAMESPACE put in front of the name.
 */
#include "platform/object_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/safe_files.h"

namespace platform {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The shared folder that holds the per-user folders when XDG_RUNTIME_DIR
// does not serve.
std::string common_shm_dir() {
  struct stat info {};
  // /dev/shm is used only when it exists as a folder; otherwise TMPDIR, or /tmp when that is unset
  // or empty.
  if (::stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode)) return "/dev/shm";
  std::string tmp = environment("TMPDIR");
  return tmp.empty() ? "/tmp" : tmp;
}

// XDG_RUNTIME_DIR serves only when it is absolute and the user's own (a
// variable kept across a change of user names someone else's folder).
bool runtime_dir_serves(const std::string& runtime) {
  std::string ignored;
  return !runtime.empty() && runtime[0] == '/' && folder_is_ours(runtime, ignored);
}

}  // namespace

std::string shared_object_dir() {
  const std::string runtime = environment("XDG_RUNTIME_DIR");
  if (runtime_dir_serves(runtime)) return runtime;
  return common_shm_dir() + "/kx-" + std::to_string(::geteuid());
}

bool prepare_shared_object_dir(std::string& error) {
  const std::string dir = shared_object_dir();
  // EEXIST is accepted because the folder may already exist, but folder_is_ours must still confirm
  // its owner and mode.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    error = dir + ": " + std::strerror(errno);
    return false;
  }
  if (folder_is_ours(dir, error)) return true;
  error = "the folder of this user's simulator names is taken: " + error;
  return false;
}

std::string namespaced(std::string_view base) {
  std::string name = environment("KX_SIM_NAMESPACE");
  name.append(base);
  return name;
}

std::string device_dir() {
  std::string dir = environment("KX_DEVICE_DIR");
  if (!dir.empty()) return dir;
  const std::string runtime = environment("XDG_RUNTIME_DIR");
  if (!runtime.empty()) return runtime + "/orvix-devices";
  return "/tmp/orvix-devices-" + std::to_string(::geteuid());
}

std::string device_endpoint_path(std::string_view device_path) {
  const std::size_t cut = device_path.find_last_of("\\/");
  const std::string_view leaf =
      cut == std::string_view::npos ? device_path : device_path.substr(cut + 1);
  // Only the part after the last slash or backslash is kept; an empty leaf, '.' or '..' yields an
  // empty path. Example: 'a\b/dev1' becomes <device_dir>/dev1.
  if (leaf.empty() || leaf == "." || leaf == "..") return std::string();
  std::string path = device_dir();
  path.push_back('/');
  path.append(leaf);
  return path;
}

std::string shared_object_path(std::string_view kind, std::string_view name) {
  std::string leaf = "kx-" + std::to_string(::geteuid()) + "-";
  leaf.append(kind);
  leaf.push_back('-');
  leaf += namespaced(name);
  // Slashes, including any in the namespace, become underscores, so the leaf stays a single
  // component inside the folder.
  for (char& c : leaf) {
    if (c == '/') c = '_';
  }
  return shared_object_dir() + "/" + leaf;
}

}  // namespace platform
