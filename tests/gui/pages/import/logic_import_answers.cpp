// The import page's answers to fx2fx: every format label of the menu as a single file, a stack and
// a set, with its options, the worked examples of the answer lists, and the refusals.
#include "pages/import/import_answers.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Answers = std::vector<std::string>;

// Classifications by name: "epu.mrc" FEI EPU, "old.mrc" old MRC, "imod.mrc" an IMOD container, other
// ".mrc" MRC 2000; "rgb.tif" colour, "pal.tif" neither ("none"), "unk.tif" "UNKNOWN", other grey.
ImportClassifiers fakeClassifiers() {
    ImportClassifiers c;
    // The MRC words end in a newline and the TIFF words do not. The builders pass the MRC word on
    // as it is, which is why the expected lists contain "MRC_2000\n".
    c.mrc = [](const std::string& name) -> std::string {
        if (name == "epu.mrc") return "FEI_EPU\n";
        if (name == "old.mrc") return "OLD_MRC\n";
        // An empty word stands for a file that could not be classified. The builders turn it into
        // the "Unsupported MRC FILE FORMAT" refusal.
        if (name == "imod.mrc" || name == "missing.mrc") return "";
        return "MRC_2000\n";
    };
    c.tiff = [](const std::string& name) -> std::string {
        if (name == "rgb.tif") return "COLOUR_IMAGE";
        if (name == "pal.tif") return "none";
        if (name == "unk.tif") return "UNKNOWN";
        return "GREYSCALE_IMAGE";
    };
    // headerPixelSize is left unset, so the builders must cope without it. They then type the
    // pixel answer "0" for an MRC 2000 file.
    return c;
}

// Names the multipleFiles flag at the calls, where a bare true or false would say little.
enum class Files { single, set };

// Settings with the two output names that kSet and kOut repeat; a change here has to be made there
// too. The files argument alone sets multipleFiles, whatever the number of names in input, so a
// test can pass several names and still ask for a single file.
ImportSettings settings(const std::string& format, const std::string& input, Files files = Files::single) {
    ImportSettings s;
    s.format = format;
    s.inputText = input;
    s.multipleFiles = files == Files::set;
    s.outputName = "p_mic";
    s.fileOfFilenames = "p_mic_files.txt";
    return s;
}

// Runs the builder chosen by the format label with the fake classifiers and returns its answers,
// without the project file, list file and star that importAnswers adds. Unless the caller asks for
// the error text, an error counts as a test failure.
Answers build(const ImportSettings& s, std::string* error = nullptr) {
    Answers a;
    const ImportBuilder b = importBuilderFor(s.format);
    EXPECT_NE(b, nullptr) << s.format;
    // The check above does not end the function, so a null builder has to be caught here before it
    // is called.
    const std::string e = b ? b(s, fakeClassifiers(), a) : "no builder";
    if (error) *error = e;
    else EXPECT_EQ(e, "") << s.format;
    return a;
}

