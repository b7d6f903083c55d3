"""What the kit reads for a stand-in: an input pair written by the tests' own pair writer (sizes,
densities and header words in both number formats), header words copied into the stand-in's
output pair, and the program's ".auto" defaults by the front end's line rule; and the refusals
of each."""
import numpy as np
import pytest

import korvex_pair as kp
import kxgui
import standin_run as sr

WHITE = " \t\n\v\f\r"


@pytest.fixture
def probe(tmp_path):
    root = kxgui.TestRoot(tmp_path / "root")
    prog = root.add_standin("zuno/kx_pairprobe.e", sr.kxtest.driver("kx_pairprobe"))
    work = tmp_path / "work"
    work.mkdir()

    def run(*answers):
        r = sr.typed([prog], work, list(answers) + ["*"], sr.env({"KORVEX_ROOT": str(root.path)}))
        lines = [l.split() for l in r.out.splitlines() if l.startswith(" ") and len(l.split()) > 1]
        return r, lines

    run.root, run.work = root, work
    return run


def words_of(lines, tag):
    return [w[1:] for w in lines if w[0] == tag]


# element type, number format, densities
PAIRS = [
    ("INTG", kp.LITTLE, lambda rng, shape: rng.integers(-3000, 3000, shape).astype(np.int16)),
    ("REAL", kp.BIG, lambda rng, shape: rng.normal(size=shape).astype(np.float32)),
    ("PACK", kp.BIG, lambda rng, shape: rng.integers(0, 256, shape).astype(np.uint8)),
]


@pytest.mark.parametrize("etype,realtype,make", PAIRS, ids=[p[0] for p in PAIRS])
def test_an_input_pair_its_words_and_the_words_copied_to_the_output(probe, etype, realtype, make):
    rng = np.random.default_rng(7)
    data = [make(rng, (5, 7)) for _ in range(3)]
    headers = [{"NUMFRAME": 3, "PUPSIZE": 40 + loc, "PLOWSIZE": 10 + loc, "PIXSIZE": 1.25 * loc}
               for loc in (1, 2, 3)]
    kp.write_pair(probe.work / "mics", data, etype=etype, realtype=realtype, headers=headers)
    r, lines = probe("mics", "74,75,76,123", "out", "NO")
    assert r.status == 0, r.out
    assert words_of(lines, "SIZE") == [["5", "7", "3", etype]]
    shown = {(int(loc), int(n)): float(v) for loc, n, v in words_of(lines, "WORD")}
    for loc, h in enumerate(headers, 1):
        assert shown[(loc, 74)] == 3 and shown[(loc, 75)] == h["PUPSIZE"] and shown[(loc, 76)] == h["PLOWSIZE"]
        assert shown[(loc, 123)] == h["PIXSIZE"]
    for loc, values in enumerate(words_of(lines, "DATA"), 1):
        assert int(values[0]) == loc
        assert np.array_equal(np.array([float(v) for v in values[1:]]), data[loc - 1].astype(np.float64).ravel())
    # the output: the input's sizes, its own numbers, and the copied words in every location
    out = kp.read_pair(probe.work / "out")
    assert len(out.locations) == 3
    for loc, h in zip(out.locations, headers):
        assert loc.data.shape == (5, 7) and loc.header["TYPE"] == "REAL"
        assert (loc.header["NUMFRAME"], loc.header["PUPSIZE"], loc.header["PLOWSIZE"]) == (3, h["PUPSIZE"], h["PLOWSIZE"])
        assert loc.header["PIXSIZE"] == h["PIXSIZE"]
    # the input is left as it was
    assert [l.header["PUPSIZE"] for l in kp.read_pair(probe.work / "mics").locations] == [41, 42, 43]


REFUSALS = [
    ("a word that lays out the pair", "13", "**ERROR: Header word 13 cannot be copied into out"),
    ("a text word", "30", "**ERROR: Header word 30 holds text"),
    ("no such word", "257", "**ERROR: No header word 257"),
]


