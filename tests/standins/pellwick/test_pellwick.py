"""The pellwick stand-in as the End page runs it: each option word and "*", one line, exit 0; any
other word refused with "**ERROR" and exit 1."""
import pytest

import kxtest
import standin_run as sr

PELLWICK = kxtest.program("misc", "pellwick")


@pytest.mark.parametrize("option,status,text", [("KILL", 0, "Frustration killed."), ("SMILE", 0, ":-)"),
                                                ("LAUGH", 1, "**ERROR: Please answer KILL or SMILE")])
def test_options(tmp_path, option, status, text):
    r = sr.typed([PELLWICK], tmp_path, [option, "*"], sr.env())
    assert r.status == status, r.out
    assert text in r.out
    (rec,) = sr.transcript(tmp_path, "pellwick")
    assert rec.answers == [("OPTION", option)]
    assert rec.end == ("EXIT", status)
