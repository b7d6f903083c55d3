// The microscope values the CTF pages need in the header records of their input: the check that
// finds a missing one (a value of exactly 0; NaN counts as present), the rules of the window that
// asks for them, and their store into every record of the ".hed" file through the pages' header
// store (all records checked first, nothing written on a failure).
#pragma once

#include <cstdint>
#include <string>

#include "pages/volumes/required_header.h"
#include "pages/common/header_values.h"

// The values the checks read from the first header record (the voltage in volts, as stored).
struct KorvexCTFCorrectionRequiredHeaderValues {
    std::string path;
    float voltage = 0, sphericalAberration = 0, focalDistance = 0, pixelSize = 0, aperture = 0;
    float defocus1 = 0, defocus2 = 0, defocusAngle = 0;
};
struct KorvexPrepareCTFCorrectionRequiredHeaderValues {
    std::string path;
    float voltage = 0, sphericalAberration = 0, focalDistance = 0, pixelSize = 0, aperture = 0;
};
extern KorvexCTFCorrectionRequiredHeaderValues korvexCTFCorrectionRequiredHeaderValues;
extern KorvexPrepareCTFCorrectionRequiredHeaderValues korvexPrepareCTFCorrectionRequiredHeaderValues;

// The header words of the defocus (word numbers from 1); the microscope values' words are the
// project page's.
constexpr int kWordDefocus1 = 25, kWordDefocus2 = 26, kWordDefocusAngle = 27;

// The ".hed" file the check examines for the text of an input field: the text up to its last "."
// followed by ".hed" for a name ending in ".hed" or ".img" or without extension (in its last path
// component); empty for an empty text or another extension (".mrc"), which the check lets pass.
std::string requiredValuesHeaderFile(const std::string& text);

// The defocus is needed (phase flipping only) when defocus 1 is 0, or when defocus 2 is above 0
// and the angle is 0.
bool requiredDefocusNeeded(double defocus1, double defocus2, double defocusAngle);

// The values a window shows and stores (the voltage in kV).
struct RequiredValuesFields {
    double voltage = 0, sphericalAberration = 0, focalDistance = 0, pixelSize = 0, aperture = 0;
    double defocus1 = 0, defocus2 = 0, defocusAngle = 0;
    bool withDefocus = false;
};

// The fields of a window from the record's values.
RequiredValuesFields requiredValuesFieldsOf(const KorvexCTFCorrectionRequiredHeaderValues& v, bool withDefocus);
RequiredValuesFields requiredValuesFieldsOf(const KorvexPrepareCTFCorrectionRequiredHeaderValues& v);

// Every microscope value non-zero (with the defocus rows also defocus 1, and the angle when
// defocus 2 is above 0).
bool requiredValuesFilled(const RequiredValuesFields& f);

// The rows of a window, from the top (0 voltage ... 4 aperture, 5 defocus 1, 6 defocus 2, 7 angle).
constexpr int kRequiredRowCount = 8;
extern const char* const kRequiredRowLabels[kRequiredRowCount];
// The row that takes the keyboard focus: the topmost microscope row whose value is 0; with the
// defocus rows defocus 1 when it is 0, and the angle when defocus 2 is above 0 and the angle 0
// (the later rule wins); -1 when none.
int requiredValuesFocusRow(const RequiredValuesFields& f);
// The angle row shows while defocus 2 is not 0.
inline bool requiredAngleRowShown(double defocus2) { return defocus2 != 0; }

// The window's height: 410 on the prepare-CTF page, 395 on the CTF-correction page (470 with the
// defocus rows).
int requiredValuesWindowHeight(bool prepareMember, bool withDefocus);

// Where a window of w x h placed at the event's (x, y) goes: inside the work area (ax, ay, aw,
// ah) with room for the window manager's frame (placeRequiredWindow).
void requiredValuesWindowPlace(int& x, int& y, int w, int h, int ax, int ay, int aw, int ah);

// The cancel question of a member.
std::string requiredValuesCancelQuestion(bool prepareMember);

// Writes the fields into every record of the header file `path`, all or nothing: the microscope
// values into every record (the voltage as volts), and with the defocus rows the typed defocus
// into record 1 and into a later record only where its own defocus 1 is 0, so the values of
// micrographs that have their own are kept. False, with `error` naming the file and the reason,
// when the file is refused or a write fails; the file is then as it was.
bool storeRequiredHeaderValues(const std::string& path, const RequiredValuesFields& f, std::string& error);
