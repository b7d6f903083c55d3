"""The display dialogs run as a small dialogue program: their options, flags and corrections as
tables of answers, the colour-table choice, refused answers by run mode (asked again at the
terminal, exit 1 from answer files and in batch runs, "REDO:" in GUI wrapper mode) and the end
after ten failed cursor reads; never a hang."""
import re

import pytest

import kxtest

DRV = kxtest.driver("kx_dispdlg")
TAG = "dlgpy"


def run(tmp_path, spec, answers=None, args=(), batch=False, gui=False, dev=None, files=None, calls=1, env=None,
        timeout=30):
    for name, text in (files or {}).items():
        (tmp_path / name).write_text(text)
    marker_file = tmp_path / ("acc_" + TAG + ".gui")
    if gui:
        marker_file.write_text("")
    else:
        marker_file.unlink(missing_ok=True)
    e = {"KORVEX_PID": TAG, "KX_DLG": spec, "KX_DLG_CALLS": str(calls)}
    if dev:
        e["KX_DLG_DEV"] = dev
    if batch:
        e["KORVEX_BATCH"] = "1"
    e.update(env or {})
    return kxtest.run([DRV, *args], tmp_path, answers=answers, env=e, unset=() if batch else ("KORVEX_BATCH",),
                      timeout=timeout)


def results(r):
    """The items of each "DLG:" line, as dicts."""
    out = []
    for line in r.stdout.splitlines():
        at = line.find("DLG:")
        if at >= 0:
            out.append(dict(re.findall(r"(\w+)=(\[[^\]]*\]|\S+)", line[at + 4:])))
    return out


def stored(tmp_path):
    p = tmp_path / "_dsdlg.dff"
    if not p.exists():
        return {}
    return dict((l.split(":", 1)[0], l.split(":", 1)[1].strip()) for l in p.read_text().splitlines() if ":" in l)


def check(r, want, shown=(), not_shown=()):
    assert r.status == 0, r.stdout + r.stderr
    got = results(r)
    assert got, r.stdout
    for k, v in want.items():
        assert got[-1].get(k) == v, (k, got[-1], r.stdout)
    for text in shown:
        assert text in r.stdout, (text, r.stdout)
    for text in not_shown:
        assert text not in r.stdout, (text, r.stdout)


# ---- options, flags and corrections -------------------------------------------------------------

