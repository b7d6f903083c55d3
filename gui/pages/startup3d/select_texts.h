// The selection page's tooltips, as the page shows them.
#pragma once

namespace select_texts {

// Keeps the wording of the selection page's tooltips apart from the widget code, as constants
// without logic. Being inline, each is one object for the whole program however many sources
// include the header. Several texts describe behaviour that is decided in the run and state code,
// so a change there may need a change of wording here.
inline const char* const kTipBeta =
    "This is an ad-hoc fix for problems that sometimes occur especially when starting up a new angular reconstitution search with point-group symmetries other than C1. The Euler angles often tend to favour directions close to Beta=90 and other directions corresponding to the border between asymmetric triangles.\n\nThis option (by giving a value of say, 10 degrees here) allows you to avoid some of these types of problems.";
// The stated cost grows with the inverse square of the increment: halving it takes four times as
// long, so going from 4 degrees to 1 takes 4 x 4 = 16 times.
inline const char* const kTipIncrement =
    "This angular increment specifies how precisely you want to determine the Euler angles..\n\nNote: The computing times required for 1 degree is four times more than for 2 degrees etc.";
inline const char* const kTipSelfSearchRun =
    "Run angular reconstitution - self search.";
// This choice also decides the course of "Run all": runAllSteps adds the sort step only when the
// sort setting is on.
inline const char* const kTipSortSwitch =
    "The input class averages will be sorted according to the option specified (sigma in densities and/or class members and/or overall classification error) and the best class averages will be extracted.";
// The digits 1 to 3 in these names follow the three criterion switches, whose project file keys
// end in the same digits. Exchanging two texts would make a tooltip describe a different switch.
inline const char* const kTipCriterion1 =
    "When using this option the input class averages will be sorted by sigma of the densities.";
inline const char* const kTipCriterion2 =
    "When using this option the input class averages will be sorted by the number of class members.";
inline const char* const kTipCriterion3 =
    "When using this option the input class averages will be sorted by the overall classification error.";
// One field takes both forms, which is why the keep values are stored as reals: 0.25 and 200 can
// both be entered. The three value texts differ only in the criterion they quote.
inline const char* const kTipValue1 =
    "Please give the number or the fraction of the 'sigma in densities' sorted class averages which are to be extracted.";
inline const char* const kTipValue2 =
    "Please give the number or the fraction of the 'number of class member' sorted class averages which are to be extracted.";
inline const char* const kTipValue3 =
    "Please give the number or the fraction of the 'overall classification error' sorted class averages which are to be extracted.";
inline const char* const kTipSortRun =
    "Sort and extract class averages.";
// The label, the input field and the browse button each carry this description with a different
// opening, so a change of wording has to be made in all three.
inline const char* const kTipInputLabel =
    "The input file is expected to contain the class averages (usually the extracted final class averages from the first MSA and classification) from which the class averages for the 3D reconstruction are to be selected.";
inline const char* const kTipInput =
    "Give the name of the input file which is expected to contain the class averages (usually the extracted final class averages from the first MSA and classification) from which the class averages for the 3D reconstruction are to be selected.";
inline const char* const kTipBrowse =
    "Browse for the input file which is expected to contain the class averages (usually the extracted final class averages from the first MSA and classification) from which the class averages for the 3D reconstruction are to be selected.";
// The page finds this file by the name stored under kKeyStartupSort, and a sort whose file does
// not exist ends with an alert.
inline const char* const kTipSortedGroup =
    "Output file containing the best class averages after sorting by the options chosen (sigma in densities and/or class members and/or overall classification error).";
// This file's name is stored under kKeyNextStartup; the extraction shows it only if the file
// exists.
inline const char* const kTipSelectedGroup =
    "Output file containing the finally selected class averages which are to be used for the random start-up 3D reconstruction.";
// Summarises all four ways of choosing, which the next four texts repeat one at a time. A changed
// option has to be edited here and in its own text.
inline const char* const kTipHeading =
    "There are a number of options on how to choose the particle class averages/images to be used for the random start-up 3D reconstruction:\n\nUse all:\nUse all input class averages/images.\n\nExtract a range:\n\nOnly the range of images specified will be used. Usually the input images are sorted (by some MSA criteria for example) whichmeans that this is a suggested option.\n\nExtract at random:\nA number of images is extracted at random.\n\nExtract interactively:\nThe class averages/images to be used are chosen interactively.\n\nUse this option if you would like to fully control the selection, but note that this can be a bias.\n\nThis option can also be helpful in practicals to get an idea how automatic precedures work.";
inline const char* const kTipUseAll =
    "There are a number of options on how to choose the particle class averages/images to be used for the random start-up 3D reconstruction:\n\nChosing 'Use all' means that all input class averages/images will be used.";
// The advice rests on sorted input: there, neighbouring locations hold averages of similar rank,
// so a range selects by quality. In unsorted input the same range is just a block of the file.
inline const char* const kTipRange =
    "There are a number of option on how to choose the particle class averages/images to be used for the random start-up 3D reconstruction:\n\nChosing 'Extract a range' means that the specified range of averages/images will be used. Usually the input images are sorted (by some MSA criteria for example) which means that this is a suggested option.";
inline const char* const kTipRandom =
    "There are a number of options on how to choose the particle class averages/images to be used for the random start-up 3D reconstruction:\n\nChosing 'Extract at random' means that the wanted number of images is chosen at random.";
// At least one image has to be marked for this option; a run with none marked is refused before
// the program starts.
inline const char* const kTipInteractive =
    "There are a number of options on how to choose the particle class averages/images to be used for the random start-up 3D reconstruction:\n\nChosing 'Extract interactively' means that you can interactively \nspecify the class averages/images by checking the displayed inputinput images and by clicking into the wanted images.\n\nUse this option if you would like to fully control the selection, But note that this can be a bias.\n\nThis option can also be helpful in practicals to get an idea how automatic precedures work.";
// Both ends are location numbers of images that belong to the range, so 1 to 50 means 50 images.
inline const char* const kTipRangeLabel =
    "Please give the range of input images to be used by specifying the first and last location number.";
inline const char* const kTipRangeMin =
    "Only the range of images specified will be used. Here give the first location number of this range.";
inline const char* const kTipRangeMax =
    "Only the range of images specified will be used. Here give the last location number of this range.";
// By this text 0 is a real choice and not an empty field: it makes the starting point itself
// random, while another seed fixes it. Stored seeds pass through clampSeed both when written and
// when read.
inline const char* const kTipSeed =
    "The input class averages are be chosen at random. The random number generator will select a starting point related to random number seed given here. If you choose '0' even this starting point will be chosen randomly.";
// Belongs to the random extraction, but a load of the selection group requires the stored number
// whichever option is on.
inline const char* const kTipHowMany =
    "Specify the number of class averages/images to be extracted.";
inline const char* const kTipNote =
    "Select 'good' and typical class averages in the display on the right hand side. Try to start with an 'intermediate' view before choosing 'top' and 'side' views.";
inline const char* const kTipSelectRun =
    "Extract the selected class averages which are to be used for the random start-up 3D reconstruction.";
// "Activated" refers to the self search and sort switches; the extraction is part of this run in
// every case.
inline const char* const kTipRunAll =
    "Run all calculations currently activated on this page";
inline const char* const kTipAutomatic =
    "All values will be reset to the values in automatic mode.";
// Unlike the automatic values, these depend on what was stored: the page's settings are dumped to
// the project file with each run's name and can be read back group by group.
inline const char* const kTipDefault =
    "All values will be reset to the default values which are your values used in the previous Run.";

}  // namespace select_texts
