// The directory of an export's pictures, one file per block, named so that
// they sort in block order: "001-benzene.svg" .. "999-...", and when a run
// draws a block past 999, every name widened to the digits of the last
// block at the end of the run ("0001-benzene.svg" .. "1000-...").
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orbset::exporter {

class picture_files {
 public:
  // Creates dir when missing; throws output_error.
  explicit picture_files(std::string dir);

  // Writes block's picture; throws output_error.
  void write(int block, const std::string& title, const std::string& svg);

  // Gives every picture the width of the largest block number written, so
  // that a name sorts in block order; throws output_error when a picture
  // cannot be renamed.
  void finish();

 private:
  std::string dir_;
  // Each picture written: its block and the name it was written under.
  std::vector<std::pair<int, std::string>> written_;
  int widest_ = 3;  // the digits of the largest block number
};

}  // namespace orbset::exporter