# (dialog and its starting values, answers, results wanted, texts shown, texts not shown)
CASES = [
    # picked coordinates: NO on the first call, the STORE toggle, PL, any other word
    ("ask_coord opt=X default=picks", ["NO"], {"asked": "1", "store": "0", "file": "[]"}, (),
     ("Output coordinate",)),
    ("ask_coord opt=STORE asked=1 store=1", [], {"asked": "1", "store": "0"}, (), ("Output coordinate",)),
    ("ask_coord opt=STORE asked=1 store=0 file=old default=picks", ["new"], {"store": "1", "file": "[new]"},
     ("Output coordinate (PLT) file",), ()),
    ("ask_coord opt=PLT asked=1 default=picks", [""], {"store": "1", "file": "[picks]"}, (), ()),
    ("ask_coord opt=ZZ asked=1 store=1", [], {"asked": "0", "store": "0"}, (), ("PLT",)),
    # location numbers
    ("ask_select opt=X default=locs", [""], {"asked": "1", "file": "[locs]"}, ("Output (PLT) file for loc#s",), ()),
    ("ask_select opt=STORE asked=1 default=locs", ["mine"], {"asked": "1", "file": "[mine]"}, (), ()),
    ("ask_select opt=X asked=1", [], {"asked": "0"}, (), ("loc#s",)),
    # grey values
    ("ask_greyvalues", ["INTERACTIVE", "0,0"],
     {"survey": "1", "local2d": "1", "global": "0", "window": "0", "header": "0"}, (), ("Mode of survey",)),
    ("ask_greyvalues", ["I", "10,200"], {"survey": "0", "local2d": "0", "black": "10", "white": "200"}, (), ()),
    ("ask_greyvalues volume=1", ["SURVEY", "", "SIGMA", "3"],
     {"survey": "1", "local3d": "1", "sigma": "1", "nsigma": "3", "window": "0"}, ("3D_LOCAL",), ()),
    ("ask_greyvalues", ["S", "3", "G", "M"], {"global": "1", "local3d": "0", "sigma": "0"},
     ("**ERROR: Option specified incorrectly",), ("3D_LOCAL",)),
    ("ask_greyvalues", ["HEADER"], {"survey": "1", "header": "1"}, (), ("Black, white",)),
    ("ask_greyvalues", ["XX", "I", "0,0"], {"survey": "1", "local2d": "1"},
     ("**ERROR: Option specified incorrectly",), ()),
    ("ask_greyvalues lo_l=1 hi_l=512 lo_c=1 hi_c=512", ["W", "2D", "M", "0,5000", "600,-3"],
     {"survey": "1", "window": "1", "local2d": "1", "ixs": "1", "iys": "512", "ixe": "512", "iye": "1"},
     (" Please specify the window to get the grey values:\n", "\n **WARNING: Y-coordinate corrected to:  512\n",
      "\n **WARNING: Y-coordinate corrected to:    1\n"), ("X-coordinate corrected",)),
    # start position
    ("ask_start last_l=512 last_c=512 img_l=100 img_c=64 mag=1", ["NO", "600,20", ""],
     {"set": "1", "second": "0", "line": "412", "column": "20"},
     (" **WARNING: X-coordinate corrected to:  412\n\n",), ("Y-coordinate",)),
    ("ask_start last_l=512 last_c=512 img_l=100 img_c=64 mag=2", ["NO", "0,700", ""],
     {"line": "1", "column": "384"}, (" **WARNING: Y-coordinate corrected to:  384\n",), ()),
    # an image larger than the screen is not moved before the first line
    ("ask_start last_l=512 last_c=512 img_l=600 img_c=64 mag=1", ["NO", "700,5", ""], {"line": "1", "column": "5"},
     (" **WARNING: X-coordinate corrected to:    1\n",), ()),
    # texts
    ("ask_text opt=TEXT", ["Hello there", "NO", "600,10", "100,10", "V", "A"],
     {"asked": "1", "vertical": "1", "before": "1", "after": "0", "line": "100", "column": "10",
      "text": "[Hello there]", "length": "11"},
     ("**ERROR: Position outside of the display window", "Text position relative to this point"), ()),
    ("ask_text opt=POSITION asked=1 text=kept", ["NO", "5,6"], {"line": "5", "column": "6", "text": "[kept]"}, (),
     ("TEXT to be displayed", "How to display")),
    ("ask_text opt=MODE asked=1 vertical=1", ["H", "L"], {"vertical": "0", "before": "1", "after": "0"}, (),
     ("TEXT to be", "Use cursor")),
    ("ask_text opt=WRITE asked=1", ["abc"], {"text": "[abc]", "length": "3"}, (), ("Use cursor",)),
    ("ask_text opt=TEXT asked=1", [], {"asked": "0"}, (), ("TEXT",)),
    # screen fields
    ("ask_scan img_l=1024 img_c=1024 scr_l=768 scr_c=1024", ["1", "10", "5"],
     {"scan": "1", "field": "1", "fl": "2", "fc": "1", "pixels": "10", "number": "2"},
     (": \n There are  2  x  1  fields (subimages)\n",), ()),
    ("ask_scan img_l=1024 img_c=1024 scr_l=768 scr_c=1024", ["0.5"], {"scan": "0", "field": "0", "overlap": "0"},
     (": \n **ERROR: Option SCAN does not make sense.\n          There is only one sub-image.\n",), ()),
    ("ask_scan img_l=1024 img_c=1024 scr_l=768 scr_c=1024", ["1", "768", "10", "1"], {"fl": "2", "pixels": "10"},
     (" **ERROR: The overlap has to be smaller than the screen (768 pixels)\n",), ()),
    ("ask_scan img_l=2000 img_c=3000 scr_l=768 scr_c=1024", ["1", "0", "4"], {"fl": "3", "fc": "3"}, (), ()),
    ("ask_scan img_l=1024 img_c=1024 scr_l=768 scr_c=1024", ["0", "1", "10", "-4"], {"fl": "2", "number": "1"},
     (" **ERROR: The scale factor has to be > 0\n",), ()),
    ("ask_scan opt=FIELD scan=1 scale=1 pixels=10 img_l=1024 img_c=1024 scr_l=768 scr_c=1024", ["9"],
     {"field": "1", "overlap": "0", "number": "2"}, (), ("Overlap", "Scale")),
    ("ask_scan opt=OVERLAP scan=1 scale=1 pixels=10 img_l=1024 img_c=1024 scr_l=768 scr_c=1024", ["20"],
     {"field": "0", "overlap": "1", "pixels": "20"}, (), ("desired field",)),
    ("ask_scan opt=X scan=1", [], {"scan": "0", "field": "0", "overlap": "0"}, (), ("Scale",)),
    # profile and zoom
    ("ask_profile off_l=100 off_c=100 mag=2 img_l=512 img_c=512", ["NO", "0.3,700", "600,2"],
     {"asked": "1", "sl": "1", "sc": "512", "el": "512", "ec": "2"}, (), ()),
    ("ask_profile asked=1", [], {"asked": "0"}, (), ("profile",)),
    ("ask_zoom disp_w=512 scr_l=1 scr_c=1 img_l=1 img_c=1 mag=1", ["NO", "256,256", "0", "0"],
     {"zoom": "1", "mouse": "0", "width": "128", "area": "[192,320,192,320]", "factor": "4"},
     (": \n  The zoom area to has be specified.\n   Please use SCREEN coordinates\n\n",), ("ATTENTION",)),
    ("ask_zoom opt=FACTOR zoom=1 mag=2", ["0"], {"zoom": "1", "factor": "8"}, (), ("Width", "cursor")),
    ("ask_zoom opt=WIDTH zoom=1 cl=100 cc=100 disp_w=512 scr_l=1 scr_c=1 img_l=1 img_c=1 mag=1", ["7", "2"],
     {"width": "7", "area": "[97,103,97,103]", "factor": "2"}, (), ("Use cursor",)),
    ("ask_zoom opt=AREA zoom=1 width=20 disp_w=512 scr_l=11 scr_c=21 img_l=5 img_c=5 mag=2", ["NO", "60,70", "1"],
     {"width": "20", "area": "[25,35,25,35]", "factor": "2"}, (), ("Width",)),
    ("ask_zoom disp_w=512 scr_l=1 scr_c=1 img_l=1 img_c=1 mag=1", ["NO", "10,10", "100", "10", "2"],
     {"width": "10", "area": "[5,15,5,15]"}, (": \n **ERROR: Area specified is outside of image\n",), ()),
    ("ask_zoom opt=X zoom=1", [], {"zoom": "0"}, (), ("Use cursor",)),
    # painting (a colour display without separate windows)
    ("ask_paint opt=COLOUR asked=1", ["BLU"], {"colour": "[BLUE]", "asked": "1"}, (), ("Figures",)),
    ("ask_paint opt=COLOUR asked=1", ["BLA"], {"colour": "[BLACK]"}, (), ()),
    ("ask_paint opt=COLOUR asked=1", ["B", "I"], {"colour": "[INVERSE COLOR]"},
     ("**ERROR: Option specified incorrectly",), ()),
    ("ask_paint opt=DRAW", ["R", "BOX", "NO", "100", "2", "3", "1,1", "1,5", "5,5"],
     {"asked": "1", "figure": "[BOX]", "flags": "[00001]", "corners": "3", "points": "[1,1;1,5;5,5]"},
     (" **ERROR: Number of edges must be <100\n", " **ERROR: Sorry, but a box has 3 sides minimum\n"), ()),
    ("ask_paint opt=DRAW", ["W", "P", "NO", "3,4"],
     {"asked": "1", "figure": "[POINT]", "flags": "[10000]", "points": "[3,4]", "colour": "[WHITE]"}, (), ()),
    ("ask_paint opt=DRAW", ["Y", "L", "NO", "1,2", "3,4"],
     {"figure": "[LINE]", "flags": "[01000]", "points": "[1,2]", "end": "[3,4]"}, (), ()),
    ("ask_paint opt=LEFT asked=1 line=1", ["NO", "7,8"], {"flags": "[01000]", "points": "[7,8]", "end": "[0,0]"}, (),
     ("Please specify color",)),
    ("ask_paint opt=RIGHT asked=1 rect=1", ["NO", "50,60"], {"flags": "[00010]", "end": "[50,60]"}, (),
     ("top left",)),
    ("ask_paint opt=DRAW", ["C", "CIRCLE", "NO", "10,10", "0", "-1", "6"],
     {"figure": "[CIRCLE]", "flags": "[00100]", "radius": "6"}, (" **ERROR: Radius must be > 0\n",),
     ("Currently specified",)),
    ("ask_paint opt=RADIUS asked=1 circle=1 radius=4", ["9"], {"radius": "9"}, (), ("centre",)),
]


