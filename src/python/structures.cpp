/*
 * Lets Python turn a SMILES or an RDKit Mol into π systems and solve them. Both module functions,
 * from_smiles and from_mol, parse their input and meet in systems_of, which loads the parameter
 * set, types the structure and gives a list of PiSystem objects or raises ValueError. Nothing is
 * solved at that stage: PiSystem.solve() works afresh at each call and picks its solver by the
 * number of centres. NumPy arrays are filled as new copies at each property access, so changing
 * one in Python leaves the C++ object as it was.
 */
#include "python/structures.hpp"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "block.hpp"
#include "deck.hpp"
#include "map.hpp"
#include "molecule.hpp"
#include "orbset/deck.hpp"
#include "orbset/general.hpp"
#include "params.hpp"
#include "derive_general.hpp"
#include "python/result.hpp"
#include "orbset-export/structures.hpp"
#include "systems.hpp"
#include "typing.hpp"

namespace orbset::python {

namespace {

namespace py = pybind11;

// One π system of a structure, typed and parameterised.
struct pi_system_py : deck::typed_system {
  // The SMILES of the whole structure, so all systems found in one structure carry the same
  // string.
  std::string smiles;

  // The number of centres, which is also the side of the matrix and the value compared with
  // max_order.
  int n() const { return order(); }

