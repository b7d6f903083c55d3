// The projection-direction dialogue.
#include "inc3d/ang_directions_dialogue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/pltlib.h"
#include "base/system_lib.h"
#include "base/unx_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_checks.h"
#include "dialogue/uib_number.h"
#include "dialogue/uib_questions.h"
#include "dialogue/uiblib.h"
#include "fft/arraylib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imageio_old_lib.h"
#include "imagefile/imagelib.h"
#include "inc3d/ang_directions.h"
#include "inc3d/ang_triangle.h"

namespace kx {

namespace {

constexpr std::int64_t kOut = 6;
constexpr std::size_t kOptionLength = 16;
constexpr double kDegree = 3.141592653589793 / 180.0;

// Pads with blanks or cuts to exactly the given length: "ABC" at 5 becomes "ABC" and two blanks.
// The dialogue routines below are handed texts of fixed width, so a question longer than its width
// loses its end.
std::string fixed(std::string_view text, std::size_t length) {
    std::string out(length, ' ');
    std::copy_n(text.begin(), std::min(length, text.size()), out.begin());
    return out;
}

// The counterpart of fixed: the text is moved to the left and cut at the length len_ch reports, so
// that answers can be compared without their padding.
std::string trimmed(const std::string& text) {
    std::string t = text;
    lefttext(t);
    return t.substr(0, static_cast<std::size_t>(len_ch(t)));
}

std::string upper(std::string text) {
    capital(text, static_cast<std::int64_t>(text.size()));
    return text;
}

// Wraps the question routines of the dialogue for geteuler. One object serves the whole call, so
// the same source text is passed with each question. The code string given with a question is
// passed again when its answer is refused, so the two must match.
struct Dialogue {
    std::string source = fixed("threed:3d_threedlib", kUibQuestionLength);

    // The answer to an option question, trimmed and in capitals.
    std::string option(std::string_view question, std::initializer_list<const char*> options,
                       std::string_view default_option, const std::string& code) {
        // The list has one entry more than there are options, and that last one stays blank.
        std::vector<std::string> list(options.size() + 1, std::string(kOptionLength, ' '));
        std::size_t i = 0;
        for (const char* o : options) list[i++] = fixed(o, kOptionLength);
        std::string q = fixed(question, kUibQuestionLength);
        std::string choice(40, ' ');
        inputop(q, list, fixed(default_option, kOptionLength), choice, source, code);
        // Capitals are needed because choose and classify compare with option names written in
        // capitals.
        return upper(trimmed(choice));
    }

    // An option question asked until the answer names one of the options: the first letter of
    // the answer decides, or its first two where two options share the first letter. Returns the
    // index of the option.
    std::size_t choose(std::string_view question, std::initializer_list<const char*> options,
                       std::string_view default_option, const std::string& code) {
        for (;;) {
            // Among ZERO, ROTATE and RANDOM, "Z" is enough for the first, while the others share
            // an R and need "RO" or "RA"; a bare "R" matches nothing and is refused. Later letters
            // are not looked at. Options sharing their first two letters could not be told apart,
            // and the first would win.
            std::string answer = option(question, options, default_option, code);
            std::size_t k = 0;
            for (const char* o : options) {
                const std::string opt(o);
                bool shared = false;
                // The inner p != o compares pointers, which only keeps an option from being
                // compared with itself; the letters are compared by p[0] == opt[0].
                for (const char* p : options)
                    if (p != o && p[0] == opt[0]) shared = true;
                const std::size_t n = shared ? 2 : 1;
                // The length is tested first, because an empty or one-letter answer must not pass
                // as a match for a longer key.
                if (answer.size() >= n && answer.compare(0, n, opt, 0, n) == 0) return k;
                ++k;
            }
            refuse_option(answer, code, default_option);
        }
    }

    // Returning means that the question is to be asked again, so callers sit in a loop. When the
    // dialogue does not offer another try, errline is called instead.
    void refuse_option(std::string& answer, const std::string& code, std::string_view default_option) {
        bool redo = false;
        std::string a = fixed(answer, 40);
        uib_option_error(a, code, std::string(default_option), redo);
        if (!redo) errline("GETEULER");
    }

    // Like refuse_option, but for answers that are not a choice from a list: the caller repeats
    // its question after a normal return.
    void refuse(const std::string& code) {
        bool redo = false;
        uib_error(redo, code);
        if (!redo) errline("GETEULER");
    }