@pytest.mark.parametrize("spec, answers, want, shown, not_shown", CASES, ids=[c[0].split()[0] for c in CASES])
def test_dialog_answers(tmp_path, spec, answers, want, shown, not_shown):
    check(run(tmp_path, spec, answers, dev="512,512,0,-1,1"), want, shown, not_shown)


def test_defaults_are_stored(tmp_path):
    check(run(tmp_path, "ask_coord opt=X default=picks", ["YES", ""]), {"store": "1", "file": "[picks]"})
    assert stored(tmp_path).get("OPLT") == "YES" and stored(tmp_path).get("PLTN", "").startswith("picks")
    check(run(tmp_path, "ask_paint opt=RIGHT asked=1 rect=1", ["NO", "5,6"]), {"end": "[5,6]"})
    assert stored(tmp_path).get("CXXXX") == "NO"


def test_grey_display_colours(tmp_path):
    # Without colour only black, white and inverse are offered, inverse by default.
    check(run(tmp_path, "ask_paint opt=COLOUR asked=1", [""], dev="512,512,0,0,1"), {"colour": "[INVERSE COLOR]"},
          ("BLACK", "INVERSE"), ("MAGENTA",))
    r = run(tmp_path, "ask_paint opt=COLOUR asked=1", ["R", "W"], dev="512,512,0,0,1")
    check(r, {"colour": "[WHITE]"}, ("**ERROR: Option specified incorrectly",))


