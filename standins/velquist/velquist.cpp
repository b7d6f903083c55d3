// velquist (stand-in): alignment of the current class averages to re-projections of the last 3D
// volume and the move of the particle images, for the refinement page.
//
// Questions: the "zuno" head, then the MSA number, the prepared particles, the last 3D volume, the
// class averages, whether re-projections are given (NO), the density threshold, the largest
// shift, the rotation range "-a,a", the radii of the alignment mask "inner,outer", the
// iterations, whether to move the non-moved images (YES: their pair), the parallel block ("NO", or
// "YES", the nodes and "SPECIFY_LOCAL_FILES" with the scratch file or "NO_LOCAL_FILES") and the
// closing "*".
//
// Output: "<prefix><OUT_IMAGES_MOVE_APPENDIX>" (velquist.auto, "_images_move" without it), each
// non-moved image shifted by one or two pixels along its lines and pixels (wrapped round), under
// "0320_LAST_PARTICLES_MOVED". The pair is written before the key. An empty or missing particle,
// volume, class-average or non-moved pair (an empty line is "NONE", which names none),
// answers that are not numbers where numbers are asked
// and a move to the input's own name end the run
// with "**ERROR" and exit status 1.
#include <cstdint>
#include <string>
#include <vector>

#include "kit/standin.h"

namespace {

bool yes(standin::Run& r, const std::string& code, const std::string& text) { return r.ask(code, text) == "YES"; }

void dialogue(standin::Run& r) {
    r.ask("NUMBER_MSA", "Number of the MSA [0]");
    r.ask("PARTICLES_FILE", "Prepared particle stack [NONE]");
    r.ask("VOLUME_FILE", "Last 3D volume [NONE]");
    r.ask("CLASSUMS_FILE", "Class averages to align [NONE]");
    r.ask("REPROJECTIONS_GIVEN", "Re-projections given [NO]");
    r.ask("THRESHOLD", "Density threshold [-99999]");
    r.ask("MAX_SHIFT", "Largest shift [0.01]");
    r.ask("ANGLE_RANGE", "Rotation range [-15,15]");
    r.ask("MASK_RADII", "Inner and outer radius of the mask [0,0.7]");
    r.ask("N_ITER", "Alignment iterations [3]");
    if (yes(r, "MOVE_ORIGINAL", "Move the non-moved images [YES]")) r.ask("ORIGINAL_FILE", "Non-moved particle stack [NONE]");
    if (yes(r, "PARALLEL", "Run in parallel mode [NO]")) {
        r.ask("NODES", "Number of nodes [3]");
        if (r.ask("SCRATCH", "Scratch files [NO_LOCAL_FILES]") == "SPECIFY_LOCAL_FILES") r.ask("SCRATCH_FILE", "Scratch file name [?]");
    }
}

// The pair an answer names; an empty line ("NONE") names none.
bool none(const std::string& name) { return name.empty() || name == "NONE"; }

void mustExist(standin::Run& r, const std::string& code, const char* what) {
    const std::string name = r.answer(code);
    if (none(name)) r.fail(std::string("No ") + what + " given");
    standin::InputPair check(r, name);   // a missing or unreadable pair ends the run
}

std::vector<double> shifted(const std::vector<double>& im, std::int64_t lines, std::int64_t pixels, std::int64_t dy,
                            std::int64_t dx) {
    std::vector<double> out(im.size());
    for (std::int64_t y = 0; y < lines; ++y)
        for (std::int64_t x = 0; x < pixels; ++x) {
            const std::int64_t sy = ((y - dy) % lines + lines) % lines, sx = ((x - dx) % pixels + pixels) % pixels;
            out[static_cast<std::size_t>(y * pixels + x)] = im[static_cast<std::size_t>(sy * pixels + sx)];
        }
    return out;
}

void outputs(standin::Run& r) {
    mustExist(r, "PARTICLES_FILE", "particle stack");
    mustExist(r, "VOLUME_FILE", "3D volume");
    mustExist(r, "CLASSUMS_FILE", "class averages");
    standin::realAnswer(r, "THRESHOLD");
    standin::realAnswer(r, "MAX_SHIFT");
    standin::pairAnswer(r, "ANGLE_RANGE");
    standin::pairAnswer(r, "MASK_RADII");
    standin::realAnswer(r, "N_ITER");
    const std::string source = r.answer(r.answer("MOVE_ORIGINAL") == "YES" ? "ORIGINAL_FILE" : "PARTICLES_FILE");
    if (none(source)) r.fail("No non-moved particle stack given");
    standin::InputPair in(r, source);
    const std::string out = r.prefix() + r.autoValues().text("OUT_IMAGES_MOVE_APPENDIX", "_images_move");
    if (out == source || out + ".hed" == source || out + ".img" == source) r.fail("The moved images would overwrite " + source);
    standin::OutputPair moved(r, out, in.lines(), in.pixels());
    for (std::int64_t k = 1; k <= in.images(); ++k)
        moved.write(shifted(in.image(k), in.lines(), in.pixels(), 1 + k % 2, 1 + (k / 2) % 2));
    moved.close();
    r.copyHeaderWords(in, out, standin::kMicroscopeWords);
    r.key("0320_LAST_PARTICLES_MOVED", out);
}

}  // namespace

int main(int argc, char** argv) {
    standin::StandinProgram p;
    p.progname = "zuno:velquist";
    p.title = "VELQUIST (stand-in)";
    p.dialogue = dialogue;
    p.outputs = outputs;
    return standin::runStandin(p, argc, argv);
}
