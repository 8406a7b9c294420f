// One computed block as Python sees it: the library's float32 bits as numpy
// arrays, and the chemistry orbset-export derives, read from the very JSON
// record orbset-export writes for the block.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <optional>
#include <string>

#include "derive.hpp"
#include "map.hpp"
#include "orbset/block.hpp"

namespace orbset::python {

namespace py = pybind11;

class result {
 public:
  // map, where the block came from a structure: its centres' atoms, types
  // and reference electrons (for the charges), as orbset-deck's map line
  // gives them.
  result(const block_input& in, const block_result& r, std::optional<exporter::map_record> map = {});

  const block_input& input() const { return in_; }
  const block_result& block() const { return r_; }

  std::string end() const;
  // The record's derived fields; None when the block did not end normally.
  py::object field(const char* key) const;
  py::dict to_dict() const;
  std::string svg() const;

 private:
  exporter::derived derived() const;

  block_input in_;
  block_result r_;
  std::optional<exporter::map_record> map_;
  std::string record_;  // the JSON line orbset-export writes for the block
};

// float32 arrays of the leading n (and n × n) values of the block's arrays.
py::array_t<float> vector_of(const float* x, int n);
py::array_t<float> matrix_of(const float (*x)[max_order], int n);
py::list flag_names(unsigned flags);

// The exception that trapped, by name ("overflow", "underflow",
// "division_by_zero", "other"), or None when nothing trapped.
py::object trap_name(trap_kind t);

void bind_result(py::module_& m);

}  // namespace orbset::python
