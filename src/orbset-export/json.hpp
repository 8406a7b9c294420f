// The JSON record of one block, and the writer that puts it on one line
// with every real as the shortest decimal that reads back to the same
// 32-bit value.
#pragma once

#include <nlohmann/json.hpp>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <functional>
#include <string_view>
#include <string>
#include <vector>

#include "derive.hpp"
#include "map.hpp"
#include "orbset/block.hpp"

namespace orbset::exporter {

// Bytes that a vector leaves as they are when it grows: the text of a large
// matrix is rendered into its vector by several threads at once, and zeroing
// (and so faulting in) every page of it first, on one thread, would take
// longer than the rendering.
template <class T>
struct uninitialised_allocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = uninitialised_allocator<U>;
  };
  uninitialised_allocator() = default;
  template <class U>
  uninitialised_allocator(const uninitialised_allocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using raw_bytes = std::vector<std::uint8_t, uninitialised_allocator<std::uint8_t>>;

// nlohmann's ordered_json, its binary values held as raw_bytes.
using record = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t, std::uint64_t,
                                    double, std::allocator, nlohmann::adl_serializer, raw_bytes>;

// Every record holds the same keys in the same order; a key without a value
// for a block (no HOMO, no map, a block that did not end normally) holds
// null.

// The record of a block that was read; derived and map may be null (a block
// that did not end normally, a block without a map record).
record block_record(int block, const block_input& in, const block_result& result,
                    const derived* d, const map_record* map);

// Every key of a block's record, each null but "block": the frame the
// records of the general solver and of skipped molecules fill.
record blank_record(int block);

// The "centres" of a record: each centre's atom, element, type and
// electrons, as the map gives them.
record centres_record(const map_record& m);

// The record that ends an export whose deck could no longer be read: end
// "error", reason the cause, where the place the reader names.
record error_record(int block, const std::string& where, const std::string& why, int line);

// One line of JSON, without the newline. Every floating-point value in r
// must be a 32-bit real widened to double (as block_record stores them): it
// is written by std::to_chars of that float. A NaN or an infinity, which
// JSON cannot hold, is written as null.
std::string dump_line(const record& r);

// The same line and its newline handed to put in pieces, the rows of a
// large matrix straight from the record, so that they are never copied.
using line_sink = std::function<void(std::string_view)>;
void write_line(const record& r, const line_sink& put);

// How a block ended, as a record says it: "normal", "refused", "trap".
const char* end_name(block_end e);
// The names of the sticky flags set in flags, in bit order.
record flag_names(unsigned flags);

// The shortest decimal that reads back to x (std::to_chars), except that
// negative zero is "-0.0", so that readers keep its sign.
std::string shortest(float x);
// The same text appended to out: the writer's form, without a string per
// number.
void append_shortest(std::string& out, float x);

// The same text written at out, which has room for 16 characters; returns
// the end of the text.
char* append_shortest(char* out, float x);

// A record's real as the writer writes it, at out (room for 16
// characters): the shortest text of its 32-bit value, or null for what JSON
// cannot hold. Returns the end of the text.
char* append_real(char* out, double x);

// A value dump_line writes as it stands: JSON text rendered elsewhere (the
// rows of a large matrix, see rows.hpp), held as the record's binary value.
record raw_json(raw_bytes text);

// A title as a record shows it: the deck's text without the blanks that pad
// the card.
std::string trimmed_title(const std::string& title);

}  // namespace orbset::exporter
