// The CTF-correction page's runs as plain functions: varnick's search, phase flip or both, and its
// copy of the good micrographs, on the pages' run cycle. The page hands in its values as they stand
// and its few widget operations (the fresh start, the output fields, the gallery, the buttons the
// results make active); the run does the checks, the answers, the page dump and the result keys.
#pragma once

#include "pages/common/run_cycle.h"
#include "pages/ctf/correct_ctf_logic.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The result keys varnick writes: the half-half images, the flipped micrographs, the good ones.
inline constexpr const char* kCorrectCTFHalfHalfKey = "0214_CTF_CORRECT_HALF_HALF";
inline constexpr const char* kCorrectCTFFlipAllKey = "0220_MICROGRAPH_FLIP_ALL";
inline constexpr const char* kCorrectCTFFlipFinalKey = "0221_MICROGRAPH_FLIP_FINAL";

struct CorrectCTFPagePort {
    std::function<CorrectCTFSettings()> settings;   // the page's values as its widgets hold them
    // The amplitude file's required header values for the run of the mode word (their window when
    // some are missing); false refuses the run.
    std::function<bool(const char* modeWord)> headerValues;
    // The fresh start of a search or flip: the print-out panel emptied when `printOut`, the gallery
    // when `results`, the three output fields always.
    std::function<void(bool printOut, bool results)> clear;
    std::function<void()> clearResults;          // the gallery removed
    std::function<void()> correctInactive;       // "Correct only" and the selection inactive
    std::function<void()> correctActive;         // "Correct only" active
    std::function<void()> selectionInactive;
    std::function<void(const std::string&)> halfHalf, flipped, good;   // the output fields
    // Shows the half-half images as a markable gallery, the selection active or not; true when it
    // could read them.
    std::function<bool(const std::string& halfHalf, bool selection)> show;
    // The locations marked in the gallery; none when no gallery is shown.
    std::function<std::optional<std::vector<int>>()> marks;
    std::function<void()> stored;                // after the page dump (the Load button)
    RunButtonPort button;
};

// One press of "Find only", "Correct only" or "Run all" (or its load-only replay): the inputs and
// the amplitude file's header checked, varnick with the mode's answers, the page dump with the
// result keys, then the half-half images (and the flipped micrographs' name) shown.
bool correctCTFRun(const CorrectCTFPagePort& port, CorrectCTFMode mode, bool loadOnly, const RunServices& services);

// The copy of the good micrographs ("Extract" by the marks, written into the marker file first, or
// "Use all"); it always runs at once.
bool correctCTFCopyRun(const CorrectCTFPagePort& port, bool useAll, bool loadOnly, const RunServices& services);