// Joins the parts in the order given. Lists of one entry or many can be mixed, so a row is put
// together from the shared pieces and its own answers.
Answers cat(std::initializer_list<Answers> parts) {
    Answers all;
    for (const Answers& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The head of a set without movie frames. "NO" is the movie answer, which is followed by a frame
// count when it is "YES". CCP4 has no movie question, so its row spells out its own head.
const Answers kSet = {"SET_OF_MANY_IMAGE_FILES", "NO", "FILE_OF_FILENAMES", "p_mic_files.txt"};
const Answers kOut = {"KORVEX", "p_mic"};

}  // namespace

TEST(ImportAnswers, EveryMenuLabelSelectsOneBuilder) {
    // Written in the order of the menu, since the labels are compared index by index. Three
    // labels, "Data Only", "Offset" and "Raw Image", share one builder, which has to tell them
    // apart by the label in the settings.
    const std::vector<std::pair<std::string, ImportBuilder>> expected = {
        {"Brookhaven STEM", brookhavenStemConversion}, {"CCP4", ccp4Conversion},
        {"Data Only", dataOnlyConversion}, {"Digital Micrograph", dmConversion}, {"EM", emConversion},
        {"FEI", feiConversion}, {"Formatted", formattedConversion}, {"JPEG", jpegConversion},
        {"Kontron", kontronConversion}, {"MDPP", mdppConversion}, {"Medipix", medipixConversion},
        {"MRC", mrcConversion}, {"Offset", dataOnlyConversion}, {"PIF", pifConversion}, {"PGM", pgmConversion},
        {"Protomo", protomoConversion}, {"Raw Image", dataOnlyConversion}, {"SHF", shfConversion},
        {"Spider", spiderConversion}, {"Suprim", suprimConversion}, {"TIA EMI SER", tiaEmiConversion},
        {"TIFF", tiffConversion}, {"TVIPS", tvipsConversion}};
    // The loop indexes both lists with the same counter, so unequal lengths must end the test
    // first.
    ASSERT_EQ(importFormatLabels().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(importFormatLabels()[i], expected[i].first);
        EXPECT_EQ(importBuilderFor(expected[i].first), expected[i].second) << expected[i].first;
    }
    // The keys compare over their own length, case and all.
    EXPECT_EQ(importBuilderFor("TIA/EMI"), tiaEmiConversion);
    // A lower-case label and the menu's prompt text both give a null builder, so a caller has to
    // test the result before using it.
    EXPECT_EQ(importBuilderFor("mrc"), nullptr);
    EXPECT_EQ(importBuilderFor("Select format"), nullptr);
}

// Every label as a single file and as a set, default options (no movie frames, "Change type").
TEST(ImportAnswers, EveryLabelSingleStackAndSet) {
    // The "0" is the pixel answer and the last word settles a data type conflict. tailOrient has a
    // "YES" between the two for the formats that get this additional answer.
    const Answers tail0 = {"0", "CHANGE_DATA_FORMAT"};
    const Answers tailOrient = {"0", "YES", "CHANGE_DATA_FORMAT"};
    // The raw answers for the default settings: number of images, size, data type, flip and
    // workstation. "Offset" adds its own answer "0" after them.
    const Answers raw = {"1", "512,512", "REAL", "NO", "Little"};
    // single and set leave out "2D" and the format word, which the loop puts in front of both.
    struct Row {
        std::string label, input;
        Answers single, set;  // the answers after the head
    };
    // The differences between single and set are the point of the table. For "Digital Micrograph"
    // the single name "a.dm4" settles the version, while a set has it typed, here "DM3" from the
    // default settings. PIF and TIA lose their suffix only as a single file, because a set is
    // passed through the file of file names.
    const std::vector<Row> rows = {
        {"Brookhaven STEM", "a.dat", cat({{"SINGLE_IMAGE_FILE", "a.dat"}, kOut, tail0}), cat({kSet, kOut, tail0})},
        {"JPEG", "a.jpg", cat({{"SINGLE_IMAGE_FILE", "a.jpg"}, kOut, tail0}), cat({kSet, kOut, tail0})},
        {"Kontron", "a.img", cat({{"SINGLE_IMAGE_FILE", "a.img"}, kOut, tail0}), cat({kSet, kOut, tail0})},
        {"PGM", "a.pgm", cat({{"SINGLE_IMAGE_FILE", "a.pgm"}, kOut, tail0}), cat({kSet, kOut, tail0})},
        {"SHF", "a.shf", cat({{"SINGLE_IMAGE_FILE", "a.shf"}, kOut, tail0}), cat({kSet, kOut, tail0})},
        {"MDPP", "a.mdp", cat({{"SINGLE_IMAGE_FILE", "a.mdp"}, kOut, tailOrient}), cat({kSet, kOut, tailOrient})},
        {"Suprim", "a.spm", cat({{"SINGLE_IMAGE_FILE", "a.spm"}, kOut, tailOrient}), cat({kSet, kOut, tailOrient})},
        {"Medipix", "a.mpx", cat({{"SINGLE_IMAGE_FILE", "a.mpx"}, kOut, tailOrient}), cat({kSet, kOut, tailOrient})},
        {"EM", "a.em", cat({{"SINGLE_IMAGE_FILE", "a.em"}, kOut, tailOrient}), cat({kSet, kOut, tailOrient})},
        {"Protomo", "a.pmo", cat({{"STACKED_IMAGE_FILE", "NO", "a.pmo"}, kOut, tailOrient}),
         cat({kSet, kOut, tailOrient})},
        {"Spider", "a.spi", cat({{"STACKED_IMAGE_FILE", "NO", "a.spi"}, kOut, tailOrient}),
         cat({kSet, kOut, tailOrient})},
        // fx2fx appends ".pif" and ".ser" to the name it asks for.
        {"PIF", "s1.pif", cat({{"STACKED_IMAGE_FILE", "NO", "s1"}, kOut, tailOrient}), cat({kSet, kOut, tailOrient})},
        {"TIA EMI SER", "t1.ser", cat({{"STACKED_IMAGE_FILE", "NO", "t1"}, kOut, tailOrient}),
         cat({kSet, kOut, tailOrient})},
        {"Formatted", "a.txt", cat({{"STACKED_IMAGE_FILE", "NO", "a.txt", "1", "512,512", "4I3"}, kOut, tail0}),
         cat({kSet, {"1", "512,512", "4I3"}, kOut, tail0})},
        {"Data Only", "a.raw", cat({{"STACKED_IMAGE_FILE", "NO", "a.raw"}, raw, kOut, tail0}),
         cat({kSet, raw, kOut, tail0})},
        {"Raw Image", "a.raw", cat({{"STACKED_IMAGE_FILE", "NO", "a.raw"}, raw, kOut, tail0}),
         cat({kSet, raw, kOut, tail0})},
        {"Offset", "a.raw", cat({{"STACKED_IMAGE_FILE", "NO", "a.raw"}, raw, {"0"}, kOut, tail0}),
         cat({kSet, raw, {"0"}, kOut, tail0})},
        {"Digital Micrograph", "a.dm4", cat({{"STACKED_IMAGE_FILE", "NO", "a.dm4"}, kOut, {"CHANGE_DATA_FORMAT"}}),
         cat({kSet, {"DM3"}, kOut, {"CHANGE_DATA_FORMAT"}})},
        {"MRC", "a.mrc", cat({{"MRC_2000\n", "STACKED_IMAGE_FILE", "NO", "a.mrc"}, kOut, tailOrient}),
         cat({{"MRC_2000\n"}, kSet, kOut, tailOrient})},
        // CCP4: no variant, movie or pixel answer.
        {"CCP4", "a.map", cat({{"STACKED_IMAGE_FILE", "a.map"}, kOut, {"YES", "CHANGE_DATA_FORMAT"}}),
         cat({{"SET_OF_MANY_IMAGE_FILES", "FILE_OF_FILENAMES", "p_mic_files.txt"}, kOut,
              {"YES", "CHANGE_DATA_FORMAT"}})},
        // FEI, "Unknown MRC": an MRC 2000 file goes through fx2fx's MRC question.
        {"FEI", "a.mrc", cat({{"MRC_2000/2014", "MRC_2000\n", "STACKED_IMAGE_FILE", "NO", "a.mrc"}, kOut, tailOrient}),
         cat({{"MRC_2000/2014", "MRC_2000\n"}, kSet, kOut, tailOrient})},
        // TIFF is always a set through the file of file names.
        {"TIFF", "a.tif", cat({{"GREYSCALE_IMAGE"}, kSet, kOut, tail0}), cat({{"GREYSCALE_IMAGE"}, kSet, kOut, tail0})},
        {"TVIPS", "a.tif", cat({{"TIFF", "GREYSCALE_IMAGE"}, kSet, kOut, tail0}),
         cat({{"TIFF", "GREYSCALE_IMAGE"}, kSet, kOut, tail0})},
    };
    // A std::set, so a label entered twice counts once and cannot hide a missing one when the size
    // is compared with the menu at the end.
    std::set<std::string> covered;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        covered.insert(r.label);
        std::string word = r.label;
        // These four labels are typed with underscores for blanks, as in "Data_Only". "Brookhaven
        // STEM" and "TIA EMI SER" keep their blanks, so the replacement must not be applied to all
        // labels.
        if (word == "Data Only" || word == "Offset" || word == "Raw Image" || word == "Digital Micrograph")
            for (char& c : word) c = c == ' ' ? '_' : c;
        ImportSettings one = settings(r.label, r.input);
        // Set for all rows although only "Formatted" has "4I3" in its answers; the other rows show
        // that their builders leave it out.
        one.formatString = "4I3";
        EXPECT_EQ(build(one), cat({{"2D", word}, r.single}));
        // The same name twice is enough for a set, since the answers carry the name of the list
        // file and not the input names.
        ImportSettings many = settings(r.label, r.input + "\n" + r.input, Files::set);
        many.formatString = "4I3";
        EXPECT_EQ(build(many), cat({{"2D", word}, r.set}));
    }
    EXPECT_EQ(covered.size(), importFormatLabels().size());
}

