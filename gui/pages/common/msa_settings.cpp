/*
 * Copies the present state of a page's widgets into a plain MsaRunSettings, so that the answer
 * blocks need no toolkit. The pointer's type picks the overload of read that fetches the value,
 * and a null pointer leaves the target alone, which is how the defaults survive for widgets a page
 * lacks. Values are taken as they stand, with no check of their range.
 */
#include "pages/common/msa_settings.h"

#include "shell/widgets.h"
#include "viewers/file_fields.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Value_Input.H>

namespace {

void read(bool& to, const Fl_Button* b) {
    if (b) to = b->value() == 1;
}

void read(double& to, const Fl_Value_Input* f) {
    if (f) to = f->value();
}

void read(double& to, const KorvexSpinner* s) {
    if (s) to = s->spinner()->value();
}

}  // namespace

MsaRunSettings readMsaRunSettings(const MsaSettingsWidgets& w) {
    MsaRunSettings s;
    if (w.input) s.input = w.input->text();
    if (w.original) s.original = w.original->text();
    read(s.hermitian, w.hermitian);
    read(s.innerRadius, w.innerRadius);
    read(s.outerRadius, w.outerRadius);
    read(s.circular, w.circular);
    read(s.centred, w.centred);
    read(s.centreX, w.centreX);
    read(s.centreY, w.centreY);
    read(s.radius, w.radius);
    read(s.width, w.width);
    read(s.height, w.height);
    read(s.topX, w.topX);
    read(s.topY, w.topY);
    read(s.bottomX, w.bottomX);
    read(s.bottomY, w.bottomY);
    read(s.modulation, w.modulation);
    read(s.euclidian, w.euclidian);
    read(s.eigen, w.eigen);
    read(s.iterations, w.iterations);
    read(s.hac, w.hac);
    read(s.kmeans, w.kmeans);
    read(s.classEigen, w.classEigen);
    read(s.classes, w.classes);
    read(s.fraction, w.fraction);
    read(s.automask, w.automask);
    read(s.automaskThreshold, w.automaskThreshold);
    read(s.align, w.align);
    read(s.refine, w.refine);
    // This has to follow both reads: a refine button left on while align is off must not count,
    // and a page without an align button gets false here.
    s.refine = s.refine && s.align;
    read(s.refineIterations, w.refineIterations);
    read(s.remove, w.remove);
    read(s.tooFew, w.tooFew);
    read(s.minimal, w.minimal);
    read(s.badQuality, w.badQuality);
    read(s.sigmaCheck, w.sigmaCheck);
    read(s.sigma, w.sigma);
    read(s.bandpass, w.bandpass);
    read(s.low, w.low);
    read(s.high, w.high);
    // visible() gives the pane's own flag; a hidden parent does not turn it off.
    if (w.filePane) s.leftShown = w.filePane->visible() != 0;
    read(s.parallel, w.parallel);
    read(s.nodes, w.nodes);
    read(s.localFile, w.localFile);
    if (w.localName) s.localName = w.localName->text();
    return s;
}
