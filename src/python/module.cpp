// The orbset module: the library's exact solver, its deck reader and its
// whole run, from Python.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>


#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/cpu.hpp"
#include "orbset/block.hpp"
#include "orbset/deck.hpp"
#include "orbset/run.hpp"
#include "json.hpp"
#include "python/result.hpp"
#include "python/structures.hpp"

namespace orbset::python {

using namespace pybind11::literals;

namespace {

// The shape a matrix (ndim 2) or a stack of them (ndim 3) must have.
void check_shape(const py::array& a, int ndim, const char* what) {
  if (a.ndim() != ndim) throw py::value_error(std::string(what) + " must have " + std::to_string(ndim) + " dimensions, not " + std::to_string(a.ndim()));
  const auto n = a.shape(ndim - 1);
  if (a.shape(ndim - 2) != n) throw py::value_error(std::string(what) + " must be square in its last two dimensions");
  if (n < 1 || n > max_order)
    throw py::value_error("the order must be 1 to " + std::to_string(max_order) + " for the exact solver, not " + std::to_string(n));
}

// A matrix argument as float32, the deck's own precision: numpy rounds each
// value to nearest once (and makes out-of-range values infinite, which the
// solver then refuses beside a bond), and refuses what is not a number. A
// complex matrix is refused here: numpy's cast would drop its imaginary
// parts with no more than a warning, and the answer would be another
// matrix's.
py::array_t<float> as_float32(const py::handle& h, int ndim, const char* what) {
  py::module_ np = py::module_::import("numpy");
  if (np.attr("iscomplexobj")(h).cast<bool>())
    throw py::type_error(std::string(what) + " must be real: a complex matrix's imaginary parts would be lost");
  py::array a = np.attr("asarray")(h, "dtype"_a = np.attr("float32"));
  check_shape(a, ndim, what);
  return py::array_t<float, py::array::c_style | py::array::forcecast>(a);
}

// A block's input from its matrix, float32 or float64 (rounded to 32 bits
// as numpy's cast rounds, to nearest), of which only the lower triangle is
// read.
template <class Real>
void fill_input(block_input& in, const Real* h, int n, int ne) {
  in.n = n;
  in.ne = ne;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) in.h[i][j] = static_cast<float>(h[i * n + j]);
}

result solve_one(const py::handle& h, int electrons, const std::string& title) {
  if (title.size() > static_cast<std::size_t>(title_width))
    throw py::value_error("a title holds at most " + std::to_string(title_width) + " characters");
  const py::array_t<float> a = as_float32(h, 2, "h");
  block_input in;
  in.title = title;
  fill_input(in, a.data(), static_cast<int>(a.shape(0)), electrons);
  block_result r;
  {
    // Other Python threads can run during the solve because this scope uses only in and r, which
    // are C++ locals. No Python object may be touched until it closes.
    py::gil_scoped_release release;
    r = solve(in);
  }
  return result(in, r);
}

// The results of a stack of blocks, each array with the block as its
// leading axis; the float arrays hold NaN for a block that did not end
// normally, and ends[b] says how block b ended.
py::object solve_many(const py::handle& h_stack, const py::handle& electrons, std::optional<int> threads) {
  // A float64 stack in C order, the common one, is read in place, each
  // block's triangle rounded by the thread that takes it; any other is
  // converted by numpy first, on this thread.
  py::array a;
  const float* h32 = nullptr;
  const double* h64 = nullptr;
  if (py::isinstance<py::array_t<double>>(h_stack) &&
      (py::reinterpret_borrow<py::array>(h_stack).flags() & py::array::c_style)) {
    a = py::reinterpret_borrow<py::array>(h_stack);
    check_shape(a, 3, "h_stack");
    h64 = static_cast<const double*>(a.data());
  } else {
    a = as_float32(h_stack, 3, "h_stack");
    h32 = static_cast<const float*>(a.data());
  }
  const auto blocks = static_cast<std::size_t>(a.shape(0));
  const int n = static_cast<int>(a.shape(1));
  py::module_ np = py::module_::import("numpy");
  // Counts must be integers, as solve()'s is: a cast to int64 would cut
  // 6.5 to 6 and read "6" as six without a word.
  const py::array given = np.attr("asarray")(electrons);
  const char kind = given.dtype().kind();
  if (kind != 'i' && kind != 'u')
    throw py::type_error("electrons must be integers, one count or one for each block, not " +
                         py::str(given.dtype()).cast<std::string>());
  const py::array_t<long long, py::array::c_style | py::array::forcecast> ne =
      np.attr("broadcast_to")(given.attr("astype")(np.attr("int64")), py::make_tuple(blocks));
  const int workers = threads ? *threads : orbset::usable_cpus();
  if (workers < 1) throw py::value_error("threads must be at least 1");
  for (std::size_t b = 0; b < blocks; ++b)
    if (ne.at(b) < -(1LL << 30) || ne.at(b) > (1LL << 30)) throw py::value_error("an electron count is out of range");

  const auto un = static_cast<std::size_t>(n);
  const auto sb = static_cast<py::ssize_t>(blocks), sn = static_cast<py::ssize_t>(n);
  py::array_t<float> energies({sb, sn}), total({sb}), coefficients({sb, sn, sn}), bond_orders({sb, sn, sn}),
      populations({sb, sn}), electron_sum({sb});
  py::array_t<int> occupations({sb, sn});
  py::array_t<unsigned> flags({sb});
  std::vector<block_end> ends(blocks);
  std::vector<std::string> reasons(blocks);
  std::vector<trap_kind> traps(blocks);
  float* e = energies.mutable_data();
  float* t = total.mutable_data();
  float* c = coefficients.mutable_data();
  float* p = bond_orders.mutable_data();
  float* pop = populations.mutable_data();
  float* s = electron_sum.mutable_data();
  int* o = occupations.mutable_data();
  unsigned* f = flags.mutable_data();
  const long long* counts = ne.data();
  {
    py::gil_scoped_release release;
    // The threads take batches of consecutive blocks in turn from one
    // counter, so that a thread held up (by another process, or by blocks
    // that take more rotations) leaves its share to the others; a batch's
    // results fill whole stretches of the arrays.
    constexpr std::size_t batch = 32;  // blocks per call of the library's batch entry
    std::atomic<std::size_t> next{0};
    auto work = [&] {
      std::vector<block_input> in(batch);
      std::vector<block_result> out(batch);
      const float nan = std::numeric_limits<float>::quiet_NaN();
      for (std::size_t start; (start = next.fetch_add(batch, std::memory_order_relaxed)) < blocks;) {
        const std::size_t size = std::min(batch, blocks - start);
        for (std::size_t k = 0; k < size; ++k)
          if (h64)
            fill_input(in[k], h64 + (start + k) * un * un, n, static_cast<int>(counts[start + k]));
          else
            fill_input(in[k], h32 + (start + k) * un * un, n, static_cast<int>(counts[start + k]));
        orbset::solve_many(in.data(), out.data(), size);
        for (std::size_t k = 0; k < size; ++k) {
          const std::size_t b = start + k;
          const block_result& r = out[k];
          ends[b] = r.end;
          reasons[b] = r.reason;
          traps[b] = r.trap;
          f[b] = r.flags;
          const bool ok = r.end == block_end::normal;
          t[b] = ok ? r.total_energy : nan;
          s[b] = ok ? r.electron_sum : nan;
          for (std::size_t i = 0; i < un; ++i) {
            e[b * un + i] = ok ? r.energies[i] : nan;
            o[b * un + i] = ok ? r.occupation[i] : 0;
            pop[b * un + i] = ok ? r.bond_orders[i][i] : nan;
            for (std::size_t j = 0; j < un; ++j) {
              c[(b * un + i) * un + j] = ok ? r.coefficients[i][j] : nan;
              p[(b * un + i) * un + j] = ok ? r.bond_orders[i][j] : nan;
            }
          }
        }
      }
    };
    const auto count = static_cast<std::size_t>(std::min<long long>(workers, static_cast<long long>((blocks + batch - 1) / batch)));
    std::vector<std::thread> pool;
    for (std::size_t w = 1; w < count; ++w) pool.emplace_back(work);
    work();
    for (auto& th : pool) th.join();
  }
  // Lists of a block each. Each end, each trap and the empty reason is one
  // object shared by every block that has it (strings and None are
  // immutable); each block has its own list of flags.
  const py::object end_of[] = {py::str(exporter::end_name(block_end::normal)),
                               py::str(exporter::end_name(block_end::refused)),
                               py::str(exporter::end_name(block_end::trap))};
  const py::object trap_of[] = {trap_name(trap_kind::none), trap_name(trap_kind::overflow),
                                trap_name(trap_kind::underflow), trap_name(trap_kind::division_by_zero),
                                trap_name(trap_kind::other)};
  const py::str no_reason("");
  py::list end_names(blocks), reason_list(blocks), flag_lists(blocks), trap_list(blocks);
  for (std::size_t b = 0; b < blocks; ++b) {
    end_names[b] = end_of[static_cast<int>(ends[b])];
    reason_list[b] = reasons[b].empty() ? no_reason : py::str(reasons[b]);
    flag_lists[b] = flag_names(f[b]);
    trap_list[b] = trap_of[static_cast<int>(traps[b])];
  }
  py::object ns = py::module_::import("types").attr("SimpleNamespace")();
  ns.attr("energies") = energies;
  ns.attr("occupations") = occupations;
  ns.attr("total_energy") = total;
  ns.attr("coefficients") = coefficients;
  ns.attr("bond_orders") = bond_orders;
  ns.attr("populations") = populations;
  ns.attr("electron_sum") = electron_sum;
  ns.attr("ends") = end_names;
  ns.attr("reasons") = reason_list;
  ns.attr("flags") = flag_lists;
  ns.attr("traps") = trap_list;
  return ns;
}

// A block read from a deck.
struct deck_block {
  block_input in;
  std::string title() const {
    // Drops trailing blanks and the carriage return of a CRLF deck, but keeps leading blanks; a
    // title of nothing else becomes empty.
    const auto last = in.title.find_last_not_of(" \r");
    return last == std::string::npos ? std::string() : in.title.substr(0, last + 1);
  }
  // The matrix as a symmetric float32 array: the lower triangle the cards
  // give, mirrored.
  py::array_t<float> h() const {
    // A new array on each access, so changing it from Python leaves the block that solve() reads
    // untouched.
    py::array_t<float> a({in.n, in.n});
    auto v = a.mutable_unchecked<2>();
    for (int i = 0; i < in.n; ++i)
      for (int j = 0; j <= i; ++j) v(i, j) = v(j, i) = in.h[i][j];
    return a;
  }
};

// A single forward pass over a deck. Each block is returned by value and stays valid after the
// reader has moved on; a deck_error from the reader passes through next() to the translator
// registered below.
class deck_iterator {
 public:
  explicit deck_iterator(const std::string& path) : reader_(path) {}
  deck_block next() {
    deck_block b;
    if (!reader_.next(b.in)) throw py::stop_iteration();
    return b;
  }