TEST(ImportAnswers, WorkedExamples) {
    // "JPEG", one file, conflict buttons untouched.
    EXPECT_EQ(build(settings("JPEG", "m1.jpg")),
              (Answers{"2D", "JPEG", "SINGLE_IMAGE_FILE", "m1.jpg", "KORVEX", "p_mic", "0", "CHANGE_DATA_FORMAT"}));
    // "Spider", a set, movie frames "Yes" with 7 frames, "Threshold densities".
    ImportSettings spider = settings("Spider", "a.spi\nb.spi", Files::set);
    // The movie answer changes from "NO" to "YES" and the frame count "7" follows it directly,
    // before the file of file names.
    spider.movieFrames = true;
    spider.framesPerMovie = 7;
    spider.typeConflict = 1;
    EXPECT_EQ(build(spider), (Answers{"2D", "Spider", "SET_OF_MANY_IMAGE_FILES", "YES", "7", "FILE_OF_FILENAMES",
                                      "p_mic_files.txt", "KORVEX", "p_mic", "0", "YES", "THRESHOLD_DENSITIES"}));
    // "Offset", a stacked file of 10 images of 4096 by 4096, "INTG", no flip, "PC", offset 1024.
    ImportSettings offset = settings("Offset", "s.raw");
    offset.numberOfImages = 10;
    offset.imageLength = offset.imageWidth = 4096;
    offset.dataFormat = 2;
    offset.cpuType = 1;
    offset.offset = 1024;
    offset.typeConflict = 4;
    EXPECT_EQ(build(offset), (Answers{"2D", "Offset", "STACKED_IMAGE_FILE", "NO", "s.raw", "10", "4096,4096", "INTG",
                                      "NO", "PC", "1024", "KORVEX", "p_mic", "0", "SCALE_DENSITIES"}));
    // cpuType is still 1, yet "PC" disappears: the list goes from 15 entries to 14 and the offset
    // directly follows the flip answer "NO".
    offset.dataFormat = 1;  // PACK: no workstation
    EXPECT_EQ(build(offset), (Answers{"2D", "Offset", "STACKED_IMAGE_FILE", "NO", "s.raw", "10", "4096,4096", "PACK",
                                      "NO", "1024", "KORVEX", "p_mic", "0", "SCALE_DENSITIES"}));
    // "MRC", one file classified MRC 2000, and one classified FEI EPU (no pixel answer).
    EXPECT_EQ(build(settings("MRC", "m.mrc")), (Answers{"2D", "MRC", "MRC_2000\n", "STACKED_IMAGE_FILE", "NO", "m.mrc",
                                                        "KORVEX", "p_mic", "0", "YES", "CHANGE_DATA_FORMAT"}));
    // For an EPU file the "0" between the output name and "YES" is missing, so all later answers
    // move up by one place.
    EXPECT_EQ(build(settings("MRC", "epu.mrc")), (Answers{"2D", "MRC", "FEI_EPU\n", "STACKED_IMAGE_FILE", "NO",
                                                          "epu.mrc", "KORVEX", "p_mic", "YES", "CHANGE_DATA_FORMAT"}));
}

