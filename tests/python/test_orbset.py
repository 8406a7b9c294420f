"""The orbset Python module: the exact solver's bits against orbset-export's
JSON, the stack on several threads, the deck reader's errors, the whole run
against the program, and what bad arguments, traps and refusals do."""
import ctypes
import json
import math
import os
import platform
import shutil
import subprocess
import sys

import numpy as np
import pytest

import orbset

SOURCE = os.environ["ORBSET_SOURCE_DIR"]
EXAMPLE_DECK = os.path.join(SOURCE, "examples", "ORBSET.DAT")


def bits(a):
    return np.asarray(a, dtype=np.float32).view(np.uint32)


def chain(n):
    h = np.zeros((n, n))
    for i in range(n - 1):
        h[i + 1, i] = 1.0
    return h


def export_records(deck):
    out = subprocess.run([os.environ["ORBSET_EXPORT_EXE"], "--json", "-", deck],
                         check=True, capture_output=True, text=True).stdout
    return [json.loads(line) for line in out.splitlines()]


def test_solve_gives_the_bits_of_orbset_export():
    records = export_records(EXAMPLE_DECK)
    blocks = list(orbset.read_deck(EXAMPLE_DECK))
    assert len(blocks) == len(records) == 5
    for block, record in zip(blocks, records):
        r = orbset.solve(block.h, block.ne, block.title)
        assert r.end == "normal"
        # JSON numbers are the shortest texts that read back as the same
        # float32, so the bits compare exactly.
        for key in ("energies", "coefficients", "bond_orders", "populations"):
            np.testing.assert_array_equal(bits(getattr(r, key)), bits(record[key]), err_msg=key)
        assert bits(r.total_energy) == bits(record["total_energy"])
        assert bits(r.electron_sum) == bits(record["electron_sum"])
        assert list(r.occupations) == record["occupations"]
        mine = r.to_dict()
        for key in ("homo", "lumo", "somo", "gap", "degenerate", "open_shell_degenerate",
                    "charges", "charges_note", "free_valence", "occupations_averaged", "populations_averaged",
                    "charges_averaged", "free_valence_averaged", "bond_orders_averaged",
                    "title", "order", "electrons", "end", "flags"):
            assert mine[key] == record[key], key
            if key not in ("title", "order", "electrons", "end"):
                assert getattr(r, key) == record[key], key


def test_textbook_values():
    # Butadiene: levels ±(√5 ± 1)/2, bond orders 2/√5 and 1/√5.
    r = orbset.solve(chain(4), 4)
    phi = (1 + math.sqrt(5)) / 2
    np.testing.assert_allclose(r.energies, [-phi, -1 / phi, 1 / phi, phi], atol=2e-6)
    assert r.bond_orders[1, 0] == pytest.approx(2 / math.sqrt(5), abs=2e-6)
    assert r.bond_orders[2, 1] == pytest.approx(1 / math.sqrt(5), abs=2e-6)
    assert (r.homo, r.lumo) == (2, 3)
    assert r.gap == pytest.approx(2 / phi, abs=2e-6)
    assert r._repr_svg_().lstrip().startswith(("<svg", "<?xml"))


def test_an_open_shell_among_degenerate_levels_is_averaged():
    # The benzene cation: five electrons, three of them in the degenerate
    # pair at x = -1. Which two orbitals the solver gives that pair is its
    # own choice, so the raw populations are uneven; averaged over the pair
    # the ring is even again, 5/6 an electron a centre, a charge of 1/6.
    h = np.eye(6, k=-1)
    h[5, 0] = 1
    r = orbset.solve(h, 5)
    assert r.open_shell_degenerate and r.degenerate == [[2, 3], [4, 5]]
    assert r.occupations_averaged == [2, 1.5, 1.5, 0, 0, 0]
    np.testing.assert_allclose(r.populations_averaged, [5 / 6] * 6, atol=1e-6)
    np.testing.assert_allclose(r.charges_averaged, [1 / 6] * 6, atol=1e-6)
    # Free valence: √3 less the two bonds' averaged orders, each 1/3 from
    # the full lowest level and 1.5 × 1/6 from the pair.
    np.testing.assert_allclose(r.free_valence_averaged, [math.sqrt(3) - 2 * (1 / 3 + 1 / 4)] * 6, atol=1e-6)
    assert all(r.to_dict()[k] == getattr(r, k) for k in ("occupations_averaged", "populations_averaged",
                                                          "charges_averaged", "free_valence_averaged"))


