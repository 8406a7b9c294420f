#include "picture_files.hpp"

#include <filesystem>
#include <system_error>

#include "output.hpp"
#include "svg.hpp"

namespace orbset::exporter {

namespace {

int digits(int block) {
  int d = 1;
  for (; block >= 10; block /= 10) ++d;
  return d;
}

}  // namespace

picture_files::picture_files(std::string dir) : dir_(std::move(dir)) { make_directory(dir_); }

void picture_files::write(int block, const std::string& title, const std::string& svg) {
  // Until the run ends, a name takes the digits its number needs; finish()
  // widens the shorter ones.
  const std::string name = svg_file_name(block, title, digits(block));
  export_file f(dir_ + "/" + name);
  f.write(svg);
  f.commit();
  written_.emplace_back(block, name);
  widest_ = std::max(widest_, digits(block));
}

void picture_files::finish() {
  if (widest_ <= 3) return;
  for (const auto& [block, name] : written_) {
    // The slug is the name after the number.
    const std::string wide =
        svg_file_name(block, "", widest_).substr(0, static_cast<std::size_t>(std::max(widest_, 3))) +
        name.substr(static_cast<std::size_t>(std::max(digits(block), 3)));
    if (wide == name) continue;
    std::error_code ec;
    std::filesystem::rename(dir_ + "/" + name, dir_ + "/" + wide, ec);
    if (ec) throw output_error(dir_ + "/" + name + ": error: cannot rename to " + wide + ": " + ec.message());
  }
  written_.clear();
}

}  // namespace orbset::exporter
