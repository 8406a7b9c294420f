#!/usr/bin/python3
"""The peer of orbset-deck in the benchmark: the same typing written in a few
lines of Python with RDKit, single-threaded. Reads SMILES lines, writes the
deck to standard output and one line per skipped molecule to standard error.

    deck_peer.py PARAMS.txt FILE.smi > deck

PARAMS.txt is a set in orbset-deck's parameter format (orbset-deck
--print-params van-catledge). The deck comes out byte for byte as
orbset-deck's with the same set and default options, so both do the same
work."""
import sys
from rdkit import Chem, RDLogger

RDLogger.DisableLog("rdApp.*")
OPS = (Chem.SANITIZE_ALL ^ Chem.SANITIZE_SYMMRINGS ^ Chem.SANITIZE_SETAROMATICITY
       ^ Chem.SANITIZE_SETCONJUGATION ^ Chem.SANITIZE_SETHYBRIDIZATION ^ Chem.SANITIZE_CLEANUPCHIRALITY)
HAL = (9, 17, 35, 53)

types, pairs, like = {}, {}, {}
for line in open(sys.argv[1]):
    w = line.split("#")[0].split()
    if w and w[0] == "type":
        types[w[1]] = (float(w[2]), int(w[3]))
        like[w[1]] = w[5] if len(w) == 6 else w[1]
    elif w and w[0] == "pair":
        pairs[frozenset((w[1], w[2]))] = float(w[3])

def k_of(a, b):
    for x, y in ((a, b), (like[a], b), (a, like[b]), (like[a], like[b])):
        if frozenset((x, y)) in pairs:
            return pairs[frozenset((x, y))]

def field(v):
    s = f"{int(v)}." if v == int(v) else repr(v)
    return s.rjust(5)

def hyper(a):
    z, d = a.GetAtomicNum(), a.GetTotalDegree()
    return a.GetFormalCharge() == 0 and ((z == 16 and d >= 3) or (z == 15 and d >= 4) or (z in HAL and d >= 2))

def core_type(a):
    z, q, d = a.GetAtomicNum(), a.GetFormalCharge(), a.GetTotalDegree()
    t = {(6, 0): "C", (6, 1): "C+" if d == 3 else "C", (6, -1): "C-" if d == 3 else "C", (7, 0): "N1",
         (7, 1): "N+", (8, 0): "O1", (8, 1): "O+", (16, 0): "S1" if d == 1 else "S",
         (15, 0): "P1" if d <= 2 else "P", (14, 0): "Si", (5, 0): "B"}.get((z, q))
    return t or a.GetSymbol() + ("" if q == 0 else (str(abs(q)) if abs(q) > 1 else "") + ("-" if q < 0 else "+"))

def nbr_type(a):
    z, q, d = a.GetAtomicNum(), a.GetFormalCharge(), a.GetTotalDegree()
    t = {(7, 0, 3): "N2", (7, -1, 2): "N-", (8, 0, 2): "O2", (8, -1, 1): "O-", (16, 0, 2): "S2",
         (16, -1, 1): "S-", (15, 0, 3): "P2", (5, 0, 3): "B"}.get((z, q, d))
    return t or (a.GetSymbol() if z in HAL and q == 0 and d == 1 else None)

def blocks(mol):
    typ = {}
    for b in mol.GetBonds():
        x, y = b.GetBeginAtom(), b.GetEndAtom()
        if b.GetBondTypeAsDouble() >= 2 and not hyper(x) and not hyper(y):
            typ[x.GetIdx()] = typ[y.GetIdx()] = None
    for a in mol.GetAtoms():
        if a.GetAtomicNum() == 6 and a.GetTotalDegree() == 3 and (a.GetFormalCharge() or a.GetNumRadicalElectrons()):
            typ[a.GetIdx()] = None
    core = set(typ)
    for i in core:
        typ[i] = core_type(mol.GetAtomWithIdx(i))
    for a in mol.GetAtoms():
        if a.GetIdx() not in core and a.GetAtomicNum() != 1 and any(n.GetIdx() in core for n in a.GetNeighbors()):
            t = nbr_type(a)
            if t:
                typ[a.GetIdx()] = t
    seen, systems = set(), []
    for s in sorted(typ):
        if s in seen:
            continue
        comp, todo = [], [s]
        seen.add(s)
        while todo:
            i = todo.pop()
            comp.append(i)
            for n in mol.GetAtomWithIdx(i).GetNeighbors():
                if n.GetIdx() in typ and n.GetIdx() not in seen:
                    seen.add(n.GetIdx())
                    todo.append(n.GetIdx())
        if len(comp) > 1:
            systems.append(sorted(comp))
    return typ, systems

out, err = sys.stdout, sys.stderr
for number, line in enumerate(open(sys.argv[2]), 1):
    w = line.split(None, 1)
    if not w or w[0].startswith("#"):
        continue
    smiles, name = w[0], (w[1].strip() if len(w) > 1 else "")
    mol = Chem.MolFromSmiles(smiles, sanitize=False)
    try:
        if mol is None:
            raise ValueError("invalid SMILES")
        Chem.FastFindRings(mol)
        Chem.SanitizeMol(mol, OPS)
        typ, systems = blocks(mol)
        if not systems:
            raise ValueError("no pi centre")
        text = []
        for s, comp in enumerate(systems, 1):
            if len(comp) > 20:
                raise ValueError(f"a pi system of {len(comp)} centres")
            if any(typ[i] not in types for i in comp):
                raise ValueError("no parameter for a type")
            pos = {a: p for p, a in enumerate(comp)}
            n, a = len(comp), [[0.0] * len(comp) for _ in comp]
            for p, i in enumerate(comp):
                a[p][p] = types[typ[i]][0]
            for b in mol.GetBonds():
                i, j = b.GetBeginAtomIdx(), b.GetEndAtomIdx()
                if i in pos and j in pos:
                    k = k_of(typ[i], typ[j])
                    if k is None:
                        raise ValueError("no k for a pair")
                    a[max(pos[i], pos[j])][min(pos[i], pos[j])] = k
            suffix = f" [{s}/{len(systems)}]" if len(systems) > 1 else ""
            text.append((name or smiles)[:68 - len(suffix)] + suffix + "\n")
            text.append(f"{n:3d}{sum(types[typ[i]][1] for i in comp):3d}\n")
            text.extend("".join(field(a[r][c]) for c in range(r + 1)) + "\n" for r in range(n))
        out.write("".join(text))
    except (ValueError, Chem.rdchem.MolSanitizeException) as e:
        err.write(f"{sys.argv[2]}:{number}: skipped: {e}\n")