def test_display_with_separate_windows(tmp_path):
    # Painting with the mouse: the first call hands it to the display, the second switches it off.
    r = run(tmp_path, "ask_paint opt=PAINT", ["YES"], dev="512,512,-1,-1,1", calls=2)
    assert r.status == 0, r.stdout
    first, second = results(r)
    assert (first["asked"], first["mouse"]) == ("1", "1") and second["asked"] == "0"
    assert r.stdout.count("Interactive painting using mouse") == 1
    # A radius above 1 is offered again; kept with YES.
    check(run(tmp_path, "ask_paint opt=DRAW radius=5", ["G", "C", "NO", "10,10", "YES"], dev="512,512,-1,-1,1"),
          {"radius": "5", "flags": "[00100]", "mouse": "0"}, (": \n Currently specified radius is:     5\n",),
          ("Please give radius",))
    # Painting without the mouse: a box completes the dialog as the other figures do.
    check(run(tmp_path, "ask_paint opt=PAINT", ["NO", "R", "BOX", "NO", "3", "1,1", "2,2", "3,3"],
              dev="512,512,-1,-1,1"), {"asked": "1", "mouse": "0", "flags": "[00001]", "corners": "3"})
    # The mouse zoom of the display: help, pause, zoom off.
    check(run(tmp_path, "ask_zoom", ["YES", ""], dev="512,512,-1,-1,1"), {"zoom": "0", "mouse": "1"},
          (": \n  Press the right mouse button for zoom.\n  Change the zoom area by moving the mouse.\n\n"
           "  Note: The width of the zoom area is fixed.\n\n  Note: This zoom is always possible in DISPLAY\n"
           "        (option ZOOM can be off)\n\n",), ("Use cursor",))
    check(run(tmp_path, "ask_zoom disp_w=512 scr_l=1 scr_c=1 mag=1", ["NO", "NO", "100,100", "8", "3"],
              dev="512,512,-1,-1,1"), {"zoom": "1", "width": "8", "factor": "3"},
          (": \n **ATTENTION: ZOOM is for the last location only\n\n",))