def test_solve_many_equals_solve_on_any_number_of_threads():
    rng = np.random.default_rng(7)
    # 200 blocks: the threads share several batches, the last one short.
    stack = np.zeros((200, 12, 12))
    for m in range(200):
        for i in range(11):
            stack[m, i + 1, i] = 1.0
        stack[m, 11, 0] = rng.uniform(0.2, 1.0)          # close the ring, weakly
        np.fill_diagonal(stack[m], rng.uniform(-1, 1, 12) * (rng.uniform() < 0.5))
    electrons = rng.integers(0, 25, 200)
    one = orbset.solve_many(stack, electrons, threads=1)
    three = orbset.solve_many(stack, electrons, threads=3)
    for key in ("energies", "total_energy", "coefficients", "bond_orders", "populations", "electron_sum"):
        np.testing.assert_array_equal(bits(getattr(one, key)), bits(getattr(three, key)), err_msg=key)
    assert one.ends == three.ends == ["normal"] * 200
    # A float64 stack in C order is read in place and rounded block by
    # block; float32 and any other layout go through numpy's cast: the same
    # bits either way (the weak bonds and the diagonals are not floats).
    for other in (stack.astype(np.float32), np.asfortranarray(stack)):
        again = orbset.solve_many(other, electrons, threads=2)
        for key in ("energies", "coefficients", "bond_orders"):
            np.testing.assert_array_equal(bits(getattr(one, key)), bits(getattr(again, key)), err_msg=key)
    for m in (0, 17, 131, 199):
        r = orbset.solve(stack[m], int(electrons[m]))
        np.testing.assert_array_equal(bits(r.coefficients), bits(one.coefficients[m]))
        assert bits(r.total_energy) == bits(one.total_energy[m])


def test_bad_arguments_raise():
    cases = [
        (lambda: orbset.solve(np.zeros((3, 2)), 2), ValueError),
        (lambda: orbset.solve(np.zeros((21, 21)), 2), ValueError),
        (lambda: orbset.solve(np.zeros((0, 0)), 0), ValueError),
        (lambda: orbset.solve(np.zeros((2, 2, 2)), 2), ValueError),
        (lambda: orbset.solve([["a", "b"], ["c", "d"]], 2), ValueError),
        (lambda: orbset.solve(np.zeros((2, 2)), "two"), TypeError),
        (lambda: orbset.solve(np.zeros((2, 2)), 2, "x" * 69), ValueError),
        (lambda: orbset.solve_many(np.zeros((2, 3, 3)), [1, 2, 3]), ValueError),
        (lambda: orbset.solve_many(np.zeros((2, 3, 3)), 2, threads=0), ValueError),
        # counts that are not integers, which a cast would cut or read
        (lambda: orbset.solve_many(np.zeros((2, 3, 3)), 2.5), TypeError),
        (lambda: orbset.solve_many(np.zeros((2, 3, 3)), np.array([2.9, 1.1])), TypeError),
        (lambda: orbset.solve_many(np.zeros((2, 3, 3)), "2"), TypeError),
        (lambda: orbset.solve_many(np.zeros((3, 3)), 2), ValueError),
        # numpy would drop the imaginary parts and solve another matrix
        (lambda: orbset.solve(np.eye(2) + 1j * np.array([[0, 1], [-1, 0]]), 2), TypeError),
        (lambda: orbset.solve_many(np.zeros((2, 3, 3), dtype=complex), 2), TypeError),
        # what RDKit's readers give for a structure they could not read
        (lambda: orbset.from_mol(None), TypeError),
        (lambda: orbset.from_mol("c1ccccc1"), TypeError),
    ]
    for call, error in cases:
        with pytest.raises(error):
            call()


def float_state():
    """The calling thread's rounding mode and enabled traps, and on x86-64
    the x87 control word and the SSE control register."""
    libm = ctypes.CDLL("libm.so.6")
    state = [libm.fegetround(), libm.fegetexcept()]
    if platform.machine() == "x86_64":
        env = (ctypes.c_ubyte * 32)()
        libm.fegetenv(env)
        state += [bytes(env[0:2]), bytes(env[28:30])]  # control word; MXCSR's low half (masks, rounding)
    return state


