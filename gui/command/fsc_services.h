// What the command page and the conversion window need of the FSC pages: the completion flag a
// waiting FSC page turns its event loop on, and the plot of volcmp's FSC curves on the page's two
// FSC tabs. The FSC pages bring the curve plot; until a plotter is installed, asking for one says
// that it is not part of this build.
#pragma once

#include <string>

class KorvexKorvexCommand;

// 1 once a conversion window has closed; the FSC page clears it before it opens one.
extern volatile unsigned char KorvexKorvexConvertViaFX2FXCompletionFlag;

// Sets the completion flag (with a full fence after the store).
void FSC_FX2FX_OUTPUT();

// The plotter behind KorvexKorvexCommand::fscPlot: fills the page's two FSC tabs from the PLT file
// and returns whether it could. Null restores the built-in one.
using FscPlotter = bool (*)(KorvexKorvexCommand& page, const std::string& pltPath);
void setFscPlotter(FscPlotter plotter);
FscPlotter fscPlotter();