# ---- colour tables ------------------------------------------------------------------------------

TABLES = [
    ("COMPRESSED_BW", "bw_compr", "compressed black/white"), ("EXPANDED_BW", "bw_expan", "expanded black/white"),
    ("EXPONENTIAL_BW", "bw_exp", "Exponential black/white"), ("INVERSE_BW", "bw_inv", "inverse black/white"),
    ("LINEAR_BW", "bw_lin", "linear black/white"), ("LOGARITHMIC_BW", "bw_log", "logarithmic black/white"),
    ("MIDDLE_BW", "bw_mid", "middle quadrant black/white"), ("QUANT4_BW", "bw_q4", "quantisized black/white (4)"),
    ("QUANT8_BW", "bw_q8", "quantisized black/white (8)"), ("BGR_SOFT", "c_bgr_s", "colour: BGR soft"),
    ("ISO7", "c_iso7", "colour: ISO7"), ("HALF_LUMINENCE", "c_lum_h", "colour: Half luminence"),
    ("LUMINENCE", "c_lum", "colour: Linear luminence"), ("QUANT6", "c_q6", "colour: Single colours (6)"),
    ("QUANT16", "c_q16", "colour: Single colours (16)"), ("RGB", "c_rgb", "colour: RGB"),
    ("RGBY", "c_rgby", "colour: Black RGB Yellow White"), ("", "c_rgby", "colour: Black RGB Yellow White"),
]


def test_every_colour_table(tmp_path):
    for answer, name, text in TABLES:
        r = run(tmp_path, "ask_vlt colour=1", [answer])
        path = kxtest.ROOT / "ds" / (name + ".dat")
        check(r, {"file": "[%s]" % path, "text": "[%s]" % text, "status": "0"})
        assert path.is_file()


@pytest.mark.parametrize("answers, name, text, refused", [
    (["EXPO"], "bw_exp", "Exponential black/white", False),
    (["", ], "bw_lin", "linear black/white", False),
    (["QUANT8"], "bw_q8", "quantisized black/white (8)", False),
    (["ISO7", "IN"], "bw_inv", "inverse black/white", True),
    (["RGB", "LO"], "bw_log", "logarithmic black/white", True),
])
def test_black_and_white_tables(tmp_path, answers, name, text, refused):
    r = run(tmp_path, "ask_vlt colour=0", answers)
    check(r, {"file": "[%s]" % (kxtest.ROOT / "ds" / (name + ".dat")), "text": "[%s]" % text}, ("LOGARITHMIC",),
          ("BGR_SOFT",))
    assert ("**ERROR: Option specified incorrectly" in r.stdout) == refused


