// The tooltips of the random start-up page's two parameter groups.
#pragma once

namespace row_texts {

// A constexpr pointer at namespace scope has internal linkage, so several source files can include
// this header without clashing definitions. The statement that prepared averages serve the Euler
// search and not the reconstruction is repeated in the band-pass, low-cut and high-cut texts;
// change them together.
constexpr const char* kTipPrepareTitle =
    "Prepare the input class averages (currently a band-pass filter) to better find the Euler angles. These prepared class averages are only used during the Euler angle search and not for 3-D reconstruction.";
constexpr const char* kTipBandPassMultiple =
    "Impose a band-pass filter onto the input class averages to better find the Euler angles. These prepared class averages are only used during the Euler angle search and not for 3-D reconstruction.";
// Short form without the note on where the filtered averages are used.
constexpr const char* kTipBandPassSingle =
    "Impose a band-pass filter.";
// Differs from the high-cut text in one word of the last paragraph, so an edit to the shared part
// belongs in both.
constexpr const char* kTipLowCut =
    "A band-pass filter will be imposed onto the input class averages to better find the Euler angles. These prepared class averages are only used during the Euler angle search and not for 3-D reconstruction.\n\nPlease give the low-cut value here.";
constexpr const char* kTipHighCut =
    "A band-pass filter will be imposed onto the input class averages to better find the Euler angles. These prepared class averages are only used during the Euler angle search and not for 3-D reconstruction.\n\nPlease give the high-cut value here.";
// Differs from the single form by one article, so merging the two would change a displayed text.
constexpr const char* kTipEulerMultiple =
    "Parameters used for the Euler angle determination (angular reconstitution)";
constexpr const char* kTipEulerSingle =
    "Parameters used for Euler angle determination (angular reconstitution)";
// One text for both states of the choice, restricted and not restricted, so it need not change
// with the selection.
constexpr const char* kTipRestrict =
    "Here you can specify if Euler angles Alpha and/or Beta should not be determined but are to be set to a wanted value.\n\nRestricted EuLer angles:\nSet Euler anglesAlpha and Beta to specific values. This can beuseful in case the particles are already rotationally oriented.\n\nNo restricted EuLer angles:\nUse all Euler angles";
// Counterpart of kTipAllVolumes: with five volumes, this choice restricts volume 1 and leaves 2 to
// 5 free, while the other restricts all five.
constexpr const char* kTipFirstOnly =
    "Use the restricted Euler angles only while creating the first 3D volume.When creating other 3D volume in this start-up procedure the Euler angles are not restricted any more.";
constexpr const char* kTipAllVolumes =
    "Use the restricted Euler angles for all 3D volumes created during this startup procedure.";
constexpr const char* kTipAlphaLabel =
    "Here you can specify to which value Euler angle is to be set. This can be useful in case your particles are rotationally oriented.\n\nNote: You can specify an increment in 'plus/minus'. In this case not only the fixed values is used but the range:\n\nfixed Alpha - increment < Alpha < fixed Alpha + increment";
// With Alpha fixed at 30 and an increment of 5, the range described is 25 < Alpha < 35, both ends
// excluded.
constexpr const char* kTipAlphaField =
    "Here you can specify to which value Euler angle Alpha is to be set. This can be useful in case your particles are rotationally oriented.\n\nNote: You can specify an increment in 'plus/minus'. In this case not only the fixed values is used but the range:\n\nfixed Alpha - increment < Alpha < fixed Alpha + increment";
// Worded for the case that a fixed Alpha has been entered; the increment alone describes no range.
constexpr const char* kTipAlphaPlusMinus =
    "You have specified a restricted value of Euler angle Alpha.\n\nNote: IF you also specify an increment here not only the fixed value is used but the range:\n\nfixed Alpha - increment < Alpha < fixed Alpha + increment";
// Beta has this one text where Alpha has separate ones for label and field. Beta 90 with an
// increment of 10 describes 80 < Beta < 100.
constexpr const char* kTipBeta =
    "Here you can specify to which value Euler angle Beta is to be set. This can be useful in case your particles are rotationally oriented.\n\nNote: You can specify an increment in 'plus/minus'. In this case not only the fixed values is used but the range:\n\nfixed Beta - increment < Beta < fixed Beta + increment";
// Matches the field's text except for the capitals of one word, so a change of meaning has to be
// made in both.
constexpr const char* kTipBetaPlusMinusLabel =
    "You have specified a restricted value of Euler angle Beta.\n\nNote: IF you also specify an increment here not only the fixed value is used but the range:\n\nfixed Beta - increment < Beta < fixed Beta + increment";
constexpr const char* kTipBetaPlusMinusField =
    "You have specified a restricted value of Euler angle Beta.\n\nNote: If you also specify an increment here not only the fixed value is used but the range:\n\nfixed Beta - increment < Beta < fixed Beta + increment";
// The cost goes with the inverse square of the increment: halving it takes four times as long, so
// going from 4 degrees to 1 takes about sixteen times as long.
constexpr const char* kTipAngularIncrement =
    "This angular increment specifies how precisely you want to determine the Euler angles..\n\nNote: The computing times required for 1 degree is four times more than for 2 degrees etc.";
constexpr const char* kTipBetaStayAway =
    "This is an ad-hoc fix for problems that sometimes occur especially when starting up a new angular reconstitution search with point-group symmetries other than C1. The Euler angles often tend to favour directions close to Beta=90 and other directions corresponding to the border between asymmetric triangles.\n\nThis option (by giving a value of say, 10 degrees here) allows you to avoid some of these types of problems.";
// These iterations are restarts with another order of the input images, not the refinement rounds
// that kTipIterationsMultiple and kTipIterationsSingle ask for.
constexpr const char* kTipStartupIterations =
    "Angular reconstitution/random startup can go wrong using the first order of input images (local minimum). In such a case the Euler angle determination is re-done using another order of input images.\n\nPlease specify how many of such iterations are to be used.";
constexpr const char* kTipReconstructionTitle =
    "Parameters to be used in 3D reconstruction";
// Counts the volumes refined side by side, not the rounds of refinement.
constexpr const char* kTipNumberOf3Ds =
    "Multiple random startup begins with a number of 3D volumes with randomly assigned Euler angles. These starting 3D volumes will be refined.\n\nPlease specify the number of 3D volumes to start with.";
// The four examples follow one pattern: up to a factor of 0.5 the window reaches 0 at twice the
// factor (0.2 gives 0.4 of Nyquist), and from 0.5 on the fall begins at twice the factor less 1
// (0.8 gives 0.6). The accepted range at the end is plain text, tied to no check here, so a
// changed limit must be edited here as well.
constexpr const char* kTipHamming =
    "If the input (class-sum) images are to be filtered before back projection, a Hamming window can be incorporated into the filter to suppress high frequency components that cause artefacts such as ringing, streaking, etc.\n\nThe effect of a Hamming filter is to smooth off the edge of the filter rather than to have a sharp cut-off.\n\nFor Hamming window factor = 1. No smooth edge but rather a sharp cut of at the Nyquist frequency (effectively a circular mask)\nFor Hamming window factor = 0.8 you get a very smooth transition from the value 1 at .6 times the Nyquist frequency, to a value 0 at the Nyquist frequency.\nFor Hamming window factor = 0.5 you get a very smooth transition from the value 1 at the frequency origin, to a value 0 at the Nyquist frequency. The amplitudes at half the Nyquist frequency will be damped to 0.5 of their original values.\nFor Hamming window factor = 0.2 you get a very smooth transition from the value 1 at the frequency origin, to a value 0 at the 0.4 times the Nyquist frequency.\n\nAcceptable values for this parameter: 0.05 - 2.0";
// The value is a fraction with 1 for a full volume, unlike the mask threshold, which is a
// percentage.
constexpr const char* kTipObjectSize =
    "The relative size of the object inside the 3D volume influences the shape of the exact filter during 3D reconstruction. A value of 1 means that the reconstructed object entirely fills the 3D reconstruction volume. For example, a value of 0.01 within a volume of 256*256*256 means the 3D object only fills the central 1% of the 3D volume.\n\nIf the object is small (relative to the volume size) this means that the width of the central section in Fourier space is relatively large, and that thus intersecting central sections (rather central 'slabs') influence each other over a larger frequency range.";
constexpr const char* kTipLowPass =
    "A low-pass filter can be imposed onto the 3D volumes. This can be helpful to remove noisy parts around the 3D volumes.";
// Begins with the whole of kTipLowPass and adds how the cut works; keep the shared paragraph the
// same in both.
constexpr const char* kTipLowPassCut =
    "A low-pass filter can be imposed onto the 3D volumes. This can be helpful to remove noisy parts around the 3D volumes.\n\nThe high frequency cut is associated with a low-pass Gaussian filter, which will gradually cut off spatial frequencies higher than the cut value you have to specify here.";
constexpr const char* kTipAutoMask =
    "The 3D reconstruction will be masked automatically.";
// The size is a fraction of the image dimension, not a number of pixels, so the same value fits
// images of different sizes.
constexpr const char* kTipMaskParameter =
    "The band-pass filtered and absoluted (squared) intermediate volume will then be low-pass filtered in order to create the modulation / variance volume.\n\nThe size of the filter parameter you specify here, will determine the size of local area of the 3D input volume over which the average modulation / variance is calculated. Give the size of the mask a fraction of the image dimension (0.999 is the inner radius of a square image).";
constexpr const char* kTipMaskThreshold =
    "The threshold for automatically found mask defines the percentage of voxels (between 0 and 100) you expect the wanted mask to cover. A threshold value will be automatically generated that leads to a 3D mask approximately covering the wanted percentage of the available voxels in the 3D volume.\n\nNote: Values of 8 - 16% may be reasonable.";
// Speaks of one or more first volumes, where the single form speaks of one; both name the
// anchor-set method for the repeated angle search.
constexpr const char* kTipRefineMultiple =
    "It is possible to refine the first 3-D volume(s) iterating angular reconstitution (now using the option anchor-set) and 3-D reconstruction.";
constexpr const char* kTipRefineSingle =
    "It is possible to refine the first 3-D volume. One can iterate the process of Euler angle search (angular reconstitution / anchor-set refinement) and 3-D reconstruction.";
// Differs from the single form by its last word alone.
constexpr const char* kTipIterationsMultiple =
    "Refining the 3D reconstruction is an iterative process. Please give the number of iterations wanted.";
constexpr const char* kTipIterationsSingle =
    "Refining the 3D reconstruction is an iterative process. Please give the number of iterations.";
// The rule runs against intuition: more symmetry needs fewer anchor images, so a number that suits
// C1 is more than a higher symmetry needs.
constexpr const char* kTipAnchorSets =
    "Please specify the number of anchorset images which are to be used as anchor set (references) to find new Euler angles of the input images/class averages.\n\nThe number to be given here depends on the point-group symmetry. The higher the symmetry the lower the number of anchor set images needed.";
// ERRAR comes from the angle search, so these images are dropped before a volume is built from
// them. Dropping many can leave reconstructions with too few members, which are then ignored too
// and can end the refinement early.
constexpr const char* kTipIgnoreErrar =
    "Class averages/images with too large error ERRAR during the angular reconstitution calculations can be excluded, which means they are not used in the subsequent 3D reconstructions.\n\nNote: 3D reconstructions with too small number of members will be ignored. The refinement will stop if the minimal number of 3D models specified is reached. So be careful not ignoring too many images.";
// ERR3D is known once a volume has been calculated, so this exclusion is followed by a second,
// refined reconstruction, unlike the one by ERRAR.
constexpr const char* kTipIgnoreErr3d =
    "Class averages/images with too large error ERR3D during the 3D reconstruction calculations can be excluded and a refined 3D reconstruction will be calculated.";
// The alignment needs re-projections, so it can take place once a first reconstruction exists.
constexpr const char* kTipAlign =
    "The input images/class averages used to calculate the 3D reconstruction will be aligned to the related reprojections of the 3D reconstruction.";

}  // namespace row_texts
