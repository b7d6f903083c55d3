"""tools/unity-groups: the batches of the unity build keep every file's own names to that file."""
import os
import subprocess
import sys
from pathlib import Path

import pytest

SCRIPT = Path(os.environ.get("KX_SOURCE_DIR", Path(__file__).resolve().parents[2])) / "tools" / "unity-groups"


def batches(tmp_path, sources, size=8):
    """Writes the sources (name -> text), one target; returns the batches as lists of names."""
    listing = tmp_path / "list.txt"
    lines = []
    for name, text in sources.items():
        (tmp_path / name).write_text(text)
        lines.append(f"t\t{tmp_path / name}\n")
    listing.write_text("".join(lines))
    out = subprocess.run([sys.executable, str(SCRIPT), str(size), str(listing)], check=True,
                         capture_output=True, text=True).stdout
    parted = {}
    for line in out.splitlines():
        target, batch, path = line.split("\t")
        assert target == "t"
        parted.setdefault(batch, []).append(Path(path).name)
    return sorted(parted.values())


ANON_TRIM = "namespace {\nstd::string trimmed(const std::string& s) { return s; }\n}\n"


@pytest.mark.parametrize("a, b, together", [
    # the same helper in two anonymous namespaces: a redefinition, or a silent overload
    (ANON_TRIM, "namespace {\nstd::string trimmed(std::string_view s) { return {}; }\n}\n", False),
    # a helper of one file would join the look-up of a name the other calls
    (ANON_TRIM, "namespace kx {\nvoid f() { auto x = trimmed(std::string()); }\n}\n", False),
    # a static function, a constant of a named namespace, an unscoped enumerator, a macro
    ("static int helper(int) { return 1; }\n", "int g() { return helper(2); }\n", False),
    ("namespace kx {\nconstexpr int kOut = 6;\n}\n", "namespace kx {\nint kOut() { return 1; }\n}\n", False),
    ("namespace {\nenum { kFirst, kSecond = 3 };\n}\n", "int h() { return kSecond; }\n", False),
    ("#define KX_LOCAL(x) (x)\n", "int KX_LOCAL = 1;\n", False),
    # the same type alias, or using-declaration, may stand in both
    ("namespace {\nusing Vec = std::vector<double>;\n}\n", "namespace kx { namespace {\nusing Vec = std::vector<double>;\n} }\n", True),
    ("namespace {\nusing Vec = std::vector<double>;\n}\n", "namespace {\nusing Vec = std::vector<float>;\n}\n", False),
    ("namespace {\nusing kx::testing::printed;\n}\n", "namespace {\nusing kx::testing::printed;\n}\n", True),
    ("namespace {\nusing kx::testing::printed;\n}\n", "void p() { printed(1); }\n", False),
    ("namespace {\nusing kx::testing::printed;\n}\n", "void p() { kx::testing::printed(1); }\n", True),
    # names in comments and strings, members, external functions and test cases do not count
    (ANON_TRIM, "// trimmed\nconst char* s() { return \"trimmed\"; }\n", True),
    ("void kx::Image::resize(int n) {}\nint area(int n) { return n; }\n",
     "void kx::Image::clear() { resize(0); }\nint volume(int n) { return area(n) * n; }\n", True),
    ("TEST(Suite, Name) { int x = 1; }\n", "TEST(Suite, Other) { int x = 2; }\n", True),
])
def test_two_files_share_a_batch_only_when_their_own_names_stay_apart(tmp_path, a, b, together):
    parted = batches(tmp_path, {"a.cpp": a, "b.cpp": b})
    assert parted == ([["a.cpp", "b.cpp"]] if together else [["a.cpp"], ["b.cpp"]])


def test_using_directives_reach_only_files_that_hold_them(tmp_path):
    parted = batches(tmp_path, {
        "a.cpp": "namespace kx {\nusing namespace detail;\n}\n",
        "b.cpp": "int b() { return 1; }\n",
        "c.cpp": "using namespace other;\n",
        "d.cpp": "namespace kx {\nusing namespace detail;\n}\nint d() { return 2; }\n",
    })
    # a and d alike, b without a directive before them; c's directive differs from a's and d's
    assert parted == [["b.cpp", "a.cpp", "d.cpp"], ["c.cpp"]]


def test_batches_hold_at_most_size_files_in_a_stable_order(tmp_path):
    sources = {f"f{k:02d}.cpp": f"int f{k}() {{ return {k}; }}\n" for k in range(11)}
    first = batches(tmp_path, sources, size=4)
    assert [len(b) for b in first] == [4, 4, 3]
    assert sorted(sum(first, [])) == sorted(sources)
    assert batches(tmp_path, sources, size=4) == first


def test_a_name_a_quoted_header_gives_a_file_counts_as_its_own_word(tmp_path):
    """A test fixture's header that defines a global helper: a file whose anonymous namespace has a
    helper of that name must not share a batch with a file that includes the header."""
    (tmp_path / "fixture.h").write_text('#pragma once\n#include "deeper.h"\n')
    (tmp_path / "deeper.h").write_text("inline void writeText(const char*) {}\n")
    parted = batches(tmp_path, {
        "a.cpp": "namespace {\nvoid writeText(const char*) {}\n}\nvoid a() { writeText(\"x\"); }\n",
        "b.cpp": '#include "fixture.h"\nvoid b() {}\n',
        "c.cpp": '#include "missing.h"\nvoid c() {}\n',
    })
    assert parted == [["a.cpp", "c.cpp"], ["b.cpp"]]