def test_a_colour_table_through_the_working_directory_names(tmp_path):
    # "DS:" is resolved through the logical-name files: the working directory's first.
    (tmp_path / "mine").mkdir()
    (tmp_path / "lognames.drv").write_text("DS:       %s/mine/\n" % tmp_path)
    check(run(tmp_path, "ask_vlt colour=1", ["LUM"]), {"file": "[%s/mine/c_lum.dat]" % tmp_path})
    # A name that does not fit the caller's text is refused, not cut.
    check(run(tmp_path, "ask_vlt colour=1 room=10", ["LUM"]), {"status": "1", "file": "[]"},
          ("**ERROR: Colour table name too long (ASK_VLT)",))


# ---- refused answers by run mode ----------------------------------------------------------------

# (dialog, answer file that repeats a refused answer, code, printed reason)
REPEATED = [
    ("ask_zoom disp_w=512 scr_l=1 scr_c=1 mag=1", "PCU: NO\nPCI: 10,10\nWID: 100\nZFC: 2\n", "WID",
     "**ERROR: Area specified is outside of image"),
    ("ask_paint opt=DRAW", "CLC: RED\nFIG: CIRCLE\nCZRX: NO\nCRC: 5,5\nRDS: 0\n", "RDS", "Radius must be > 0"),
    ("ask_paint opt=DRAW", "CLC: RED\nFIG: BOX\nCRXXMM: NO\nNOE: 2\n", "NOE", "a box has 3 sides minimum"),
    ("ask_text opt=TEXT", "TXT: a\nCRTT: NO\nCOO2: 0,0\n", "COO2", "Position outside of the display window"),
    ("ask_scan img_l=1024 img_c=1024 scr_l=768 scr_c=1024", "SCX: 1\nPIX: 800\n", "PIX",
     "The overlap has to be smaller than the screen"),
    ("ask_greyvalues", "GREYMODE: FANCY\n", "GREYMODE", "Option specified incorrectly"),
    ("ask_vlt colour=0", "LUV: ISO7\n", "LUV", "Option specified incorrectly"),
]


@pytest.mark.parametrize("spec, answers, code, reason", REPEATED, ids=[c[2] for c in REPEATED])
def test_a_refused_answer_from_an_answer_file_ends_the_run(tmp_path, spec, answers, code, reason):
    r = run(tmp_path, spec, args=["ZUNO_INP", "answers.txt"], files={"answers.txt": answers}, dev="512,512,0,-1,1")
    assert r.status == 1, r.stdout
    assert r.stdout.count(reason) == 1, r.stdout
    assert "**ERROR: The refused answer would be given again" in r.stdout
    assert "\n          Code = %s\n" % code in r.stdout
    assert not results(r)


@pytest.mark.parametrize("spec, answers, code, reason", REPEATED, ids=[c[2] for c in REPEATED])
def test_a_refused_answer_in_gui_wrapper_mode_asks_for_redo(tmp_path, spec, answers, code, reason):
    # The front end's question pass takes the stored defaults; a refused one ends the pass.
    dff = "".join(line + "\n" for line in answers.splitlines())
    r = run(tmp_path, spec, gui=True, files={"_dsdlg.dff": dff}, dev="512,512,0,-1,1")
    assert r.status == 0, r.stdout
    assert r.stdout.rstrip().endswith("REDO:"), r.stdout
    assert not results(r)


def test_a_refused_answer_ends_a_batch_run(tmp_path):
    r = run(tmp_path, "ask_paint opt=DRAW", ["R", "C", "NO", "5,5", "0", "0", "0"], batch=True,
            dev="512,512,0,-1,1")
    assert r.status == 1, r.stdout
    assert r.stdout.count("Radius must be > 0") == 1 and not results(r)


def test_a_refused_option_from_the_program_arguments_ends_the_run(tmp_path):
    r = run(tmp_path, "ask_greyvalues", args=["GREYMODE", "FANCY"])
    assert r.status == 1, r.stdout
    assert "\n          Code = GREYMODE\n" in r.stdout


