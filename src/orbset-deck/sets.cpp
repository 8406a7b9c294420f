// The built-in parameter sets, written in the format of a --params file
// and read by the same parser, so that a user's file and a built-in set
// mean the same thing line for line.
//
// Type names carry the number of pi electrons the centre brings as their
// suffix: N1 is the pyridine-type N, N2 the pyrrole- or amine-type N, O1
// the carbonyl O, O2 the ether, furan or hydroxyl O, S1 the thiocarbonyl S,
// S2 the thiophene or thioether S, P1/P2 likewise. C+ and C- are the
// carbocation and carbanion centres, with the h of C and C's pairs.
//
// Groups no table of the two sets covers, treated alike in both:
// - O-, N-, S- (phenoxide, enolate, carboxylate, amide and thiolate anions)
//   take the values of the one-electron O, N, S of a double bond and bring
//   two electrons. The tools that type the phenoxide O- at all give it the
//   carbonyl O's values (pyphyschemtools' huckel.py; HLCI-style lone-pair
//   typing); that choice also makes the two spellings of an enolate,
//   C=C-O- and -C-C=O, and the two oxygens of a carboxylate the same
//   centres. The one published O- value, Julg's carboxylate (C -0.7,
//   O -0.6), makes O less electronegative than C and is not used.
// - Nx, Ox: the N+ and the oxygens of a nitro group or an N-oxide, typed as
//   the group's neutral form (N with a lone pair, two electrons; each O a
//   one-electron O), so that both nitro oxygens are one centre.
// - I: F. Derflinger and H. Lischka, Monatsh. Chem. 100 (1969) 1003, as
//   tabulated on chemgapedia.de ("Tabelle der Heteroatomparameter"), the
//   only set found with iodine: h 0.78, k(C-I) 0.19.

#include "params.hpp"

