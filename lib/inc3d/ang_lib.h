// Point groups: bringing a point-group name, as a user or an answer file writes it, to its
// Schoenflies form.
//
// Normalised names: "C1" ... "C22" and other "C" names ("C24", "CY5"), "D2" ... "D9", "D17"
// and other "D" names ("D10", "DY3"), "T", "O" and "I". The fold of a "C", "D", "CY" or "DY"
// name is the integer after the letters.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

// Longest normalised point-group name; only this many characters of a given name are judged.
inline constexpr std::size_t kPointGroupNameLength = 12;

// Normalises the point-group `name` into `normalised` (blank-padded or cut to its size):
//   - "N", "NO", "NON" or a name beginning "NONE" means no symmetry: `name` itself becomes "C1";
//   - "1" ... "22" and "C1" ... "C22" give C1 ... C22;
//   - "222"/"D2", "32"/"D3", "422"/"D4", "52"/"D5", "622"/"D6", "72"/"D7", "822"/"D8",
//     "92"/"D9" and "172"/"D17" give D2 ... D9 and D17;
//   - any other name beginning "C" or "D" stays as it is (with `full_output`, a warning about an
//     unusual cyclical or dihedral point group on `unit`);
//   - "23" or a name beginning "T" gives T, "432" or "O..." gives O, "532" or "I..." gives I.
// Names are compared exactly and with case ("c5" is refused), after trailing blanks are cut.
// ierr 0 on success; 1 for a blank name (message only with `full_output`) or any other name
// (message always); `normalised` is then left as it was.
void schoenvlies(const std::int64_t& unit, std::string& name, std::string& normalised,
                 const bool& full_output, std::int64_t& ierr);

}  // namespace kx
