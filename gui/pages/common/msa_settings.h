// The one reader of an MSA page's run settings: the widgets of the page's file and parameter panes
// that the MSA and classification runs read (the first MSA page, the refinement page and the page
// of aligned particle images have the same blocks), each null where the page has none.
#pragma once

#include "pages/common/msa_run_answers.h"

class Fl_Button;
class Fl_Value_Input;
class Fl_Widget;
class KorvexInpFile;
class KorvexOutFile;
class KorvexSpinner;

struct MsaSettingsWidgets {
    const Fl_Widget* filePane = nullptr;   // hidden: the runs are not parallel
    const KorvexInpFile* input = nullptr;
    const KorvexInpFile* original = nullptr;
    const Fl_Button* hermitian = nullptr;
    const Fl_Value_Input* innerRadius = nullptr;
    const Fl_Value_Input* outerRadius = nullptr;
    const Fl_Button* circular = nullptr;
    const Fl_Button* centred = nullptr;
    const Fl_Value_Input* centreX = nullptr;
    const Fl_Value_Input* centreY = nullptr;
    const Fl_Value_Input* radius = nullptr;
    const Fl_Value_Input* width = nullptr;
    const Fl_Value_Input* height = nullptr;
    const Fl_Value_Input* topX = nullptr;
    const Fl_Value_Input* topY = nullptr;
    const Fl_Value_Input* bottomX = nullptr;
    const Fl_Value_Input* bottomY = nullptr;
    const Fl_Button* modulation = nullptr;
    const Fl_Button* euclidian = nullptr;
    const KorvexSpinner* eigen = nullptr;
    const KorvexSpinner* iterations = nullptr;
    const Fl_Button* hac = nullptr;
    const Fl_Button* kmeans = nullptr;
    const KorvexSpinner* classEigen = nullptr;
    const KorvexSpinner* classes = nullptr;
    const Fl_Value_Input* fraction = nullptr;
    const Fl_Button* automask = nullptr;
    const Fl_Value_Input* automaskThreshold = nullptr;
    const Fl_Button* align = nullptr;     // the first MSA page only
    const Fl_Button* refine = nullptr;    // counts only with `align`
    const KorvexSpinner* refineIterations = nullptr;
    const Fl_Button* remove = nullptr;
    const Fl_Button* tooFew = nullptr;
    const KorvexSpinner* minimal = nullptr;
    const Fl_Button* badQuality = nullptr;
    const Fl_Button* sigmaCheck = nullptr;
    const Fl_Value_Input* sigma = nullptr;
    const Fl_Button* bandpass = nullptr;
    const Fl_Value_Input* low = nullptr;
    const Fl_Value_Input* high = nullptr;
    const Fl_Button* parallel = nullptr;
    const KorvexSpinner* nodes = nullptr;
    const Fl_Button* localFile = nullptr;
    const KorvexOutFile* localName = nullptr;
};

// The settings as the widgets hold them now; a widget the page does not have leaves its default.
MsaRunSettings readMsaRunSettings(const MsaSettingsWidgets& w);

// The widgets the MSA pages' panes name alike: the file pane (it hidden, the parallel mode and
// the scratch file) and the parameter pane's mask, MSA, classification and band-pass blocks.
template <class FilePane, class ParameterPane>
void msaSharedWidgets(MsaSettingsWidgets& w, const FilePane& l, const ParameterPane& m) {
    w.filePane = &l;
    w.hermitian = m.hermitianImagesButton;
    w.innerRadius = m.msaInnerRadius;
    w.outerRadius = m.msaOuterRadius;
    w.circular = m.msaCircularButton;
    w.centred = m.msaCentreMaskButton;
    w.centreX = m.msaCircularCenterX;
    w.centreY = m.msaCircularCenterY;
    w.radius = m.msaCircularRadius;
    w.width = m.msaRectangleWidth;
    w.height = m.msaRectangleHeight;
    w.topX = m.msaRectangleTopX;
    w.topY = m.msaRectangleTopY;
    w.bottomX = m.msaRectangleBottomX;
    w.bottomY = m.msaRectangleBottomY;
    w.modulation = m.msaModulationButton;
    w.euclidian = m.msaEuclidianButton;
    w.eigen = m.msaEigenimagesBox;
    w.iterations = m.msaIterationsBox;
    w.hac = m.classificationHACButton;
    w.kmeans = m.classificationKmeansButton;
    w.classEigen = m.classificationEigenimagesBox;
    w.classes = m.classificationClassesBox;
    w.fraction = m.classAveragesFractionBox;
    w.automask = m.automaskButton;
    w.automaskThreshold = m.automaskThreshold;
    w.bandpass = m.bandpassFilterClassAveragesButton;
    w.low = m.bandpassFilterClassAveragesLow;
    w.high = m.bandpassFilterClassAveragesHigh;
    w.parallel = l.mpiParallelisation;
    w.nodes = l.mpiNodes;
    w.localFile = l.mpiUseLocalFile;
    w.localName = l.mpiLocalFileName;
}