TEST(ImportAnswers, OptionsOfTheRawFormats) {
    // Each data type is typed as chosen; the one-byte types get no workstation answer.
    const char* const types[] = {"PACK", "INTG", "LONG", "REAL", "SPACK", "UINTG", "ULONG"};
    const char* const cpus[] = {"PC", "Linux", "HP", "OSX", "SGI", "IBM", "Power", "Little", "Big"};
    for (int t = 1; t <= 7; ++t) {
        // Here 0 means that no workstation button is on. All 70 pairs of data type and workstation
        // are built, and the flip is on for odd c, so both flip answers occur with each data type.
        for (int c = 0; c <= 9; ++c) {
            ImportSettings s = settings("Raw Image", "r.raw");
            s.dataFormat = t;
            s.cpuType = c;
            s.flipImages = c % 2 == 1;
            const Answers a = build(s);
            SCOPED_TRACE(std::string(types[t - 1]) + " " + std::to_string(c));
            // For a single raw file entries 0 to 4 are "2D", the format word, the file kind, the
            // movie answer and the name. The image count and the size follow at 5 and 6, so the
            // data type is entry 7 and the flip answer entry 8.
            ASSERT_GE(a.size(), 9u);
            EXPECT_EQ(a[7], types[t - 1]);
            EXPECT_EQ(a[8], s.flipImages ? "YES" : "NO");
            // Types 1 and 5 are "PACK" and "SPACK". They have no workstation answer, so "KORVEX"
            // moves up to entry 9. For the others c = 0 falls back to "Linux", while the default
            // settings give "Little", the eighth button.
            const bool oneByte = t == 1 || t == 5;
            if (oneByte) EXPECT_EQ(a[9], "KORVEX");
            else EXPECT_EQ(a[9], c == 0 ? "Linux" : cpus[c - 1]);
        }
    }
    // "Data Only" and "Raw Image" never carry an offset; sizes are truncated, frames keep a fraction.
    ImportSettings s = settings("Data Only", "r.raw");
    // Set to a value other than zero so that an offset would show in the list if "Data Only" typed
    // one.
    s.offset = 77;
    s.imageLength = 4095.9;
    // The largest value of a signed 32-bit integer. It has to appear with all its digits, not
    // rounded or in exponent form, while the 4095.9 above loses its fraction and becomes "4095".
    s.imageWidth = 2147483647;
    // 3.7 images become "3", cut off and not rounded; framesPerMovie below keeps its 7.5.
    s.numberOfImages = 3.7;
    s.movieFrames = true;
    s.framesPerMovie = 7.5;
    EXPECT_EQ(build(s), (Answers{"2D", "Data_Only", "STACKED_IMAGE_FILE", "YES", "7.5", "r.raw", "3",
                                 "4095,2147483647", "REAL", "NO", "Little", "KORVEX", "p_mic", "0",
                                 "CHANGE_DATA_FORMAT"}));
    s.framesPerMovie = 7.0;
    // Entry 4 is the frame count, because the movie answer "YES" stands at 3. A whole number is
    // written without a decimal point.
    EXPECT_EQ(build(s)[4], "7");
    // No conflict button on: "CHANGE_DATA_FORMAT".
    s.typeConflict = 0;
    EXPECT_EQ(build(s).back(), "CHANGE_DATA_FORMAT");
    // The buttons count from 1, so k selects words[k - 1]. Button 2 gives the same word as no
    // button at all.
    for (int k = 1; k <= 4; ++k) {
        s.typeConflict = k;
        const char* const words[] = {"THRESHOLD_DENSITIES", "CHANGE_DATA_FORMAT", "SHIFT_DENSITIES", "SCALE_DENSITIES"};
        EXPECT_EQ(build(s).back(), words[k - 1]);
    }
}

