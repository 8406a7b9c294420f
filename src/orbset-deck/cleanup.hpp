// Temporary files that no end of the run may leave behind: removed when a
// signal ends the process (interrupt, termination, hang-up, broken pipe, a
// crash) or when an exception escapes, before the process ends as it would
// have. Only a kill that cannot be caught (SIGKILL) leaves them.
#pragma once

#include <string>

namespace orbset::deck {

// Installs the handlers; call once, before any thread starts.
void remove_temporaries_at_exit();

// Adds a file to remove (at most a few); call before any thread starts.
void remove_at_exit(const std::string& path);

// Forgets the files again, once they have been renamed into place.
void keep_at_exit();

}  // namespace orbset::deck