 private:
  deck_reader reader_;
};

// The first column a reader's location names (", columns a-b"), 0 when none.
int column_of(const std::string& where) {
  const auto at = where.find("columns ");
  if (at == std::string::npos) return 0;
  // Skips the 8 characters of "columns "; atoi then stops at the dash, so "columns 21-30" gives
  // 21.
  return std::atoi(where.c_str() + at + 8);
}

}  // namespace

}  // namespace orbset::python

PYBIND11_MODULE(orbset, m) {
  using namespace orbset::python;
  using namespace pybind11::literals;
  m.doc() = R"(Simple Hückel molecular orbitals of pi-electron systems.

solve() computes one block with the exact solver of the orbset program
(32-bit storage, 64-bit-significand arithmetic): its arrays hold the bits
behind the figures of an orbset report. solve_many() does the same for a
stack of blocks on several threads, read_deck() reads a card deck with the
program's rules, and run() makes a whole report as the program does.)";
#ifdef ORBSET_VERSION
  m.attr("__version__") = ORBSET_VERSION;
#endif
  m.attr("max_order") = orbset::max_order;
  bind_result(m);
  bind_structures(m);

  m.def("solve", &solve_one, "h"_a, "electrons"_a, "title"_a = "",
        R"(Computes one block: h is any (n, n) array-like, 1 <= n <= 20, whose lower
triangle (diagonal included) is read as a deck's matrix cards, in units of
beta (a bond is +1). A block the solver refuses, or whose arithmetic traps,
ends that one Result (end "refused" or "trap", reason in words); the
interpreter and its floating-point state carry on unchanged.)");
  m.def("solve_many", &solve_many, "h_stack"_a, "electrons"_a, "threads"_a = py::none(),
        R"(Computes a stack of blocks, h_stack of shape (m, n, n), with electrons one
integer count or m of them, on `threads` threads (default: the processors this process
may run on), with the GIL released. Returns a namespace of arrays with the
block as their leading axis (NaN for a block that did not end normally) and
the lists ends, reasons, flags and traps (the exception that trapped, or
None).)");

  py::class_<deck_block>(m, "Block", "A block read from a deck.")
      .def_property_readonly("title", &deck_block::title)
      .def_property_readonly("n", [](const deck_block& b) { return b.in.n; })
      .def_property_readonly("ne", [](const deck_block& b) { return b.in.ne; })
      .def_property_readonly("h", &deck_block::h, "The matrix, float32, symmetric.")
      .def("solve", [](const deck_block& b) {
        orbset::block_result r;
        {
          py::gil_scoped_release release;
          r = orbset::solve(b.in);
        }
        return result(b.in, r);
      })
      .def("__repr__", [](const deck_block& b) {
        return "<orbset.Block '" + b.title() + "' order " + std::to_string(b.in.n) + ", " + std::to_string(b.in.ne) + " electrons>";
      });

  static py::exception<orbset::deck_error> deck_error_type(m, "DeckError", PyExc_ValueError);
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const orbset::deck_error& e) {
      py::object error = py::handle(deck_error_type.ptr())(e.what());
      error.attr("line") = e.line();
      error.attr("column") = column_of(e.where());
      error.attr("where") = e.where();
      error.attr("why") = e.why();
      PyErr_SetObject(deck_error_type.ptr(), error.ptr());
    }
  });
  py::class_<deck_iterator, std::unique_ptr<deck_iterator>>(m, "DeckReader")
      .def("__iter__", [](deck_iterator& it) -> deck_iterator& { return it; })
      .def("__next__", &deck_iterator::next);
  m.def("read_deck", [](const std::string& path) { return std::make_unique<deck_iterator>(path); }, "path"_a,
        R"(An iterator of the blocks of the deck at path, read with the orbset
program's rules. A card the program would stop at raises DeckError, a
ValueError whose line, column (0 when no card is involved), where and why
attributes locate it and give the reader's text.)");

  m.def("run", [](const std::string& deck, const std::string& report) {
        orbset::run_result r;
        {
          py::gil_scoped_release release;
          orbset::run job(deck, report);
          r = job.execute();
        }
        py::object ns = py::module_::import("types").attr("SimpleNamespace")();
        ns.attr("end") = r.end == orbset::run_end::normal ? "normal" : r.end == orbset::run_end::error ? "error" : "trap";
        ns.attr("status") = r.status;
        ns.attr("where") = r.where;
        ns.attr("why") = r.why;
        ns.attr("flags") = flag_names(r.flags);
        ns.attr("trap") = trap_name(r.trap);
        ns.attr("note") = r.note;
        return ns;
      },
      "deck"_a = "ORBSET.DAT", "report"_a = "ORBSET.OUT",
      R"(Reads the deck and writes the report exactly as the orbset program does,
in this process; returns how the run ended: end ("normal", "error", "trap"),
the program's exit status for it, where and why for an error, the flags
raised, the exception that trapped (trap, None when none did) and the note
the program writes for them.)");
}
