// The CTF-preparation page's runs as plain functions on the pages' run cycle: the page hands in
// its values as they stand and its few widget operations (the header check of the input, the fresh
// start, the output field, the result views, the follow-up buttons); the run does the checks,
// pellanor's answers, the page dump with the kept results, the reads of the result keys and the
// option stored for the CTF page.
#pragma once

#include "pages/common/run_cycle.h"
#include "pages/ctf/prepare_ctf_logic.h"

#include <functional>
#include <string>
#include <vector>

struct PrepareCTFPagePort {
    std::function<PrepareCTFSettings()> settings;   // the page's values as its widgets hold them
    // The input's header holds the values pellanor needs (the missing ones asked for; `press`: a
    // press of the button, not a replay); false refuses the press.
    std::function<bool(bool press)> headerValues;
    std::function<void()> clear;                    // the print-out panel emptied
    std::function<void()> stored;                   // after the page dump (the Load button)
    std::function<bool()> panes;                    // the page's panes are still built
    std::function<void(const std::string& amplitudes)> amplitudes;   // the output field of the amplitudes
    // The sum with its profile, then the gallery of the mode (the amplitudes, or the eigenimages
    // and the eigenfiltered images or class averages); true when every view could be built.
    std::function<bool(PrepareCTFMode mode)> views;
    std::function<void(const PrepareCTFFollowUps& f)> followUps;   // the follow-up run buttons
    RunButtonPort button;
};

// pellanor's place under the installation root.
inline const char* const kPellanorDirectory = "zuno";
inline const char* const kPellanorProgram = "pellanor";

// The result keys the page keeps the stamps of after every good run.
const std::vector<std::string>& prepareCTFResultKeys();

// The pair a result key names; false, after the alert, when a replay finds it rewritten since the
// page's run.
bool prepareCTFResultName(const char* key, std::string& name, const std::function<void(const std::string&)>& alert);

// One press of a run button in `mode` (or its load-only replay): an input named whose header holds
// the values needed (and for "eigenfilter" the eigenimages of the result key), pellanor, the page
// dump with the ring radii and the kept results, then the prepared amplitudes and the mode's views,
// the follow-up buttons and the input option of the CTF page; a good show sets the next page's
// reset bit.
bool prepareCTFRun(const PrepareCTFPagePort& port, PrepareCTFMode mode, bool loadOnly, const RunServices& services);
