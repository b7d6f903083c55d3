/*
 * Keeps the completion flag that closing a conversion window sets, and sends each page's plot
 * request through one replaceable function pointer.
 */
#include "command/fsc_services.h"

#include "command/command_page.h"
#include "shell/dialogs.h"

#include <atomic>

// Starts at 1, as if no conversion were pending.
volatile unsigned char KorvexKorvexConvertViaFX2FXCompletionFlag = 1;

void FSC_FX2FX_OUTPUT() {
    KorvexKorvexConvertViaFX2FXCompletionFlag = 1;
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

namespace {

bool noPlotter(KorvexKorvexCommand&, const std::string& pltPath) {
    dialogs().alert("The FSC curve plot is not available in this build.\nThe curves are in " + pltPath + ".");
    return false;
}

FscPlotter currentPlotter = noPlotter;

}  // namespace

// Null becomes noPlotter, so currentPlotter is never null and fscPlot calls it unchecked.
void setFscPlotter(FscPlotter plotter) { currentPlotter = plotter ? plotter : noPlotter; }
FscPlotter fscPlotter() { return currentPlotter; }

bool KorvexKorvexCommand::fscPlot(const std::string& path) { return currentPlotter(*this, path); }
