// Opening the deck and the report in the current directory, and a deck
// that is only read.
#pragma once

namespace orbset {

struct opened {
  int fd;
  bool can_read;
  bool can_write;
};

// The deck, then the report, each by the open rule: read and write,
// creating the file owner-only; failing that for want of access (or on a
// read-only file system) read only; failing that for want of access or of
// the file, write only with creation. The last attempt's error becomes a
// run_failure, with nothing left open. Each file is left at its start, its
// content intact. The report is then locked, so that one run at a time
// writes it: an exclusive advisory lock, waited for, and held until the
// report is closed; where the file system has no locks the run goes on
// without one. A FIFO is opened one way only: the deck for reading, waiting
// for its writer and read until the writer closes it; the report for
// writing, where a FIFO without a reader stops the run with EPIPE's reason,
// as does a reader that goes away during the run.
struct run_files {
  opened deck;
  opened report;
};
run_files open_run_files(const char* deck_path, const char* report_path);

// Read only, never creating the file: the open of a deck that is only read
// (the library's deck reader). Fails as the open rule does, with its texts;
// a directory fails as the open rule fails on one.
int open_to_read(const char* name, const char* role);

}  // namespace orbset