  // The map line orbset-deck would write, for the exact solver's chemistry.
  exporter::map_record map() const {
    // Only the name is filled in; the other members of the origin keep their defaults.
    deck::origin where;
    where.name = title;
    return exporter::map_of(*this, where, smiles);
  }
};

// Common to both module functions. A failure leaves its reason in err, which becomes the text of
// the ValueError.
std::vector<pi_system_py> systems_of(const deck::parsed& p, const std::string& name, const std::string& params,
                                     bool halogens, bool methyl) {
  std::string err;
  const std::optional<deck::param_set> set = deck::load_params(params, err);
  if (!set) throw py::value_error(err);
  deck::typing_options opt;
  opt.halogens = halogens;
  opt.methyl = methyl;
  std::vector<deck::typed_system> found = deck::typed_systems(p, name, *set, opt, SIZE_MAX, err);
  // A structure without a π system counts as a failure, so a caller never gets an empty list.
  if (found.empty()) throw py::value_error(err);
  std::vector<pi_system_py> out;
  for (deck::typed_system& t : found) {
    pi_system_py s;
    // Assigns the base part alone, moving the typed data out of found; smiles is not part of it
    // and has to be set separately.
    static_cast<deck::typed_system&>(s) = std::move(t);
    s.smiles = p.g.smiles;
    out.push_back(std::move(s));
  }
  return out;
}

// What the general solver gives, with the frontier orbitals.
struct general_py {
  std::string title;
  general_result r;
  // Numbering from 1 is what frees 0 to mean none; subtract 1 before indexing energies.
  int homo = 0, lumo = 0;  // 1-based, 0 for none
};

// Runs the general solver, then works out the frontier orbitals from its result and the system's
// map references.
general_py solve_general_system(const pi_system_py& s) {
  general_py g;
  g.title = s.title;
  {
    // Other Python threads can run during the solve. The inner braces end the release, so the lock
    // is held again before the function returns.
    py::gil_scoped_release release;
    g.r = exporter::solve_large(s);
  }
  // orbset-export's rules: a partly filled degenerate level's electrons
  // spread over the level.
  const exporter::derived_general d = exporter::derive(g.r, s.map().references());
  g.homo = d.homo.value_or(0);
  g.lumo = d.lumo.value_or(0);
  return g;
}

// Copies the values into an array that owns its memory, so the result stays valid after the vector
// is gone.
py::array_t<double> doubles(const std::vector<double>& v) {
  py::array_t<double> a(static_cast<py::ssize_t>(v.size()));
  std::copy(v.begin(), v.end(), a.mutable_data());
  return a;
}

}  // namespace

void bind_structures(py::module_& m) {
  using namespace pybind11::literals;

  // No constructor is bound, so Python code gets these objects from PiSystem.solve().
  py::class_<general_py>(m, "GeneralResult", R"(A pi system solved by the general solver (double precision,
through LAPACK): energies increasing, in units of beta with alpha = 0.)")
      .def_property_readonly("title", [](const general_py& g) { return g.title; })
      .def_property_readonly("order", [](const general_py& g) { return g.r.n; })
      .def_property_readonly("electrons", [](const general_py& g) { return g.r.ne; })
      .def_property_readonly("solver", [](const general_py&) { return "general"; })
      .def_property_readonly("end", [](const general_py&) { return "normal"; })
      .def_property_readonly("energies", [](const general_py& g) { return doubles(g.r.energies); })
      .def_property_readonly("occupations", [](const general_py& g) {
        // The array is sized by n but the copy runs over the vector's length, so the two must
        // agree.
        py::array_t<int> a(g.r.n);
        std::copy(g.r.occupation.begin(), g.r.occupation.end(), a.mutable_data());
        return a;
      })
      .def_property_readonly("total_energy", [](const general_py& g) { return g.r.total_energy; })
      .def_property_readonly("coefficients", [](const general_py& g) {
        // Row-major, one orbital per row: with n = 3, orbital 2 on centre 3 is [1, 2], the flat
        // element 1 * 3 + 2 = 5.
        py::array_t<double> a({g.r.n, g.r.n});
        std::copy(g.r.coefficients.begin(), g.r.coefficients.end(), a.mutable_data());
        return a;
      }, "coefficients[k, i]: orbital k + 1 on centre i + 1.")
      .def_property_readonly("populations", [](const general_py& g) { return doubles(g.r.populations); })
      .def_property_readonly("bond_orders", [](const general_py& g) {
        // As the exact solver's: symmetric, the populations on the
        // diagonal, bonded pairs only.
        py::array_t<double> a({g.r.n, g.r.n});
        // A new array's memory is not initialised; without this, pairs that share no bond would
        // hold arbitrary values instead of 0.
        std::fill(a.mutable_data(), a.mutable_data() + a.size(), 0.0);
        // Unchecked access tests no bounds, so the bond indices below must lie in 0 to n - 1.
        auto v = a.mutable_unchecked<2>();
        for (int i = 0; i < g.r.n; ++i) v(i, i) = g.r.populations[static_cast<std::size_t>(i)];
        // Each bond is written to both triangles, which is what makes the matrix symmetric.
        for (const auto& b : g.r.bonds) v(b.i, b.j) = v(b.j, b.i) = b.order;
        return a;
      })
      .def_property_readonly("electron_sum", [](const general_py& g) { return g.r.electron_sum; })
      .def_property_readonly("homo", [](const general_py& g) -> py::object { return g.homo ? py::object(py::int_(g.homo)) : py::object(py::none()); })
      .def_property_readonly("lumo", [](const general_py& g) -> py::object { return g.lumo ? py::object(py::int_(g.lumo)) : py::object(py::none()); })
      .def_property_readonly("gap", [](const general_py& g) -> py::object {
        // With either frontier orbital missing there is no gap to give, and index -1 would be out
        // of range.
        if (!g.homo || !g.lumo) return py::none();
        // With homo 2 and lumo 3 this is energies[2] - energies[1]; for energies -1.618, -0.618,
        // 0.618, 1.618 it gives 1.236.
        return py::float_(g.r.energies[static_cast<std::size_t>(g.lumo - 1)] - g.r.energies[static_cast<std::size_t>(g.homo - 1)]);
      })
      .def("__repr__", [](const general_py& g) {
        return "<orbset.GeneralResult '" + g.title + "' order " + std::to_string(g.r.n) + ", " + std::to_string(g.r.ne) + " electrons>";
      });

