// Where the Orvix tools keep what outlives a run (the upgrade history), and
// the machine's name for the records kept there.
#pragma once

#include <string>

namespace platform {

// The system's folder for the tools' state, without a trailing separator:
// Linux: /var/lib/orvix for root, else $XDG_STATE_HOME/orvix, or
// $HOME/.local/state/orvix when XDG_STATE_HOME is unset or not absolute.
// Windows: %ProgramData%\Orvix. `per_user` tells whether the folder is the
// current user's own (then it is created for that user alone). Empty with a
// reason in `error` when the environment names no such place. Never blocks;
// creates nothing.
std::string state_folder(std::string& error, bool& per_user);

// The separator between the folders of a path on this system.
char path_separator();

// Creates `folder` and every missing folder above it (the last one for the
// current user alone when `private_folder` is set; on Windows the last one
// with its own access list: administrators and SYSTEM write, users read).
// True when it exists afterwards; false with the reason in `error`. Whether
// an existing folder may be trusted is folder_is_ours (safe_files.h).
bool make_folders(const std::string& folder, bool private_folder, std::string& error);

// This machine's host name; "unknown" when the system does not tell.
std::string host_name();

}  // namespace platform
