// SPDX-License-Identifier: MIT
#pragma once
// Replacing a host file whole, the one way both the DOS file services (the
// replacing create) and the host's own writers (platform/host/atomic_file.h)
// do it: the new bytes go to a temporary beside the file, which is synced,
// closed and renamed over it in one step only when complete, so the old file
// stays byte for byte until then.
//
// A temporary names its writer: "~NAME.PID.XXXXXX" in the target's
// directory, PID the writing process. Making one first removes the
// temporaries of NAME whose process is gone (killed with SIGKILL, a power
// cut), so they never pile up; those of a live process, this one included,
// are left alone. A temporary is opened close-on-exec, so no program
// started meanwhile inherits it.
//
// Paths are host paths; the callers decide what may be replaced and with
// which permission bits. Internal: not installed.

#include <sys/types.h>

#include <string>

namespace platform::dos {

// Creates a new, empty temporary beside target with the permission bits
// mode, after sweeping the stale ones of its name (see above): its
// descriptor, opened for reading and writing, and its path in temporary.
// -1 with errno when the host refuses it (temporary is empty then).
int create_temporary(const std::string& target, mode_t mode, std::string& temporary);

// The steps of putting a temporary in place.
enum class PutStep : unsigned char {
    kSync,    // its data synced to the disk and the descriptor closed
    kRename,  // renamed over the target
};
// Puts a complete temporary in place: its data synced to the disk, the
// descriptor closed and the temporary renamed over target. 0 when done;
// else the host's error number, the temporary removed, target left as it
// was and failed the step that failed.
int put_in_place(int fd, const std::string& temporary, const std::string& target, PutStep& failed);

// Renames a temporary whose descriptor is already closed over target; 0 or
// the host's error number, the temporary removed then.
int rename_over(const std::string& temporary, const std::string& target);

// Closes the descriptor (when not -1) and removes the temporary.
void remove_temporary(int fd, const std::string& temporary);

}  // namespace platform::dos