TEST(ImportAnswers, DigitalMicrographVersionAnswer) {
    // The version is typed unless the single name ends in a lower-case suffix fx2fx knows.
    const struct {
        const char* name;
        bool typed;
    } cases[] = {{"x.dm4", false}, {"x.dm3", false}, {"x.dmg", false}, {"x.dm2", true}, {"x.DM4", true},
                 {"x.DM3", true},  {"x.DMG", true},  {"x.Dm4", true},  {"x.dat", true}, {"x", true}};
    for (const auto& c : cases) {
        ImportSettings s = settings("Digital Micrograph", c.name);
        // Version 3 is the button for "DM4", the word expected wherever the version is typed.
        s.dmVersion = 3;
        const Answers a = build(s);
        SCOPED_TRACE(c.name);
        Answers want = {"2D", "Digital_Micrograph", "STACKED_IMAGE_FILE", "NO", c.name};
        // The version goes between the input name and the output format. For "x.DM4" the list is
        // one entry longer than for "x.dm4", since the suffix is compared with its case.
        if (c.typed) want.push_back("DM4");
        want.insert(want.end(), {"KORVEX", "p_mic", "CHANGE_DATA_FORMAT"});
        EXPECT_EQ(a, want);
    }
    // The words of the buttons; none on: "DMG". A set always carries the version.
    const char* const words[] = {"DMG", "DM2", "DM3", "DM4"};
    for (int v = 0; v <= 3; ++v) {
        ImportSettings s = settings("Digital Micrograph", "a.dm4\nb.dm4", Files::set);
        s.dmVersion = v;
        // In a set the version is entry 6, after "2D", the format word and the four answers of the
        // set's head. The names end in ".dm4" and still the button decides: v = 0 gives "DMG".
        EXPECT_EQ(build(s)[6], words[v]);
    }
}

