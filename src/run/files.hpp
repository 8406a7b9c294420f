// Opening the deck and the report in the current directory, and a deck
// that is only read.
#pragma once

namespace orbset {

struct opened {
  int fd;
  bool can_read;
  bool can_write;
};

// Read and write, creating the file owner-only; failing that for want of
// access (or on a read-only file system) read only; failing that for want of
// access or of the file, write only with creation. The last attempt's error
// becomes a run_failure. The file is left at its start, its content intact.
opened open_rule(const char* name, const char* role);

// Read only, never creating the file: the open of a deck that is only read
// (the library's deck reader). Fails as open_rule does, with its texts; a
// directory fails as open_rule fails on one.
int open_to_read(const char* name, const char* role);

// The deck, then the report, each by open_rule, the report then locked by
// lock_report(). A failure to open either is a run_failure, with nothing
// left open.
struct run_files {
  opened deck;
  opened report;
};
run_files open_run_files(const char* deck_path, const char* report_path);

// One run at a time writes a report: an exclusive advisory lock on fd,
// waited for, and held until fd is closed. Where the file system has no
// locks the run goes on without one.
void lock_report(int fd);

}  // namespace orbset