def test_the_answers_running_out_at_the_terminal_end_the_run(tmp_path):
    r = run(tmp_path, "ask_zoom disp_w=512 scr_l=1 scr_c=1 mag=1", ["NO", "10,10"] + ["100"] * 3)
    assert r.status == 1, r.stdout
    assert r.stdout.count("Area specified is outside of image") == 3


def test_ten_failed_cursor_reads_end_the_run(tmp_path):
    # A device without a cursor: the zoom's centre is asked for again after each failure.
    r = run(tmp_path, "ask_zoom disp_w=512 scr_l=1 scr_c=1 mag=1", ["YES"] * 30, dev="512,512,0,0,5")
    assert r.status == 1, r.stdout
    assert r.stdout.count("**ERROR: Cannot use cursor (ID_ONCURSOR)") == 9
    assert "\n **ERROR: The cursor could not be read 10 times in a row (ASK_ZOOM)\n" in r.stdout
    # From an answer file the same, where it looped for ever.
    r = run(tmp_path, "ask_zoom disp_w=512 scr_l=1 scr_c=1 mag=1", args=["ZUNO_INP", "answers.txt"],
            files={"answers.txt": "PCU: YES\n"}, dev="512,512,0,0,5")
    assert r.status == 1 and "10 times in a row" in r.stdout
    # Failures that do not repeat a question only report and go on; the count spans the calls.
    r = run(tmp_path, "ask_start last_l=512 last_c=512 img_l=10 img_c=10 mag=1", ["YES"] * 12,
            dev="512,512,0,0,5", calls=12)
    assert r.status == 1, r.stdout
    assert len(results(r)) == 9 and r.stdout.count(" **ERROR in ID_RCURSOR") == 9


def test_a_failed_profile_pick_returns(tmp_path):
    r = run(tmp_path, "ask_profile off_l=1 off_c=1 mag=1 img_l=64 img_c=64 sl=3 sc=4", ["YES"],
            dev="512,512,0,0,5")
    check(r, {"asked": "1", "sl": "3", "sc": "4"},
          (" Need starting point for profile\n **ERROR: Cannot read starting point (ASK_PROFILE)\n",), ("ID_RCURSOR",))


def test_help_texts_of_the_dialog_questions():
    for name in ("ds", "display"):
        text = (kxtest.ROOT / name / "displib1.hlp").read_text()
        codes = re.findall(r"^C-(\S+)$", text, re.M)
        for code in ("OPLT", "PLTN", "LLTN", "GREYMODE", "WINSTART", "COO2", "SCX", "PIX", "SEC", "CRP0", "WID",
                     "ZFC", "IPM", "FIG", "NOE", "RDS", "LUV", "LUU", "OPTION_ALL1", "START_COORD"):
            assert code in codes, (name, code)


def test_help_is_given_at_the_question(tmp_path):
    r = run(tmp_path, "ask_scan img_l=1024 img_c=1024 scr_l=768 scr_c=1024", ["1", "?", "10", "1"])
    check(r, {"pixels": "10"}, ("must be smaller than",))


def test_a_start_point_from_an_answer_file_that_never_fits_ends_the_run(tmp_path):
    # The next image's start point, refused while it does not fit, looped for ever from an answer file.
    r = run(tmp_path, "screen_adminstration nx=300 ny=300 icur=1",
            args=["ZUNO_INP", "answers.txt"], dev="512,512,0,0,1",
            files={"answers.txt": "OPTION_ALL2: SP\nMODE_COORD: CO\nSTART_COORD: 500,500\n"})
    assert r.status == 1, r.stdout
    assert r.stdout.count("Please correct starting point") == 1
    assert "\n          Code = START_COORD\n" in r.stdout and not results(r)
    # At the terminal it is asked again.
    r = run(tmp_path, "screen_adminstration nx=300 ny=300 icur=1", ["SP", "CO", "500,500", "200,100"],
            dev="512,512,0,0,1")
    check(r, {"at": "[200,100]", "istat": "0"}, ("Please correct starting point",))