def test_trap_and_refusal_end_one_result_and_leave_the_interpreter_as_it_was():
    before = float_state()
    trap = orbset.solve([[1e30, 0], [1e30, 1e30]], 2)
    assert trap.end == "trap" and "overflow" in trap.reason and trap.energies is None
    assert trap.trap == "overflow"
    # 1e-40 is below the 32-bit normal range: its own card's store traps.
    tiny = orbset.solve([[1e-40, 0], [1, 0]], 2)
    assert tiny.end == "trap" and tiny.trap == "underflow"
    assert orbset.solve(chain(2), 2).trap is None
    refused = orbset.solve(chain(2), 5)
    assert refused.end == "refused" and refused.reason and refused.coefficients is None
    assert refused.trap is None
    not_finite = orbset.solve([[0, 0], [np.inf, 0]], 2)
    assert not_finite.end == "refused"
    many = orbset.solve_many(np.stack([chain(2), [[1e30, 0], [1e30, 1e30]]]), 2)
    assert many.ends == ["normal", "trap"] and math.isnan(many.total_energy[1])
    assert many.traps == [None, "overflow"]
    assert float_state() == before
    # Python's own arithmetic goes on as ever: overflow to infinity, no trap.
    with np.errstate(over="ignore"):
        assert np.float32(1e30) * np.float32(1e30) == np.inf
    assert 1e308 * 10 == math.inf
    assert 5e-324 / 2 == 0.0


def test_deck_errors_carry_line_and_column(tmp_path):
    deck = tmp_path / "bad.dat"
    deck.write_bytes(b"ETHYLENE\n  X  2\n 0.0\n 1.0 0.0\n")
    with pytest.raises(orbset.DeckError) as e:
        list(orbset.read_deck(str(deck)))
    assert isinstance(e.value, ValueError)
    assert (e.value.line, e.value.column) == (2, 1)
    assert "order card" in e.value.where and e.value.why
    with pytest.raises(orbset.DeckError) as e:
        orbset.read_deck(str(tmp_path / "missing.dat"))
    assert e.value.line == 0


def test_run_writes_the_programs_report(tmp_path):
    program = tmp_path / "program"
    module = tmp_path / "module"
    for d in (program, module):
        d.mkdir()
        shutil.copy(EXAMPLE_DECK, d / "ORBSET.DAT")
    subprocess.run([os.environ["ORBSET_EXE"]], cwd=program, check=True)
    end = orbset.run(str(module / "ORBSET.DAT"), str(module / "ORBSET.OUT"))
    assert (end.end, end.status, end.trap) == ("normal", 0, None)
    assert (module / "ORBSET.OUT").read_bytes() == (program / "ORBSET.OUT").read_bytes()
    missing = orbset.run(str(tmp_path / "none" / "ORBSET.DAT"), str(tmp_path / "none" / "ORBSET.OUT"))
    assert (missing.end, missing.status, missing.trap) == ("error", 2, None) and missing.why
    # The block the solve() test traps on, as cards: the run ends there.
    (tmp_path / "trap.dat").write_bytes(b"HUGE\n  2  2\n1.E30\n1.E301.E30\n")
    trapped = orbset.run(str(tmp_path / "trap.dat"), str(tmp_path / "trap.out"))
    assert (trapped.end, trapped.trap) == ("trap", "overflow")


def test_the_documented_example_runs():
    out = subprocess.run([sys.executable, os.path.join(SOURCE, "docs", "python-example.py")],
                         check=True, capture_output=True, text=True).stdout
    assert "HOMO 2 LUMO 3" in out
    assert "NAPHTHALENE" in out


def deck_route(tmp_path, smiles):
    """orbset-deck's deck and map for the SMILES, then orbset-export's JSON."""
    (tmp_path / "in.smi").write_text(smiles + " molecule\n")
    subprocess.run([os.environ["ORBSET_DECK_EXE"], "-o", str(tmp_path / "d.dat"), "--map", str(tmp_path / "d.map"),
                    str(tmp_path / "in.smi")], check=True, capture_output=True)
    out = subprocess.run([os.environ["ORBSET_EXPORT_EXE"], "--map", str(tmp_path / "d.map"), "--json", "-",
                          str(tmp_path / "d.dat")], check=True, capture_output=True, text=True).stdout
    return [json.loads(line) for line in out.splitlines()]