@pytest.mark.parametrize("what,words,message", REFUSALS, ids=[r[0] for r in REFUSALS])
def test_words_that_cannot_be_copied_leave_no_output(probe, what, words, message):
    kp.write_pair(probe.work / "mics", np.ones((4, 4), np.float32))
    r, _ = probe("mics", words, "out", "NO")
    assert r.status == 1 and message in r.out, r.out
    assert not (probe.work / "out.hed").exists() and not (probe.work / "out.img").exists()


def test_a_missing_or_damaged_input_pair_ends_the_run(probe):
    r, _ = probe("nothing", "-", "-", "NO")
    assert r.status == 1 and "**ERROR: Cannot open the input image file nothing" in r.out, r.out
    kp.write_pair(probe.work / "short", np.ones((8, 8), np.float32))
    img = probe.work / "short.img"
    img.write_bytes(img.read_bytes()[:100])
    r, lines = probe("short", "-", "-", "NO")
    assert r.status == 1 and "**ERROR" in r.out, r.out
    assert words_of(lines, "DATA") == []


AUTO = (
    "! Defaults of the probe, with every kind of line\n"
    "OUTPUT_SUFFIX:   _mic   ! the name part\n"
    "OUTPUT_SUFFIX : with a blank before the colon\n"
    " LEAD: lead\n"
    "REAL_KEY: 2.5e1xyz\n"
    "INT_KEY: 42.9\n"
    "TEXT_KEY:a value: with a colon\n"
    "NOCOLON ! a comment\n"
    "BANG!before: the colon ! stays\n"
    "REPEAT: first\n"
    "REPEAT: last\n"
    "EMPTY:\n"
    "\n"
    "CRLF: crlf\r\n"
    "TABS:\tspaced\t \n"
    "last line without its end"
)


def auto_rule(text):
    """The front end's line rule, as its documents give it (a carriage return before the line feed
    ends the line, an empty key is no entry)."""
    entries = {}
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for line in lines:
        if line.endswith("\r"):
            line = line[:-1]
        key, colon, rest = line.partition(":")
        if not key:
            continue
        if not colon:
            entries[line] = line.split("!", 1)[0].strip(WHITE)
            continue
        bang = line.find("!")
        entries[key] = (rest if bang < 0 or bang < len(key) else line[len(key) + 1:bang]).strip(WHITE)
    return entries


def unhex(w):
    return "" if w == "-" else bytes.fromhex(w).decode("latin-1")


@pytest.mark.parametrize("key,text,real,integer", [
    ("REAL_KEY", "2.5e1xyz", 25.0, 2),
    ("INT_KEY", "42.9", 42.9, 42),
    ("TEXT_KEY", "a value: with a colon", 0.0, 0),
    ("OUTPUT_SUFFIX", "_mic", 0.0, 0),
    ("REPEAT", "last", 0.0, 0),
    ("EMPTY", "", 0.0, 0),
    ("MISSING", "fallback", -1.5, -7),
])
def test_auto_file_by_the_line_rule(probe, key, text, real, integer):
    probe.root.add_file("zuno/kx_pairprobe.auto", AUTO)
    r, lines = probe("-", key)
    assert r.status == 0, r.out
    entries = {unhex(k): unhex(v) for k, v in words_of(lines, "AUTO")}
    assert entries == auto_rule(AUTO)
    assert entries["OUTPUT_SUFFIX"] == "_mic" and entries["NOCOLON ! a comment"] == "NOCOLON"
    assert entries["BANG!before"] == "the colon ! stays" and entries["CRLF"] == "crlf"
    ((shown_text, shown_real, shown_integer),) = words_of(lines, "LOOKUP")
    assert (unhex(shown_text), float(shown_real), int(shown_integer)) == (text, real, integer)


def test_a_missing_auto_file_ends_the_run(probe):
    probe.root.remove("zuno/kx_pairprobe.auto")
    r, _ = probe("-", "ANY")
    assert r.status == 1, r.out
    assert "**ERROR: Defaults file %s: not found" % (probe.root / "zuno" / "kx_pairprobe.auto") in r.out