namespace orbset::deck {

namespace {

// A. Streitwieser, Molecular Orbital Theory for Organic Chemists (Wiley
// 1961), the recommended values. The set has no pair between two
// heteroatoms except B-N; a molecule with an N-N or N-O bond has no block
// in it.
const char* const streitwieser = R"(# Streitwieser 1961, recommended heteroatom parameters
name streitwieser
type C    0    1
type C+   0    0   like C
type C-   0    2   like C
type B   -1    0
type N1   0.5  1
type N2   1.5  2
type N+   2    1
type O1   1    1
type O2   2    2
type O+   2.5  1
# Thiophene-type S rests on one transcription only, which calls it a
# common teaching value.
type S2   1.5  2
type F    3    2
type Cl   2    2
type Br   1.5  2
# Methyl group as a two-electron pseudo-heteroatom (heteroatom model).
type Me   2    2
# Anions on a pi atom: the values of O1 and N1 with two electrons (no value
# in the book; the carbonyl-O choice of the tools that type O-).
type O-   1    2   like O1
type N-   0.5  2   like N1
# Nitro group and N-oxide as their neutral form, with J. Julg's (Chimie
# quantique, Dunod 1967) values for the N-O group of nitro compounds:
# N 1.7, O 0.4, k(C-N) 0.6, k(N-O) 0.9, the only published set for it.
type Nx   1.7  2
type Ox   0.4  1
# Iodine: Derflinger and Lischka (1969), the only set with iodine.
type I    0.78 2
pair C  C   1
pair C  B   0.7
pair B  N2  0.8
pair C  N1  1
pair C  N2  0.8
pair C  N+  1
pair C  O1  1
pair C  O2  0.8
pair C  O+  1
pair C  S2  0.6
pair C  F   0.7
pair C  Cl  0.4
pair C  Br  0.3
pair C  Me  0.7
pair C  Nx  0.6
pair Nx Ox  0.9
pair C  I   0.19
)";

// F. A. Van-Catledge, "A Pariser-Parr-Pople-based set of Hueckel molecular
// orbital parameters", J. Org. Chem. 45 (1980) 4801, the table A. Rauk's
// Orbital Interaction Theory of Organic Chemistry (2001) reproduces, in the
// sign convention of beta units. N+, O+, Br and the methyl group are not in
// it; they are added with Streitwieser's (1961) values and pairs to C only.
const char* const van_catledge = R"(# Van-Catledge 1980 (as reproduced by Rauk 2001)
name van-catledge
type C    0     1
type C+   0     0   like C
type C-   0     2   like C
type B   -0.45  0
type N1   0.51  1
type N2   1.37  2
type O1   0.97  1
type O2   2.09  2
type F    2.71  2
type Si   0     1
type P1   0.19  1
type P2   0.75  2
type S1   0.46  1
type S2   1.11  2
type Cl   1.48  2
)"
R"(pair C  C  1.00
pair C  B  0.73
pair B  B  0.87
pair C  N1 1.02
pair B  N1 0.66
pair N1 N1 1.09
pair C  N2 0.89
pair B  N2 0.53
pair N1 N2 0.99
pair N2 N2 0.98
pair C  O1 1.06
pair B  O1 0.60
pair N1 O1 1.14
pair N2 O1 1.13
pair O1 O1 1.26
pair C  O2 0.66
pair B  O2 0.35
pair N1 O2 0.80
pair N2 O2 0.89
pair O1 O2 1.02
pair O2 O2 0.95
pair C  F  0.52
pair B  F  0.26
pair N1 F  0.65
pair N2 F  0.77
pair O1 F  0.92
pair O2 F  0.94
pair F  F  1.04
pair C  Si 0.75
pair B  Si 0.57
pair N1 Si 0.72
pair N2 Si 0.43
pair O1 Si 0.65
pair O2 Si 0.24
pair F  Si 0.17
pair Si Si 0.64
pair C  P1 0.77
pair B  P1 0.53
pair N1 P1 0.78
pair N2 P1 0.55
pair O1 P1 0.75
pair O2 P1 0.31
pair F  P1 0.21
pair Si P1 0.62
pair P1 P1 0.63
pair C  P2 0.76
pair B  P2 0.54
pair N1 P2 0.81
pair N2 P2 0.64
pair O1 P2 0.82
pair O2 P2 0.39
pair F  P2 0.22
pair Si P2 0.52
pair P1 P2 0.58
pair P2 P2 0.63
pair C  S1 0.81
pair B  S1 0.51
pair N1 S1 0.83
pair N2 S1 0.68
pair O1 S1 0.84
pair O2 S1 0.43
pair F  S1 0.28
pair Si S1 0.61
pair P1 S1 0.65
pair P2 S1 0.65
pair S1 S1 0.68
pair C  S2 0.69
pair B  S2 0.44
pair N1 S2 0.78
pair N2 S2 0.73
pair O1 S2 0.85
pair O2 S2 0.54
pair F  S2 0.32
pair Si S2 0.40
pair P1 S2 0.48
pair P2 S2 0.60
pair S1 S2 0.58
pair S2 S2 0.63
pair C  Cl 0.62
pair B  Cl 0.41
pair N1 Cl 0.77
pair N2 Cl 0.80
pair O1 Cl 0.88
pair O2 Cl 0.70
pair F  Cl 0.51
pair Si Cl 0.34
pair P1 Cl 0.35
pair P2 Cl 0.55
pair S1 Cl 0.52
pair S2 Cl 0.59
pair Cl Cl 0.68
# Added with Streitwieser's values, bonded to C only. Toward another
# heteroatom (diazonium N+=N, an N+ or O+ beside N or O) the charged N and
# O take the k of the neutral one-electron N and O: no published value.
type N+   2     1   like N1
type O+   2.5   1   like O1
type Br   1.5   2
type Me   2     2
pair C  N+ 1
pair C  O+ 1
pair C  Br 0.3
pair C  Me 0.7
# Anions on a pi atom: the values of O1, N1, S1 with two electrons (no
# value in the paper; the carbonyl-O choice of the tools that type O-).
type O-   0.97  2   like O1
type N-   0.51  2   like N1
type S-   0.46  2   like S1
# Nitro group and N-oxide as their neutral form inside the set's own
# table: the N an N2 (lone pair, two electrons), each O an O1.
type Nx   1.37  2   like N2
type Ox   0.97  1   like O1
# Iodine: Derflinger and Lischka (1969), the only set with iodine.
type I    0.78  2
pair C  I  0.19
)";

}  // namespace

const char* builtin_text(const std::string& name) {
  if (name == "streitwieser") return streitwieser;
  if (name == "van-catledge") return van_catledge;
  return nullptr;
}

std::optional<param_set> builtin_set(const std::string& name) {
  const char* text = builtin_text(name);
  if (!text) return std::nullopt;
  return parse_params(text, name);
}

}  // namespace orbset::deck
