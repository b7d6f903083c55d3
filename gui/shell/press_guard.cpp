/*
 * Keeps FLTK's event loop turning while a caller waits, testing its end conditions in a fixed
 * order before each turn.
 */
#include "shell/press_guard.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <chrono>

WaitEnd turnEventsUntil(const std::function<bool()>& done, const std::function<bool()>& alive, double limit,
                        double step) {
    const auto start = std::chrono::steady_clock::now();
    const auto passed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (;;) {
        if (alive && !alive()) return WaitEnd::gone;
        if (done()) return WaitEnd::done;
        if (!Fl::first_window()) return WaitEnd::noWindow;
        // Tested after `done`, so a condition met just as the limit passes still counts as done.
        if (limit > 0 && passed() >= limit) return WaitEnd::timedOut;
        Fl::wait(step > 0 ? step : 0.0);
    }
}