    std::int64_t integer(std::string_view question, const std::string& code) {
        std::string q = fixed(question, kUibQuestionLength);
        // The input routine takes three variables whatever the count; only the first is asked for
        // here.
        std::int64_t v1 = 0, v2 = 0, v3 = 0;
        input_i(q, v1, v2, v3, 1, source, code);
        return v1;
    }

    // n is the number of values asked for, from 1 to 3. The result starts as zeros, and callers
    // use only the first n elements.
    std::array<double, 3> reals(std::string_view question, std::int64_t n, const std::string& code) {
        std::string q = fixed(question, kUibQuestionLength);
        std::array<double, 3> v{0, 0, 0};
        input_r(q, v[0], v[1], v[2], n, source, code);
        return v;
    }

    // A file name answer; the question is asked again while check_exist refuses it (kind as
    // uib_check_exist takes it), unless only the question is wanted.
    std::string file(std::string_view question, const std::string& extension, const std::string& code,
                     std::int64_t kind, bool questions_only, std::int64_t& first, std::int64_t& last) {
        for (;;) {
            std::string q = fixed(question, kUibQuestionLength);
            std::string name(kUibQuestionLength, ' ');
            bool default_flag = false;
            // The image range is cleared in each round, so numbers given along with a refused name
            // do not carry over to the next one.
            first = last = 0;
            read_file(q, name, extension, first, last, default_flag, source, code);
            // With questions_only the name goes back without the existence check, since no file is
            // going to be opened.
            if (questions_only) return name;
            std::int64_t error = 0;
            bool again = false;
            uib_check_exist(name, code, kind, error, again);
            if (error == 0) return name;
            if (!again) errline("GETEULER");
        }
    }
};

void error_box(std::initializer_list<std::string_view> lines) {
    uib_write_bline();
    std::int64_t i = 0;
    const std::int64_t n = static_cast<std::int64_t>(lines.size());
    // Numbers the lines from 1 and passes the total with each, so that the dialogue can draw them
    // as one box.
    for (std::string_view line : lines) uib_write_itout(line, ++i, n, "ERROR");
}

void experimental() {
    write_empty(kOut);
    write_free(kOut, "**WARNING: This option is still experimental.");
    write_free(kOut, "           Please check the results carefully");
    write_empty(kOut);
}

// Here k counts from 0, unlike the projection numbers shown to the user. It is not checked, so
// every caller keeps its count within cap.
void put_entry(std::span<double> alpha, std::span<double> beta, std::span<double> gamma, std::int64_t k, double a, double b,
         double g) {
    const std::size_t i = static_cast<std::size_t>(k);
    alpha[i] = a;
    beta[i] = b;
    gamma[i] = g;
}

// None doubles as the "not recognised" result that keeps geteuler asking. The other values each
// lead to one branch of its switch.
enum class Set { Another, Asym, File, Interactive, Icosahedron, Orthogonal, Spiral, Stereo, Tomography,
                 Tetrahedron, Uniform, Random, Cone, None };

// Two letters decide, since one is not enough for AN and AS, IN and IC, SP and ST, or TO and TE.
// An answer of one letter gives None. PO, treated as AS, and CO for a cone are accepted as well,
// though the list shown by geteuler does not name them.
Set classify(const std::string& answer) {
    const std::string two = answer.substr(0, std::min<std::size_t>(2, answer.size()));
    static const std::pair<const char*, Set> table[] = {
        {"AN", Set::Another}, {"AS", Set::Asym},        {"FI", Set::File},        {"IN", Set::Interactive},
        {"IC", Set::Icosahedron}, {"OR", Set::Orthogonal}, {"SP", Set::Spiral},  {"ST", Set::Stereo},
        {"TO", Set::Tomography}, {"TE", Set::Tetrahedron}, {"UN", Set::Uniform}, {"RA", Set::Random},
        {"PO", Set::Asym},        {"CO", Set::Cone}};
    for (const auto& [key, set] : table)
        if (two == key) return set;
    return Set::None;
}

}  // namespace

// Asks for the kind of set, then for what that kind needs, and fills the arrays from the start.
// Most kinds finish inside the switch, each setting count itself; the evenly spaced
// asymmetric-triangle set breaks out and is made at the end.
void geteuler(std::int64_t& count, const std::int64_t& capacity, std::span<double> alpha, std::span<double> beta,
              std::span<double> gamma, const bool& questions_only) {
    Dialogue d;
    bool interactive = false, batch = false;
    findout(interactive, batch);
    // Never more entries than every array holds.
    const std::int64_t cap = std::min<std::int64_t>(
        {capacity, static_cast<std::int64_t>(alpha.size()), static_cast<std::int64_t>(beta.size()),
         static_cast<std::int64_t>(gamma.size())});
    if (cap < 1) {
        write_empty(kOut);
        write_free(kOut, "**ERROR: No room for projection directions (GETEULER)");
        count = 0;
        return;
    }
    // The three views have the same length, so the generators that compare a capacity with the
    // shortest array find exactly cap entries, even if the caller's arrays differ in size.
    const std::span<double> a = alpha.first(static_cast<std::size_t>(cap)), b = beta.first(static_cast<std::size_t>(cap)),
                            g = gamma.first(static_cast<std::size_t>(cap));

    Set set = Set::None;
    while (set == Set::None) {
        // The order of this list is free, because classify goes by letters and not by position.
        std::string answer = d.option("Choose projection option",
                                      {"FILE", "ANOTHER", "INTERACTIVE", "ORTHOGONAL", "SPIRAL", "TETRAHEDRON",
                                       "TOMOGRAPHY", "STEREO", "UNIFORM", "ICOSAHEDRON", "ASYM_TRIANGLE", "RANDOM"},
                                      "ASYM_TRIANGLE", "EULER_ANGLES_OPTION");
        set = classify(answer);
        if (set == Set::None) d.refuse_option(answer, "EULER_ANGLES_OPTION", "ASYM_TRIANGLE");
    }

    std::string group = "C1";
    bool equidistant = false, folded = false;
    // Must be saved before the next block, which turns a random triangle set into Set::Random as
    // well. It later tells the two apart, as they offer different choices for alpha.
    const bool random_first = set == Set::Random;
    // A triangle set is either spaced evenly, and stays Asym, or drawn at random and folded. The
    // second joins the branch for random sets with folded set, which is why the group is kept
    // outside this block.
    if (set == Set::Asym) {
        std::string pg(12, ' ');
        std::int64_t ierr = 0;
        uib_ask_point_group(kOut, "Point-group symmetry to be used", pg, ierr);
        if (ierr != 0) errline("GETEULER");
        group = trimmed(pg);
        if (d.choose("Option to choose Euler angles", {"EQUIDIST", "RANDOM"}, "EQUIDIST", "PGOPT") == 0) {
            equidistant = true;
        } else {
            set = Set::Random;
            folded = true;
        }
    }

    switch (set) {
        case Set::Icosahedron: {
            // Same order as the options of the question below, since the index of the choice picks
            // the character passed on. Only one hemisphere is asked for, so the sets have 6, 10 or
            // 15 directions.
            static const char* axes[] = {"5", "3", "2"};
            const std::size_t k = d.choose("Wanted icosahedral axes", {"5-FOLD", "3-FOLD", "2-FOLD"}, "5-FOLD",
                                           "ICOSAHEDRON");
            icosahedral_eulers(count, cap, a, b, g, axes[k], false);
            return;
        }
        case Set::File: {
            std::int64_t first = 0, last = 0;
            std::string name;
            for (;;) {
                name = d.file("Input \"plt\" file with Euler angles", ".plt", "ANGFIL", 4, questions_only, first,
                              last);
                // With only the question wanted, count and the arrays are left untouched.
                if (questions_only) return;
                std::int64_t ierr = 0;
                // The name is replaced by one with the default extension; if that fails, the file
                // question is asked again.
                defext(name, name, "plt", ierr);
                if (ierr == 0) break;
                d.refuse("ANGFIL");
            }
            std::string resolved(name.size() + 512, ' ');
            lognames(name, resolved);
            std::int64_t unit = 21;
            // A unit of 0 reports failure. The reading below relies on an open file, so errline
            // has to end the matter here.
            plt_open(unit, trimmed(resolved), "OLD");
            if (unit == 0) errline("GETEULER");
            std::int64_t k = 0;
            // Reading stops at the capacity or when plt_xrcoos sets the unit to 0, so k is the
            // number of entries stored. In the second case there is no open unit left, and the
            // close after the loop is skipped.
            for (; k < cap; ++k) {
                double x1 = 0, x2 = 0, x3 = 1, x4 = 0, x5 = 0;
                std::int64_t n = 0;
                plt_xrcoos(unit, x1, x2, x3, x4, x5, n);
                if (unit == 0) break;
                put_entry(a, b, g, k, x1, x2, x3);
            }
            if (unit != 0) plt_close(unit);
            count = k;
            return;
        }
        case Set::Another: {
            std::int64_t first = 0, last = 0;
            const std::string name =
                d.file("Input (header) file with angles in header", ".hed", "ANF", 2, questions_only, first, last);
            if (questions_only) return;
            Idat idat;
            idat.idat(99) = 1;  // read only
            std::int64_t num = 0, lbuf = 0;
            std::string type = "REAL";
            openim(num, trimmed(name), idat, lbuf, "OLD", type);
            if (num == 0) errline("GETEULER");
            // The range typed with the file name goes through checkloc against the opened file
            // first, because the number of images is worked out from it.
            checkloc(first, last, idat);
            std::int64_t n = last - first + 1;
            // The first images are the ones kept: with images 11 to 110 and a capacity of 50, last
            // becomes 60 and n 50.
            if (n > cap) {
                projections_capped(cap);
                last = first + cap - 1;
                n = cap;
            }
            std::string t(4, ' '), image_name(80, ' '), history(228, ' ');
            for (std::int64_t k = 0; k < n; ++k) {
                read_head(num, first + k, idat, t, image_name, history);
                if (num == 0) errline("GETEULER");
                // One variable receives each header value in turn, so it has to be copied before
                // the next call overwrites it.
                double r = 0;
                std::int64_t iv = 0;
                double al = 0, be = 0, ga = 0;
                get_from_idat(idat, "ALPHA", r, iv), al = r;
                get_from_idat(idat, "BETA", r, iv), be = r;
                get_from_idat(idat, "GAMMA", r, iv), ga = r;
                put_entry(a, b, g, k, al, be, ga);
            }
            closeim(num, idat);
            count = n;
            return;
        }
        case Set::Uniform: {
            const bool rotate = d.choose("Option for Euler angle alpha", {"ZERO", "ROTATE"}, "ZERO", "UNIALPH") == 1;
            if (rotate) experimental();
            const double delta = d.reals("Increment in azimuthal angle (degrees) [17.0]", 1, "UUH")[0];
            // The capacity limit, and the refusal of an increment that is not positive, are left
            // to unsphere, which then sets count to 0.
            unsphere(rotate, delta, cap, count, a, b, g);
            return;
        }
        case Set::Tetrahedron: {
            // The four directions from the centre of a tetrahedron to its corners: one at the pole
            // and three at 109.47 degrees from it, 120 degrees apart in gamma. A smaller capacity
            // keeps the first ones.
            const double t[4][3] = {{0, 0, 0}, {0, 109.4713, 0}, {0, 109.4713, 120}, {0, 109.4713, -120}};
            count = std::min<std::int64_t>(4, cap);
            for (std::int64_t k = 0; k < count; ++k) put_entry(a, b, g, k, t[k][0], t[k][1], t[k][2]);
            return;
        }
        case Set::Orthogonal: {
            // Three directions at right angles to each other: the pole and two on the equator, 90
            // degrees apart.
            const double t[3][3] = {{0, 0, 0}, {0, 90, 0}, {0, 90, 90}};
            count = std::min<std::int64_t>(3, cap);
            for (std::int64_t k = 0; k < count; ++k) put_entry(a, b, g, k, t[k][0], t[k][1], t[k][2]);
            return;
        }
        // Only the evenly spaced set still has this value here, and it is handled after the
        // switch.
        case Set::Asym:
            break;
        default: {
            std::int64_t n = 0;
            // A stereo series has no question for its number, which is derived from its angles
            // further down. The other kinds in this branch need n first.
            if (set != Set::Stereo) {
                for (;;) {
                    n = d.integer("Number of projections wanted [10]", "INTX");
                    std::int64_t changed = 0;
                    bool again = false;
                    uib_check_minmax_int(n, 1, "INTX", 1, cap, changed, again);
                    if (!again) break;
                }
                // The dialogue check may end without another try, so the limits are enforced once
                // more. Later code divides by n and writes n entries, and needs 1 to cap.
                n = std::clamp<std::int64_t>(n, 1, cap);
            }
            if (set == Set::Interactive) {
                for (std::int64_t k = 1; k <= n; ++k) {
                    const std::string kt = std::to_string(k);
                    // Projections are numbered from 1 in the prompt and in the question code, so
                    // each has a code of its own; storage starts at 0.
                    const auto v = d.reals("Three Euler angles of projection #" + kt, 3, "EULINT," + kt);
                    put_entry(a, b, g, k - 1, v[0], v[1], v[2]);
                }
                count = n;
                return;
            }
            if (set == Set::Random) {
                const std::int64_t seed = d.integer("Random number generator seed [1]", "MY_RANDOM_SEED");
                // A seed other than 0 makes the set repeatable, and 0 asks for a random one. This
                // has to come before the first rand_euler, which draws from the same source.
                if (seed != 0) random_set_fixed_seed(seed);
                else random_set_random_seed();
                enum { zero, rotate, random } how = zero;
                if (random_first) {
                    how = d.choose("Option for Euler angle alpha", {"RANDOM", "ZERO"}, "RANDOM", "RNDALPH") == 0 ? random
                                                                                                                 : zero;
                } else {
                    const std::size_t k =
                        d.choose("Option for Euler angle alpha", {"ZERO", "ROTATE", "RANDOM"}, "ROTATE", "PGRALPH");
                    // Depends on the order of the three options in the question above.
                    how = k == 0 ? zero : k == 1 ? rotate : random;
                    if (how != zero) experimental();
                }
                for (std::int64_t k = 0; k < n; ++k) {
                    double ra = 0, rb = 0, rg = 0;
                    // A stay-away angle of 0 leaves the whole range of beta open, so the error
                    // return of rand_euler cannot occur here.
                    rand_euler(ra, rb, rg, 0.0);
                    if (folded) {
                        // The fold has to precede the choice of alpha, because a rotating alpha is
                        // computed from the folded beta and gamma. The folded alpha itself is kept
                        // only for the random option.
                        double fa = 0, fb = 0, fg = 0, hand = 1;
                        std::int64_t ierr = 0;
                        asymmetric_triangle_fold_back(group, ra, rb, rg, fa, fb, fg, hand, ierr);
                        if (ierr != 0) {
                            error_box({"**ERROR: Cannot fold Euler angles back into asymmetric triangle"});
                            errline("GETEULER");
                        }
                        ra = fa, rb = fb, rg = fg;
                    }
                    // A gamma of 90 and a beta of 60 give alpha = -90 * 0.5 = -45, the same rule
                    // as in unsphere.
                    const double al = how == rotate ? -rg * std::cos(rb * kDegree) : how == random ? ra : 0.0;
                    put_entry(a, b, g, k, al, rb, rg);
                }
                count = n;
                return;
            }
            if (set == Set::Spiral) {
                for (;;) {
                    std::int64_t turns = d.integer("Number of turns of the spiral [1]", "SPI");
                    // As many turns as directions or more are replaced by a single turn: 12 turns
                    // for 10 directions become 1. Zero or negative turns are refused by spisphere,
                    // and the question comes back.
                    if (turns >= n) turns = 1;
                    std::int64_t ierr = 0;
                    spisphere(n, turns, a, b, g, ierr);
                    if (ierr == 0) break;
                    error_box({"**ERROR: Cannot get spiral coordinates"});
                    uib_write_bline();
                    d.refuse("SPI");
                }
                count = n;
                return;
            }
            if (set == Set::Tomography || set == Set::Stereo) {
                const std::size_t circle =
                    d.choose("Great circle wanted", {"BETA_VARIES", "GAMMA_VARIES", "TOMO"}, "TOMO", "TMG0");
                // Which angle moves depends on the circle: beta for BETA_VARIES and TOMO, gamma
                // for GAMMA_VARIES. The others stay at these values; TOMO fixes alpha at -90 and
                // gamma at 90 without asking.
                double alpha0 = 0, beta0 = 0, gamma0 = 0;
                if (circle == 0) gamma0 = d.reals("Fixed value of gamma [0.0]", 1, "TMG1")[0];
                if (circle == 1) beta0 = d.reals("Fixed value of beta [90.0]", 1, "TMG2")[0];
                if (circle == 2) alpha0 = -90, gamma0 = 90;
                const char* prompt = set == Set::Stereo ? "Start and stop angles for stereo [360,0]"
                                     : circle == 2      ? "Start and stop angles [-80,80]"
                                                        : "Start and stop angles [0,180]";
                const auto v = d.reals(prompt, 2, "TMG3");
                // The span keeps its sign, so a series from 360 to 0 runs downwards.
                const double start = v[0], span = v[1] - v[0];
                // A stereo pair of equal angles still gives one direction. A series larger than the
                // capacity is said in the box and spread over the capacity, so that it still runs
                // from the start to the stop angle.
                if (set == Set::Stereo) {
                    // One direction for about every 6 degrees: a span of 360 gives 60.
                    n = std::max<std::int64_t>(static_cast<std::int64_t>(std::nearbyint(std::abs(span) / 6)), 1);
                    if (n > cap) {
                        projections_capped(cap);
                        n = cap;
                    }
                }
                // From 180 degrees on, the stop angle is left out: 0 to 180 with 10 directions has
                // a step of 18 and ends at 162. Shorter spans include it: -80 to 80 with 9 has a
                // step of 20 and ends at 80. The test for n == 1 avoids a division by zero.
                const double step = (std::abs(span) >= 180 || n == 1) ? span / static_cast<double>(n)
                                                                       : span / static_cast<double>(n - 1);
                for (std::int64_t k = 0; k < n; ++k) {
                    const double t = start + static_cast<double>(k) * step;
                    if (circle == 0) put_entry(a, b, g, k, 0, t, gamma0);
                    else if (circle == 2) put_entry(a, b, g, k, alpha0, t, gamma0);
                    else put_entry(a, b, g, k, 0, beta0, t);
                }
                count = n;
                return;
            }
            if (set == Set::Cone) {
                const double beta0 = d.reals("Fixed value of beta [45.0]", 1, "TMG4")[0];
                // One direction of a cone has no gamma step: it is the first entry, at gamma -180.
                const double step = n > 1 ? 360.0 / static_cast<double>(n - 1) : 0.0;
                // With five directions the step is 90, and gamma runs through -180, -90, 0, 90 and
                // 180 at the fixed beta.
                for (std::int64_t k = 0; k < n; ++k) put_entry(a, b, g, k, 0, beta0, static_cast<double>(k) * step - 180);
                count = n;
                return;
            }
            return;
        }
    }

    if (set == Set::Asym && equidistant) {
        const bool rotate = d.choose("Option for Euler angle alpha", {"ZERO", "ROTATE"}, "ZERO", "ASTALPH") == 1;
        if (rotate) experimental();
        const std::string prompt = group.compare(0, 2, "C1") == 0 ? "Wanted angular increment in search [7.5]"
                                                                   : "Wanted angular increment in search [2.]";
        for (;;) {
            double increment = d.reals(prompt, 1, "ANGULAR_INCREMENT")[0];
            // Zero or a negative increment is replaced by 5 degrees instead of being refused.
            if (increment <= 0) increment = 5;
            bool fixed_angles = false;
            // No angles are held fixed, so the two triples handed over are zeros. The limits and
            // steps returned for beta and gamma are not used afterwards; only b, g and n are.
            const std::array<double, 3> none{0, 0, 0};
            double bi = 0, bmin = 0, bmax = 0, gi = 0, gmin = 0, gmax = 0;
            std::int64_t n = 0, ierr = 0;
            asymmetric_triangle_set(b, g, cap, n, increment, fixed_angles, none, none, bi, bmin, bmax, gi, gmin, gmax,
                                    group, true, ierr);
            if (ierr == 0) {
                // Alpha is filled last because the set consists of beta and gamma only, and a
                // rotating alpha depends on both.
                for (std::int64_t k = 0; k < n; ++k)
                    a[static_cast<std::size_t>(k)] =
                        rotate ? -g[static_cast<std::size_t>(k)] * std::cos(b[static_cast<std::size_t>(k)] * kDegree)
                               : 0.0;
                count = n;
                return;
            }
            // A failed set leads back to the question for the increment, so a different value can
            // be tried with the same group and alpha option. Count is set only on success.
            error_box({"**ERROR: Cannot get asymmetric triangle set"});
            uib_write_bline();
            d.refuse("ANGULAR_INCREMENT");
        }
    }
}

}  // namespace kx
