"""The installed command dictionary holds no name that is the word-wise prefix of another: the
look-up of such a name also matches the longer one, so opsearch leaves it out of its answers and
the command page could never offer it."""
import kxtest
from korvex_commands import abbreviation_matches, read_dictionary


def test_no_name_is_a_word_wise_prefix_of_another():
    names = read_dictionary(kxtest.ROOT / "commands.dat").names()
    assert names, "the installed dictionary lists no command"
    clashes = [(a, b) for a in names for b in names if a != b and abbreviation_matches(a, b)]
    assert clashes == []