TEST(ImportAnswers, FeiTvipsAndTiffVariants) {
    // FEI with "RAW Image".
    ImportSettings fei = settings("FEI", "a.raw");
    // Button 4 types "RAW" and treats the input as one image file. No classification word appears
    // in the answers, and neither does a movie answer.
    fei.feiFormat = 4;
    EXPECT_EQ(build(fei),
              (Answers{"2D", "FEI", "RAW", "SINGLE_IMAGE_FILE", "a.raw", "KORVEX", "p_mic", "0", "CHANGE_DATA_FORMAT"}));
    // The other FEI buttons (and none) give the same list; an EPU file is typed "FEI_EPU".
    for (int b : {0, 1, 2, 3}) {
        // The settings are made anew in each round, because the second half of the loop changes
        // the input to "old.mrc".
        fei = settings("FEI", "epu.mrc");
        fei.feiFormat = b;
        // The FEI question gets "FEI_EPU" without a newline, whereas the MRC format passes on the
        // classifier's "FEI_EPU\n" as it stands.
        EXPECT_EQ(build(fei), (Answers{"2D", "FEI", "FEI_EPU", "STACKED_IMAGE_FILE", "NO", "epu.mrc", "KORVEX",
                                       "p_mic", "YES", "CHANGE_DATA_FORMAT"}));
        fei.inputText = "old.mrc";
        // An MRC file that is not EPU takes two answers: the general "MRC_2000/2014" and then the
        // classifier's own word with its newline. It also has the pixel answer "0", which the EPU
        // list lacks.
        EXPECT_EQ(build(fei), (Answers{"2D", "FEI", "MRC_2000/2014", "OLD_MRC\n", "STACKED_IMAGE_FILE", "NO", "old.mrc",
                                       "KORVEX", "p_mic", "0", "YES", "CHANGE_DATA_FORMAT"}));
    }
    // TVIPS with "EM" on is typed as EM.
    ImportSettings tvips = settings("TVIPS", "a.em");
    // With 2 the file is typed as "EM" and handled as a single image. With 0, no button on, the
    // TIFF route is taken, so the input below has to be a name that the TIFF classifier accepts.
    tvips.tvipsFormat = 2;
    EXPECT_EQ(build(tvips), (Answers{"2D", "TVIPS", "EM", "SINGLE_IMAGE_FILE", "a.em", "KORVEX", "p_mic", "0", "YES",
                                     "CHANGE_DATA_FORMAT"}));
    tvips.tvipsFormat = 0;
    tvips.inputText = "a.tif";
    EXPECT_EQ(build(tvips)[2], "TIFF");
    // A colour TIFF gets no movie answers, a grey one does; a single name is still a set.
    ImportSettings tiff = settings("TIFF", "rgb.tif");
    // Movie frames are switched on for both TIFF cases. The colour file ignores them and has
    // "GREYSCALE_IMAGE" and "YES" instead; the grey one types "YES" and "3" after the file kind.
    tiff.movieFrames = true;
    tiff.framesPerMovie = 3;
    EXPECT_EQ(build(tiff), (Answers{"2D", "TIFF", "COLOUR_IMAGE", "GREYSCALE_IMAGE", "YES", "SET_OF_MANY_IMAGE_FILES",
                                    "FILE_OF_FILENAMES", "p_mic_files.txt", "KORVEX", "p_mic", "0",
                                    "CHANGE_DATA_FORMAT"}));
    // Two names with multipleFiles still false. "g.tif" is classified as grey, so the colour image
    // behind it has no effect on the answers.
    tiff.inputText = "g.tif\nrgb.tif";  // the first file decides
    EXPECT_EQ(build(tiff), (Answers{"2D", "TIFF", "GREYSCALE_IMAGE", "SET_OF_MANY_IMAGE_FILES", "YES", "3",
                                    "FILE_OF_FILENAMES", "p_mic_files.txt", "KORVEX", "p_mic", "0",
                                    "CHANGE_DATA_FORMAT"}));
}

TEST(ImportAnswers, RefusalsOfTheClassifiers) {
    const std::string mrc = "\nUnsupported MRC FILE FORMAT.\n\n";
    const std::string tiff = "**ERROR: Neither grey scale nor colour TIFF image).";
    // The CCP4 row shows that this format is checked by the MRC classifier too, although no MRC
    // word appears among its answers. In the FEI row the first name is refused and the usable
    // "b.mrc" after it does not help.
    const struct {
        const char* format;
        const char* input;
        std::string error;
    } cases[] = {{"MRC", "imod.mrc", mrc},      {"MRC", "missing.mrc", mrc}, {"CCP4", "imod.mrc", mrc},
                 {"FEI", "imod.mrc\nb.mrc", mrc}, {"TIFF", "pal.tif", tiff},  {"TIFF", "unk.tif", tiff},
                 {"TVIPS", "unk.tif", tiff}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.input);
        std::string error;
        Answers whole;
        ImportSettings s = settings(c.format, c.input);
        EXPECT_EQ(importAnswers(s, fakeClassifiers(), ".korvex_project_x", whole), c.error);
        // A refusal has to leave the list empty, so that no partly built answers can be passed on.
        EXPECT_TRUE(whole.empty());
    }
    // The run's alert names the first of several names.
    ImportSettings s = settings("MRC", "imod.mrc\nb.mrc\nc.mrc", Files::set);
    // With more than one name the alert shows the first and ", ...". The refusal text goes in
    // unchanged, so its own line breaks add to those of the alert.
    EXPECT_EQ(importBuilderAlert(s, mrc), "\n* * * * * ERROR * * * * *\n\nInput file: imod.mrc, ...\n\nFile format: "
                                          "MRC\n\nError message: " + mrc + "\n\n");
    // A line break after a single name does not make it a list: the text is returned as it was,
    // without ", ...".
    EXPECT_EQ(importInputShown("one.mrc\n"), "one.mrc\n");
    EXPECT_EQ(importInputShown("one.mrc"), "one.mrc");
}