def driver_runner(tmp_path, name):
    """The test driver `name` installed as zuno/<name>.e, run in a work folder with its answers."""
    root = kxgui.TestRoot(tmp_path / "root")
    prog = root.add_standin("zuno/%s.e" % name, sr.kxtest.driver(name))
    work = tmp_path / "work"
    work.mkdir()

    def run(*answers):
        return sr.typed([prog], work, list(answers) + ["*"], sr.env({"KORVEX_ROOT": str(root.path)}))

    run.work = work
    return run


@pytest.fixture
def writer(tmp_path):
    return driver_runner(tmp_path, "kx_pairwrite")


def test_an_output_pair_holds_each_image_with_its_statistics(writer):
    rng = np.random.default_rng(3)
    data = [rng.normal(size=(6, 4)).astype(np.float32) for _ in range(3)]
    data[1][2, 1] = np.nan   # left out of the statistics
    kp.write_pair(writer.work / "mics", data, headers=[{"PUPSIZE": 10 + k} for k in range(3)])
    r = writer("mics", "out")
    assert r.status == 0, r.out
    out = kp.read_pair(writer.work / "out")
    assert len(out.locations) == 3
    for k, (loc, d) in enumerate(zip(out.locations, data)):
        want = 2 * d.astype(np.float64) + 1
        assert loc.header["TYPE"] == "REAL" and loc.data.shape == (6, 4)
        assert (loc.header["NUMFRAME"], loc.header["PUPSIZE"]) == (7, 10 + k)   # set, and copied after close
        assert loc.header["NUMCLS"] == pytest.approx(2.5)
        assert np.allclose(loc.data, want, equal_nan=True)
        finite = want[np.isfinite(want)]
        for word, value in (("AVDENS", finite.mean()), ("SIGMA", finite.std()), ("DENSMAX", finite.max()), ("DENSMIN", finite.min())):
            assert loc.header[word] == pytest.approx(value, rel=1e-5, abs=1e-6), word


def test_an_output_pair_that_cannot_be_written_is_not_left_behind(writer):
    kp.write_pair(writer.work / "mics", np.ones((4, 4), np.float32))
    r = writer("mics", "no_such_dir/out")
    assert r.status == 1 and "**ERROR: Cannot write the image pair no_such_dir/out" in r.out, r.out
    assert not (writer.work / "no_such_dir").exists()
    assert not [p for p in writer.work.iterdir() if p.name.startswith("out")]


@pytest.fixture
def volume_writer(tmp_path):
    return driver_runner(tmp_path, "kx_volumewrite")


@pytest.mark.parametrize("sections, volumes, images, ok", [
    (3, 2, 0, True),      # six images as two volumes of three sections
    (6, 1, 0, True),
    (3, 2, 5, False),     # one image short of the volumes it names
    (0, 2, 0, False),     # no sections
])
def test_a_volume_pair_holds_its_layout_and_takes_copied_words(volume_writer, sections, volumes, images, ok):
    data = [np.full((4, 5), k, np.float32) for k in range(6)]
    kp.write_pair(volume_writer.work / "mics", data, headers={"PIXSIZE": 1.25})
    r = volume_writer("mics", "vols", str(sections), str(volumes), str(images))
    if not ok:
        assert r.status == 1 and "**ERROR" in r.out, r.out
        assert not [p for p in volume_writer.work.iterdir() if p.name.startswith("vols")]
        return
    assert r.status == 0, r.out
    out = kp.read_pair(volume_writer.work / "vols")
    assert (out.headers[0]["IZLP"], out.headers[0]["I4LP"]) == (sections, volumes)
    assert [h["PIXSIZE"] for h in out.headers] == [pytest.approx(1.25)] * 6
    assert np.array_equal(out.stack(), np.stack(data).astype(out.stack().dtype))
