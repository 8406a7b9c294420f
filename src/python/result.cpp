/*
 * Gives Python one computed block in two ways. The numeric properties copy the solver's floats
 * into new numpy arrays or scalars, while the derived chemistry comes from a JSON record that the
 * constructor builds once and stores as text. Reading a derived property or calling to_dict()
 * parses that text again, so Python gets fresh objects and can't alter the stored result. A block
 * that didn't end normally still has a record, but its numeric properties are None and it has no
 * picture.
 */
#include "python/result.hpp"

#include "derive.hpp"
#include "json.hpp"
#include "svg.hpp"

namespace orbset::python {

namespace {

// JSON null becomes None here, which is how a derived property can be None without a test of its
// own.
py::object json_loads(const std::string& text) { return py::module_::import("json").attr("loads")(text); }

// A plain Python float would be 64 bits wide; the numpy scalar keeps the type of the arrays.
// Widening x for the call is exact, so its value survives the round trip.
py::object float32(float x) { return py::module_::import("numpy").attr("float32")(x); }

}  // namespace

// The array owns its copy, so it stays valid after the result it came from is gone.
py::array_t<float> vector_of(const float* x, int n) {
  py::array_t<float> a(n);
  std::copy(x, x + n, a.mutable_data());
  return a;
}

// Rows of x lie max_order floats apart but those of the array only n, so one flat copy would be
// wrong. With n = 2, x[1][0] is max_order floats past x[0][0] and lands at position 2 of the
// array's buffer.
py::array_t<float> matrix_of(const float (*x)[max_order], int n) {
  py::array_t<float> a({n, n});
  auto v = a.mutable_unchecked<2>();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) v(i, j) = x[i][j];
  return a;
}

py::list flag_names(unsigned flags) {
  py::list l;
  for (const auto& name : exporter::flag_names(flags)) l.append(name.get<std::string>());
  return l;
}

py::object trap_name(trap_kind t) {
  switch (t) {
    case trap_kind::none: break;
    case trap_kind::overflow: return py::str("overflow");
    case trap_kind::underflow: return py::str("underflow");
    case trap_kind::division_by_zero: return py::str("division_by_zero");
    case trap_kind::other: return py::str("other");
  }
  return py::none();
}

// The body must read map_, since map has been moved from, and derived() works on the members, so
// they have to be set first. Without a normal end nothing is derived and the record gets a null
// pointer instead. The block number is 1 because a result stands alone.
result::result(const block_input& in, const block_result& r, std::optional<exporter::map_record> map)
    : in_(in), r_(r), map_(std::move(map)) {
  std::optional<exporter::derived> d;
  if (r.end == block_end::normal) d = derived();
  record_ = exporter::dump_line(exporter::block_record(1, in, r, d ? &*d : nullptr, map_ ? &*map_ : nullptr));
}

exporter::derived result::derived() const {
  return map_ ? exporter::derive(in_, r_, map_->references()) : exporter::derive(in_, r_);
}

std::string result::end() const { return exporter::end_name(r_.end); }

// A key the record lacks raises KeyError; it doesn't give None.
py::object result::field(const char* key) const { return to_dict()[key]; }

py::dict result::to_dict() const { return json_loads(record_); }

std::string result::svg() const {
  // The empty string stands for "no picture"; _repr_svg_ turns it into None, so a notebook falls
  // back to the text form.
  if (r_.end != block_end::normal) return {};
  return exporter::draw_block(1, in_, r_, derived(), map_ ? &*map_ : nullptr);
}

void bind_result(py::module_& m) {
  // The getters outlive this function, so they capture this lambda by value; a reference would
  // dangle.
  auto normal = [](const result& s) { return s.block().end == block_end::normal; };
  py::class_<result> c(m, "Result", R"(One block computed by the exact solver.

The arrays hold the library's own float32 bits, the values behind the
figures of an orbset report; they are None unless the block ended normally.
The derived chemistry (homo, lumo, ...) is that of orbset-export's JSON
record for the block, which to_dict() returns whole.)");
  c.def_property_readonly("title", [](const result& s) { return exporter::trimmed_title(s.input().title); });
  c.def_property_readonly("order", [](const result& s) { return s.input().n; });
  c.def_property_readonly("electrons", [](const result& s) { return s.input().ne; });
  c.def_property_readonly("end", &result::end, "\"normal\", \"refused\" or \"trap\".");
  c.def_property_readonly("reason", [](const result& s) { return s.block().reason; },
                          "Why a block was refused or trapped, in words; empty after a normal end.");
  c.def_property_readonly("flags", [](const result& s) { return flag_names(s.block().flags); },
                          "The sticky floating-point flags the block raised, by name.");
  c.def_property_readonly("trap", [](const result& s) { return trap_name(s.block().trap); },
                          "After a trap, the exception that trapped: \"overflow\", \"underflow\", "
                          "\"division_by_zero\" or \"other\"; None otherwise.");
  c.def_property_readonly("energies", [normal](const result& s) -> py::object {
    if (!normal(s)) return py::none();
    return vector_of(s.block().energies, s.block().n);
  });
  c.def_property_readonly("occupations", [normal](const result& s) -> py::object {
    if (!normal(s)) return py::none();
    py::array_t<int> a(s.block().n);
    std::copy(s.block().occupation, s.block().occupation + s.block().n, a.mutable_data());
    return a;
  });
  c.def_property_readonly("total_energy", [normal](const result& s) -> py::object {
    if (!normal(s)) return py::none();
    return float32(s.block().total_energy);
  });
  c.def_property_readonly("coefficients", [normal](const result& s) -> py::object {
    if (!normal(s)) return py::none();
    return matrix_of(s.block().coefficients, s.block().n);
  }, "coefficients[k, i]: orbital k + 1 on centre i + 1.");
  c.def_property_readonly("bond_orders", [normal](const result& s) -> py::object {
    if (!normal(s)) return py::none();
    return matrix_of(s.block().bond_orders, s.block().n);
  });
  c.def_property_readonly("populations", [normal](const result& s) -> py::object {
    if (!normal(s)) return py::none();
    // Populations are the diagonal of the bond-order matrix. Only the first n entries of d are
    // set, and only those are copied out.
    float d[max_order];
    for (int i = 0; i < s.block().n; ++i) d[i] = s.block().bond_orders[i][i];
    return vector_of(d, s.block().n);
  });
  c.def_property_readonly("electron_sum", [normal](const result& s) -> py::object {
    if (!normal(s)) return py::none();
    return float32(s.block().electron_sum);
  });
  // Each name must match a key of the record exactly. Capturing the bare pointer is sound because
  // string literals last as long as the program. Every access parses the whole record, so code
  // reading several fields does better to call to_dict() once.
  for (const char* key : {"homo", "lumo", "somo", "gap", "degenerate", "open_shell_degenerate", "charges",
                          "charges_note", "free_valence", "occupations_averaged", "populations_averaged",
                          "charges_averaged", "free_valence_averaged", "bond_orders_averaged"})
    c.def_property_readonly(key, [key](const result& s) { return s.field(key); });
  c.def("to_dict", &result::to_dict, "The block's JSON record, as orbset-export writes it, as a dict.");
  c.def("_repr_svg_", [](const result& s) -> py::object {
    const std::string svg = s.svg();
    if (svg.empty()) return py::none();
    return py::str(svg);
  });
  c.def("__repr__", [](const result& s) {
    return "<orbset.Result '" + exporter::trimmed_title(s.input().title) + "' order " + std::to_string(s.input().n) +
           ", " + std::to_string(s.input().ne) + " electrons, end " + s.end() + ">";
  });
}

}  // namespace orbset::python
