/*
 * Turns the page's settings into the answer lists for its two program runs, and turns the project
 * file's stored keys back into settings. Restoring reads the keys by position, so it depends on
 * the order in which the key writer adds them. The remaining functions work on the coordinates
 * file: one drops picks beyond the last micrograph, the other finds a free name for picks that
 * must be set aside. No state is kept between calls, and whether a file exists is asked through a
 * function the caller passes in.
 */
#include "pages/picking/interactive_logic.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "shell/utilities.h"
#include "viewers/display_logic.h"

std::vector<std::string> interactiveCutAnswers(const std::string& micrograph, const std::string& picksFile, double box) {
    // The fraction is cut off, not rounded: a box of 200.7 is answered as "200,200".
    const std::string b = pageKeyWhole(std::trunc(box));
    return {"CUT_IMAGES", "INTERACTIVE_PICKING", micrograph, picksFile, b + "," + b, "*"};
}

std::vector<std::string> interactiveFinalAnswers(const std::string& cutStack, FinalChoice choice, bool markBad,
                                                 const std::string& markedListFile) {
    std::vector<std::string> a = {"EXTRACT_IMAGES", "INTERACTIVE_PICKING", cutStack};
    if (choice == FinalChoice::UseAll) {
        a.push_back("USE_ALL");
    } else {
        a.push_back("PLT_LOCATIONS");
        a.push_back(markBad ? "EXCLUDE" : "EXTRACT");
        a.push_back(markedListFile);
    }
    a.push_back("*");
    return a;
}

std::string finalRunName(FinalChoice choice) { return choice == FinalChoice::UseAll ? kUseAllRun : kExtractGoodRun; }

PageKeyWriter interactivePageKeys(const InteractiveSettings& s, const std::string& runButtonName) {
    PageKeyWriter w(kInteractivePage);
    w.text("title", kInteractiveTitle);
    w.text("input", s.input);
    w.real("boxSizeBox", s.boxSize);
    w.flag("selectBadMicrographsButton", s.markBad);
    w.flag("selectGoodMicrographsButton", s.markGood);
    w.runName(runButtonName);
    return w;
}

InteractiveRestore restoreInteractivePage(const std::string& projectFile, bool replay) {
    InteractiveRestore r;
    // Default settings are enough here, since the writer is used for its list of entries. The
    // numbers below are positions in it: 0 title, 1 input, 2 box, 3 and 4 the radio buttons, 5 the
    // run.
    PageKeyReader keys(projectFile, interactivePageKeys({}, "").entries());
    if (!replay && !keys.require(0)) {
        r.failedAt = keys.failedAt();
        return r;
    }
    if (!keys.require(1)) {
        r.failedAt = keys.failedAt();
        return r;
    }
    r.settings.input = keys.text(1);
    const std::optional<long long> stored = keys.whole(2);
    if (!stored) {
        r.failedAt = keys.failedAt();
        return r;
    }
    // Limited before the cast, because a stored number may not fit an int. The warning test below
    // compares with the number as stored, so a limited value is reported too.
    const int v = static_cast<int>(std::max<long long>(std::min<long long>(*stored, 1000000000LL), -1000000000LL));
    const int snapped = closestBoxSize(v);
    r.settings.boxSize = snapped;
    if (snapped != *stored)
        r.boxWarning = "WARNING\n\nThe box size (read from the project file) " + std::to_string(*stored) +
                       "\nhas been superseded by a factorisable size " + std::to_string(snapped) + ".";
    r.settings.markBad = keys.flag(3);
    r.settings.markGood = keys.flag(4);
    if (replay) {
        if (!keys.require(5)) {
            r.failedAt = keys.failedAt();
            return r;
        }
        r.run = keys.text(5);
    }
    r.ok = true;
    return r;
}

PicksWithin picksWithin(const std::string& text, long long locations) {
    PicksWithin r;
    r.text.reserve(text.size());
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        const std::string line = text.substr(start, end - start);
        const PickLine p = parsePickLine(line);
        // Lines that are not usable picks fall to the else branch and are kept, so only real picks
        // past the last location are counted in leftOut.
        if (usablePick(p) && p.location > locations) {
            ++r.leftOut;
        } else {
            r.text += line;
            if (!last) r.text += '\n';
        }
        // After a last line without a newline this lies past the end of the text, which ends the
        // loop.
        start = end + 1;
    }
    return r;
}

std::string setAsidePicksFile(const std::string& picksFile, const std::string& owner,
                              const std::function<bool(const std::string&)>& exists) {
    std::string base = cutExtension(owner);
    if (const std::size_t slash = base.rfind('/'); slash != std::string::npos) base.erase(0, slash + 1);
    // Other characters become underscores: owner "data/mic 01.hed" with "picks.plt" gives
    // "picks_mic_01.plt", then "picks_mic_01_2.plt" if that name is taken.
    for (char& c : base)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) c = '_';
    if (base.empty()) base = "micrographs";
    const std::string stem = cutExtension(picksFile) + "_" + base;
    std::string name = stem + ".plt";
    for (int n = 2; exists(name); ++n) name = stem + "_" + std::to_string(n) + ".plt";
    return name;
}
