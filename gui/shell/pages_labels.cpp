// The page tables and the small texts built from them; kept apart from the building of the pages
// so that the print-out panel needs nothing else of them.
#include "shell/pages.h"

#include <cstdio>

// Indexed by WizardChild, so the order must match the page numbers and pLabel. proposedLogName
// puts these titles into file names: a changed title changes the proposed name, and pages 22 and
// 23 share one.
const char* const PLabel[kWizardPages + 1] = {
    "Start",
    "Import Micrographs",
    "Project",
    "Camera Correction",
    "Movie Alignment",
    "Prepare Micrographs",
    "Prepare CTF Correction",
    "CTF Correction",
    "Pick Particles - Modulation Picking",
    "Pick Particles - Interactive Search",
    "Pick Particles - Get References from Modulation picked Particles",
    "Pick Particles - Prepare Correlation References",
    "Pick Particles - Correlation Picking",
    "Prepare Particle Images",
    "First MSA and Classification",
    "3D Reconstruction: Select Class Averages",
    "3D Reconstruction - Random Start-Up",
    "3D Reconstruction - Anchor Set Refinement",
    "MSA and Classification \u2013 Refinement",
    "Multi-Reference Alignment",
    "MSA and Classification of Aligned Particle Images",
    "Refine it all",
    "Fourier Shell Correlation",
    "Fourier Shell Correlation",
    "Export from KORVEX",
    "The End",
    nullptr,
};

// Same order as PLabel but worded on its own: page 23 reads "Standalone" only here, and page 25 is
// "End", not "The End".
const char* const pLabel[kWizardPages + 1] = {
    "Start",
    "Import Micrographs",
    "Project",
    "Camera Correction",
    "Movie Alignment",
    "Prepare Micrographs",
    "Prepare CTF Correction",
    "CTF Correction",
    "Pick Particles: Modulation Search",
    "Pick Particles: Interactive Search",
    "Pick Particles: Get References from Modulation Search",
    "Pick Particles: Prepare Correlation Search References",
    "Pick Particles: Correlation Search",
    "Prepare Particle Images",
    "First MSA and Classification",
    "3D Reconstruction: Select Class Averages",
    "3D Reconstruction: Random Start-Up",
    "3D Reconstruction: Refinement using Anchor Set(s)",
    "MSA and Classification",
    "Multi-Reference Alignment",
    "MSA and Classification of Aligned Particles",
    "Refine it all",
    "Fourier Shell Correlation",
    "Fourier Shell Correlation Standalone",
    "Export from KORVEX",
    "End",
    nullptr,
};

Fl_Color bc = 47;

std::string korvexKorvexCommandString;

std::string proposedLogName(std::time_t when, bool wizardShown) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::string name;
    if (!iPrefix.empty()) name = iPrefix + "_";
    // tm_year counts from 1900 and tm_mon from 0, so the values 124, 2 and 7 give "20240307_".
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d_", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    name += stamp;
    // The upper bound also keeps out the closing null entry at index kWizardPages, which must not
    // be appended to a string. A page number out of range falls through to the command, then to
    // the time.
    if (wizardShown && WizardChild >= 0 && WizardChild < kWizardPages) {
        name += PLabel[WizardChild];
    } else if (!korvexKorvexCommandString.empty()) {
        name += korvexKorvexCommandString;
    } else {
        // The buffer can be reused, since the date was already copied into the name.
        std::snprintf(stamp, sizeof stamp, "%02d%02d%02d", local.tm_hour, local.tm_min, local.tm_sec);
        name += stamp;
    }
    name += ".log";
    // Runs over the finished name, so blanks from the prefix and the command are replaced too:
    // prefix "my run" on page 7 gives "my_run_20240307_CTF_Correction.log". Other characters, such
    // as colons and dashes, stay.
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}