@pytest.mark.parametrize("smiles", ["c1ccncc1", "C=CC=O", "c1cc[nH]c1", "C=CC=CC=C.C=C"])
def test_structures_solve_to_the_bits_of_the_deck_route(tmp_path, smiles):
    records = deck_route(tmp_path, smiles)
    systems = orbset.from_smiles(smiles)
    assert len(systems) == len(records)
    for system, record in zip(systems, records):
        r = system.solve()
        assert (r.order, r.electrons) == (record["order"], record["electrons"])
        for key in ("energies", "coefficients", "bond_orders"):
            np.testing.assert_array_equal(bits(getattr(r, key)), bits(record[key]), err_msg=key)
        assert r.charges == record["charges"]
        assert [c["type"] for c in record["centres"]] == system.types


def test_an_rdkit_molecule_types_as_its_smiles():
    from rdkit import Chem
    mol = Chem.MolFromSmiles("O=Cc1ccccc1")
    mol.SetProp("_Name", "benzaldehyde")
    [a] = orbset.from_mol(mol)
    [b] = orbset.from_smiles("O=Cc1ccccc1")
    assert a.title == "benzaldehyde"
    assert (a.types, a.atoms, a.electrons) == (b.types, b.atoms, b.electrons)
    np.testing.assert_array_equal(a.h, b.h)
    np.testing.assert_array_equal(bits(a.solve().energies), bits(b.solve().energies))
    assert a.coordinates.shape == (8, 2)


def test_c60_from_smiles_takes_the_general_solver():
    c60 = ("c12c3c4c5c1c1c6c7c2c2c8c3c3c9c4c4c%10c5c5c1c1c6c6c%11c7c2c2c7c8c3c3c8c9c4c4c9c%10"
           "c5c5c1c1c6c6c%11c2c2c7c3c3c8c4c4c9c5c1c1c6c2c3c41")
    [system] = orbset.from_smiles(c60)
    assert (system.n, system.electrons) == (60, 60)
    r = system.solve()
    assert r.solver == "general"
    # Fivefold HOMO at (1 - √5)/2, threefold LUMO at +0.139.
    np.testing.assert_allclose(r.energies[25:30], (1 - math.sqrt(5)) / 2, atol=1e-10)
    np.testing.assert_allclose(r.energies[30:33], 0.13856, atol=1e-5)
    assert (r.homo, r.lumo) == (30, 31)
    assert r.electron_sum == pytest.approx(60, abs=1e-9)
    assert np.count_nonzero(np.triu(r.bond_orders, 1)) == 90


def test_structures_refused_with_their_reason():
    for call in (lambda: orbset.from_smiles("C1CC"), lambda: orbset.from_smiles("C=C", params="no-such-set"),
                 lambda: orbset.from_smiles("C=[Se]")):
        with pytest.raises(ValueError):
            call()


def flake_sd(path, rows=32, cols=33):
    """A benzenoid flake of rows × cols centres (the honeycomb as a brick
    wall), written by RDKit as an SD record (V3000 beyond 999 atoms); its
    adjacency matrix beside it."""
    from rdkit import Chem
    m = Chem.RWMol()
    n = rows * cols
    adjacency = np.zeros((n, n))
    for _ in range(n):
        a = Chem.Atom(6)
        a.SetIsAromatic(True)
        m.AddAtom(a)
    for i in range(rows):
        for j in range(cols):
            c = i * cols + j
            for d in ([c + 1] if j + 1 < cols else []) + ([c + cols] if i + 1 < rows and (i + j) % 2 == 0 else []):
                m.AddBond(c, d, Chem.BondType.AROMATIC)
                adjacency[c, d] = adjacency[d, c] = 1
    mol = m.GetMol()
    Chem.SanitizeMol(mol)
    mol.SetProp("_Name", "flake")
    w = Chem.SDWriter(str(path))
    w.write(mol)
    w.close()
    return adjacency


def test_a_flake_of_1056_centres_from_an_sd_file_against_numpy(tmp_path):
    adjacency = flake_sd(tmp_path / "flake.sdf")
    out = subprocess.run([os.environ["ORBSET_EXPORT_EXE"], str(tmp_path / "flake.sdf")],
                         check=True, capture_output=True, text=True).stdout
    [record] = [json.loads(line) for line in out.splitlines()]
    assert (record["solver"], record["order"], record["end"]) == ("general", 1056, "normal")
    want = np.sort(-np.linalg.eigvalsh(adjacency))
    np.testing.assert_allclose(record["energies"], want, atol=1e-6)
    assert record["electron_sum"] == pytest.approx(1056, abs=1e-3)