  py::class_<pi_system_py>(m, "PiSystem", "One pi system of a structure, typed and parameterised as orbset-deck does.")
      .def_property_readonly("title", [](const pi_system_py& s) { return s.title; })
      .def_property_readonly("smiles", [](const pi_system_py& s) { return s.smiles; })
      .def_property_readonly("n", &pi_system_py::n)
      .def_property_readonly("electrons", [](const pi_system_py& s) { return s.b.electrons; })
      .def_property_readonly("charge", [](const pi_system_py& s) { return s.b.charge; })
      .def_property_readonly("atoms", [](const pi_system_py& s) {
        // Built in centre order, so entry i belongs to row i of h.
        std::vector<int> a;
        for (const auto& c : s.b.centres) a.push_back(c.atom);
        return a;
      }, "The atom index of each centre in the structure.")
      .def_property_readonly("elements", [](const pi_system_py& s) { return s.elements; })
      .def_property_readonly("types", [](const pi_system_py& s) {
        std::vector<std::string> t;
        for (const auto& c : s.b.centres) t.push_back(c.type);
        return t;
      })
      .def_property_readonly("h", [](const pi_system_py& s) {
        py::array_t<double> a({s.n(), s.n()});
        // The matrix is symmetric, so the flat copy reads the same by rows or by columns.
        const std::vector<double> h = s.matrix();
        std::copy(h.begin(), h.end(), a.mutable_data());
        return a;
      }, "The matrix in units of beta: h on the diagonal, k on the bonds, symmetric.")
      .def_property_readonly("coordinates", [](const pi_system_py& s) -> py::object {
        // An empty x stands for a system without a depiction; otherwise x and y must each hold n
        // values.
        if (s.x.empty()) return py::none();
        py::array_t<double> a({s.n(), 2});
        auto v = a.mutable_unchecked<2>();
        for (int i = 0; i < s.n(); ++i) {
          v(i, 0) = s.x[static_cast<std::size_t>(i)];
          v(i, 1) = s.y[static_cast<std::size_t>(i)];
        }
        return a;
      }, "2D depiction coordinates of the centres (Å), or None.")
      .def("solve", [](const pi_system_py& s) -> py::object {
        // The exact solver refuses orders above max_order, so larger systems go elsewhere. The two
        // results are different classes, hence the py::object return type.
        if (s.n() > max_order) return py::cast(solve_general_system(s));
        // The exact solver takes the block as orbset would read it from the
        // deck orbset-deck writes: through its cards, so that the bits are
        // those of the report.
        std::string cards;
        deck::write_block(s.title, s.b, cards);
        // The reader is given a pointer into cards, so cards must stay alive and unchanged until
        // the block has been read.
        deck_reader reader(cards.data(), cards.size());
        block_input in;
        reader.next(in);
        block_result r;
        {
          // The solve works on the local in and r and needs no Python object; the lock is back
          // before the result is built below.
          py::gil_scoped_release release;
          // A refusal or a floating-point trap is not thrown: it comes back in r.end, with its
          // reason in r.reason.
          r = solve(in);
        }
        return py::cast(result(in, r, s.map()));
      }, "The exact solver's Result up to max_order centres, the general solver's GeneralResult beyond.")
      .def("__repr__", [](const pi_system_py& s) {
        return "<orbset.PiSystem '" + s.title + "' " + std::to_string(s.n()) + " centres, " +
               std::to_string(s.b.electrons) + " electrons>";
      });

  // The name passed on is empty, and the returned vector reaches Python as a list of PiSystem.
  m.def("from_smiles", [](const std::string& smiles, const std::string& params, bool halogens, bool methyl) {
        return systems_of(deck::from_smiles(smiles, true), "", params, halogens, methyl);
      }, "smiles"_a, "params"_a = deck::default_set, "halogens"_a = true, "methyl"_a = false,
      R"(The pi systems of a SMILES, typed as orbset-deck types them with the named
built-in parameter set ("van-catledge", "streitwieser") or a parameter file.
An invalid SMILES or a centre without parameters raises ValueError with the
reason.)");
  m.def("from_mol", [](const py::object& mol, const std::string& params, bool halogens, bool methyl) {
        // RDKit's readers give None for a structure they could not read;
        // say so rather than fail on the missing method.
        if (mol.is_none())
          throw py::type_error("from_mol() takes an RDKit Mol, not None (RDKit gives None for a structure it could not read)");
        // Asks for the method and not for a class, so this module need not import RDKit. A string
        // argument, for example, raises TypeError ending in "not str".
        if (!py::hasattr(mol, "ToBinary"))
          throw py::type_error("from_mol() takes an RDKit Mol, not " + py::str(py::type::of(mol).attr("__name__")).cast<std::string>());
        // RDKit's pickle carries the molecule across: no C++ object is
        // shared with the Python wrappers, so their build does not matter.
        const std::string pickle = mol.attr("ToBinary")().cast<std::string>();
        std::string name;
        // GetProp raises KeyError for a property that is not set, so HasProp is asked first; a
        // molecule without a name keeps the empty string.
        if (mol.attr("HasProp")("_Name").cast<bool>()) name = mol.attr("GetProp")("_Name").cast<std::string>();
        return systems_of(deck::from_pickle(pickle, true), name, params, halogens, methyl);
      }, "mol"_a, "params"_a = deck::default_set, "halogens"_a = true, "methyl"_a = false,
      "The same for an RDKit Mol (rdkit.Chem.Mol), passed as its pickle.");
}

}  // namespace orbset::python
