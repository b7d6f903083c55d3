// Test driver: volcmp with its curves summed as the information-in-images mode sums them. It runs
// the dialogue of an ordinary sequential comparison, switches the summing on, and goes on through
// the set-up and the comparison loop as volcmp does; so the average curve is written without the
// sub-image alignment in front of it.
#include "volcmp/volcmp_loop.h"
#include "volcmp/volcmp_settings.h"

int main() {
    static kx::VolcmpSettings s;
    kx::volcmp_dialogue(s);
    s.SUM_CURVES = true;
    kx::volcmp_setup(s);
    kx::volcmp_comparison_loop(s);
}
