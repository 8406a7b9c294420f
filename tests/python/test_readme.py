"""The README's examples as it shows them: its first Python example, and
the records it shows orbset-export writing."""
import contextlib
import io
import json
import os
import subprocess

import numpy as np
import pytest

SOURCE = os.environ["ORBSET_SOURCE_DIR"]


def readme():
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        return f.read()


def test_the_readmes_example_solves_benzene():
    """The README's first Python example, run as it stands: it must compute
    benzene (a ring's closing bond belongs in the lower triangle too, or the
    ring is hexatriene), with Hückel's textbook levels in units of beta,
    x = -2, -1, -1, 1, 1, 2, and bond orders of 2/3 round the ring."""
    code = readme().split("## From Python", 1)[1].split("```python\n", 1)[1].split("```", 1)[0]
    scope = {}
    with contextlib.redirect_stdout(io.StringIO()) as printed:
        exec(code, scope)
    r = scope["r"]
    np.testing.assert_allclose(r.energies, [-2, -1, -1, 1, 1, 2], atol=1e-6)
    assert (r.homo, r.lumo) == (3, 4)
    for i in range(6):
        assert r.bond_orders[max(i, (i + 1) % 6), min(i, (i + 1) % 6)] == pytest.approx(2 / 3, abs=1e-6)
    assert printed.getvalue().strip()


def test_the_readmes_export_records_are_what_orbset_export_writes():
    """Each record the README shows after `$ orbset-export ... | jq`, key by
    key, against the program's own record of that block (the --map run
    where the line asks for it), from the source folder as the README
    runs it."""
    lines = readme().splitlines()
    runs, shown, current = {}, [], None
    for line in lines:
        if line.startswith("```"):
            current = None  # a record belongs to the command above it in its block
        elif line.startswith("$ orbset-export "):
            args = line.split("|")[0].split()[2:]  # after "$ orbset-export"
            key = tuple(args)
            if key not in runs:
                out = subprocess.run([os.environ["ORBSET_EXPORT_EXE"], *args], cwd=SOURCE, check=True,
                                     capture_output=True, text=True).stdout
                runs[key] = {r["title"]: r for r in map(json.loads, out.splitlines())}
            current = runs[key]
        elif line.startswith("{") and current is not None:
            shown.append((current, json.loads(line)))
    assert len(shown) == 6
    for records, record in shown:
        real = records[record["title"]]
        for k, v in record.items():
            assert v == (real[k][:1] if k == "centres" else real[k]), (record["title"], k)