TEST(ImportAnswers, TheListEndsWithTheProjectFileTheListFileAndTheStar) {
    Answers a;
    EXPECT_EQ(importAnswers(settings("JPEG", "m.jpg"), fakeClassifiers(), ".korvex_project_abc", a), "");
    // The last three entries are taken by going back from the end, which is valid only if the list
    // has that many.
    ASSERT_GE(a.size(), 3u);
    EXPECT_EQ(Answers(a.end() - 3, a.end()), (Answers{".korvex_project_abc", "p_mic_files.txt", "*"}));
}

TEST(ImportAnswers, ChecksOfThePanes) {
    // "s1.PIF" is present so that its refusal in the PIF case comes from the suffix and not from a
    // missing file. The same holds for "t1.dat" and TIA EMI SER.
    const std::set<std::string> present = {"a.mrc", "b.mrc", "s1.PIF", "t1.dat", "s1.pif"};
    // The check asks about files through this function, so the test needs none on disk. It
    // captures the set by reference, and the set outlives all the calls.
    const auto exists = [&](const std::string& n) { return present.count(n) != 0; };
    // The rows also fix the order of the checks. "a.mrc\n\nc.mrc" has both a blank name and a
    // missing file, and the blank one is reported. A line break at the end counts as a blank name.
    // The suffix rule applies to a single file: "s1.PIF" is accepted as part of a set.
    const struct {
        const char* format;
        const char* input;
        const char* output;
        bool multiple;
        std::string refusal;
    } cases[] = {
        {"Select format", "a.mrc", "o", false, "\nPlease specify the FILE FORMAT.\n\n"},
        {"MRC", "", "o", false,
         "\nPlease browse for files to be imported.\nYou could also copy a list of file names into the input file "
         "editor field.\n\n"},
        {"MRC", "a.mrc\nb.mrc\n", "o", true, "\nBlank input file names are not allowed.\n\n"},
        {"MRC", "a.mrc\nb.mrc", "o", true, ""},
        {"MRC", "a.mrc\nc.mrc", "o", true, "\nInput file does not exist:\nc.mrc\n\n"},
        {"MRC", "a.mrc\n\nc.mrc", "o", true, "\nBlank input file names are not allowed.\n\n"},
        {"MRC", "a.mrc", "", false, "\nPlease specify an output file name.\n\n"},
        {"PIF", "s1.PIF", "o", false, "\nThe input file must end in \".pif\":\ns1.PIF\n\n"},
        {"PIF", "s1.pif", "o", false, ""},
        {"PIF", "s1.PIF\ns1.pif", "o", true, ""},
        {"TIA EMI SER", "t1.dat", "o", false, "\nThe input file must end in \".ser\":\nt1.dat\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " [" + c.input + "]");
        ImportSettings s = settings(c.format, c.input, c.multiple ? Files::set : Files::single);
        s.outputName = c.output;
        EXPECT_EQ(importCheckRefusal(s, exists), c.refusal);
    }
}

TEST(ImportAnswers, DigitalMicrographPreselection) {
    // The suffix decides, with its case: "x.dm4" gives 3 and "x.DM4" gives 0. A blank line between
    // two names has no suffix and so makes the list different, while a line break at the end is
    // ignored. Dots in directory names do not count, so "dir.v2/a" and "dir.v3/b" agree in having
    // none.
    const struct {
        const char* list;
        bool multiple;
        bool different;
        int version;
    } cases[] = {
        {"x.dm4", false, false, 3},        {"x.DM4", false, false, 0},       {"x.DM3", false, false, 0},
        {"x.dm3", false, false, 2},        {"x.dm2", false, false, 1},       {"x.dmg", false, false, 1},
        {"x", false, false, 0},            {"a.dm4\nb.dm4\nc.dm4", true, false, 3},
        {"a.dm4\nb.dm3", true, true, 0},   {"a.dm3\n\nb.dm3", true, true, 0},
        {"dir.v2/a\ndir.v3/b", true, false, 0}, {"a.DM3\nb.DM3", true, false, 0},
        {"a.dm3\nb.dm3\n", true, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        const DmPreset p = dmPresetOfList(c.list, c.multiple);
        // different and version are separate results. "a.DM3\nb.DM3" agrees in its suffix, so
        // different is false, and yet the version is 0 because no known suffix matched.
        EXPECT_EQ(p.different, c.different);
        EXPECT_EQ(p.version, c.version);
    }
    EXPECT_EQ(dmExtension("dir.d/name"), "");
    EXPECT_EQ(dmExtension("dir/name.dm4"), ".dm4");
}

TEST(ImportAnswers, NoPixelAnswerWhenTheMrcHeaderStatesTheSize) {
    // The header classifier: "sized.mrc" and "old.mrc" state 1.6 A, the latter only when read in
    // the old layout it is classified as; "other.mrc" states 2.5 A.
    ImportClassifiers c = fakeClassifiers();
    // Records each question put to the header, with the layout asked for, so the test can check
    // which files were read as well as the answers.
    std::vector<std::pair<std::string, bool>> asked;
    c.headerPixelSize = [&asked](const std::string& name, bool oldLayout, double& size) {
        asked.emplace_back(name, oldLayout);
        // The size is written even when the function then returns false, so a builder has to go by
        // the return value. For "plain.mrc" it receives 1.6 with false and must still type "0".
        size = name == "other.mrc" ? 2.5 : 409.6 / 256.0;   // a cell over the sampling, in double precision
        return name == "sized.mrc" || name == "other.mrc" || (name == "old.mrc" && oldLayout);
    };
    // build() makes its own classifiers without a header reader, so these cases need a caller that
    // passes c. It captures c by reference and therefore asks the reader set above.
    const auto answers = [&c](const ImportSettings& s) {
        Answers a;
        EXPECT_EQ(importBuilderFor(s.format)(s, c, a), "");
        return a;
    };
    // The end of the list without a pixel answer: "YES" follows the output name directly.
    const Answers tail = {"KORVEX", "p_mic", "YES", "CHANGE_DATA_FORMAT"};
    // the pixel answer typed: none (fx2fx takes the header's), or the text typed
    const struct {
        const char* format;
        const char* input;
        Files files;
        const char* pixel;
    } cases[] = {
        {"MRC", "sized.mrc", Files::single, nullptr}, {"MRC", "plain.mrc", Files::single, "0"},
        {"MRC", "old.mrc", Files::single, nullptr},   {"FEI", "sized.mrc", Files::single, nullptr},
        {"FEI", "plain.mrc", Files::single, "0"},
        // a set is asked: the size every file states, else no size rather than one file's for all
        {"MRC", "sized.mrc\nsized.mrc", Files::set, "1.6"}, {"FEI", "sized.mrc\nsized.mrc", Files::set, "1.6"},
        {"MRC", "sized.mrc\nb.mrc", Files::set, "0"},       {"MRC", "sized.mrc\nother.mrc", Files::set, "0"},
        {"MRC", "other.mrc\nother.mrc\nother.mrc", Files::set, "2.5"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.format) + " " + k.input);
        const Answers a = answers(settings(k.format, k.input, k.files));
        // A null pixel means that nothing is typed between the output name and "YES", which is
        // different from typing "0".
        const Answers want = k.pixel ? Answers{"KORVEX", "p_mic", k.pixel, "YES", "CHANGE_DATA_FORMAT"} : tail;
        // The compared part starts at "KORVEX", four or five entries from the end. An unexpected
        // pixel answer would shift the entries and fail the comparison, so its absence is really
        // checked.
        EXPECT_EQ(Answers(a.end() - static_cast<long>(want.size()), a.end()), want);
    }
    // The header is read in the layout of the file's classification, every file of a set.
    EXPECT_EQ(asked.size(), 5U + 2 + 2 + 2 + 2 + 3);
    using Asked = std::vector<std::pair<std::string, bool>>;
    // The first five questions come from the five single-file cases, in table order. "old.mrc" is
    // the one asked with true, because its classification is "OLD_MRC\n". The sets account for the
    // other eleven, and all their files are asked, even where the sizes differ.
    EXPECT_EQ(Asked(asked.begin(), asked.begin() + 5),
              (Asked{{"sized.mrc", false}, {"plain.mrc", false}, {"old.mrc", true}, {"sized.mrc", false},
                     {"plain.mrc", false}}));
    // An EPU file is never asked; the other formats keep their pixel answer whatever the header says.
    asked.clear();
    // The record was emptied just before, so whatever it holds after this call would come from the
    // EPU file.
    EXPECT_EQ(answers(settings("MRC", "epu.mrc")).back(), "CHANGE_DATA_FORMAT");
    EXPECT_TRUE(asked.empty());
    // Entry 7 is the pixel answer of a single Spider file, after "2D", the format, the file kind,
    // the movie answer, the name and the two output entries. It stays "0" although the reader
    // would give 1.6 for this name.
    EXPECT_EQ(answers(settings("Spider", "sized.mrc"))[7], "0");
}
