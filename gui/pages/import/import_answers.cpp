/*
 * Turns the import settings into the ordered list of answers that fx2fx's questions take.
 * importAnswers picks a builder by the format label, lets it append its answers, and closes the
 * list with the project file, the file of filenames and "*". Answers are matched to questions by
 * position, so the order of the small helper calls in each builder is the order of the questions.
 * A builder returns an empty text on success or an error message, and those that can refuse do so
 * before appending. importAnswers does not call importCheckRefusal; the caller has to.
 */
#include "pages/import/import_answers.h"

#include "shell/file_door.h"
#include "shell/utilities.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

const char* const kDifferentDmFormats = "**ERROR: Different Digital Micrograph formats detected";

// importBuilderFor matches these labels by their beginning, so a new label needs a table row whose
// key it starts with. The list is built once, on the first call.
const std::vector<std::string>& importFormatLabels() {
    static const std::vector<std::string> labels = {
        "Brookhaven STEM", "CCP4",   "Data Only", "Digital Micrograph", "EM",    "FEI",   "Formatted", "JPEG",
        "Kontron",         "MDPP",   "Medipix",   "MRC",                "Offset", "PIF",  "PGM",       "Protomo",
        "Raw Image",       "SHF",    "Spider",    "Suprim",             "TIA EMI SER", "TIFF", "TVIPS"};
    return labels;
}

namespace {

using Answers = std::vector<std::string>;

bool beginsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }
bool endsWith(const std::string& text, const std::string& tail) {
    // The length test must come first: with a text shorter than the tail the subtraction would
    // wrap round and compare would throw.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A spinner's value as a whole number, truncated toward zero (saturated at the int range).
std::string whole(double v) {
    // NaN fails both range tests below, and converting it to int is undefined, so it is answered
    // here. Otherwise 12.9 gives "12", -3.7 gives "-3" and 3e9 gives "2147483647".
    if (std::isnan(v)) return "0";
    const double t = std::trunc(v);
    if (t >= 2147483647.0) return "2147483647";
    if (t <= -2147483648.0) return "-2147483648";
    return ToString(static_cast<int>(t));
}

// With no line break find returns npos and substr returns the whole text, so a single file name
// passes through unchanged.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Opens every list with "2D" and the format word. Only the four names tested here get underscores,
// for example "Data Only" becomes "Data_Only"; other labels with spaces, such as "Brookhaven
// STEM", are passed on as they stand.
void head(const ImportSettings& s, Answers& a) {
    a.push_back("2D");
    std::string word = s.format;
    if (word == "Data Only" || word == "Offset" || word == "Raw Image" || word == "Digital Micrograph") {
        for (char& c : word)
            if (c == ' ') c = '_';
    }
    a.push_back(word);
}

// The frame count follows only after "YES". Sending it after "NO" would move every later answer
// one question on.
void movie(const ImportSettings& s, Answers& a) {
    if (s.movieFrames) {
        a.push_back("YES");
        a.push_back(ToString(s.framesPerMovie));
    } else {
        a.push_back("NO");
    }
}

void single(const ImportSettings& s, Answers& a) {
    a.push_back("SINGLE_IMAGE_FILE");
    a.push_back(s.inputText);
}

// The name is a parameter so that a caller can pass one with its extension cut off; the overload
// below passes the input text as it is.
void stack(const ImportSettings& s, Answers& a, const std::string& name) {
    a.push_back("STACKED_IMAGE_FILE");
    movie(s, a);
    a.push_back(name);
}
void stack(const ImportSettings& s, Answers& a) { stack(s, a, s.inputText); }

// fx2fx gets the name of the file that lists the inputs, not the inputs themselves. The movie
// answer stands between the two keywords and is left out for CCP4.
void set(const ImportSettings& s, Answers& a, bool withMovie = true) {
    a.push_back("SET_OF_MANY_IMAGE_FILES");
    if (withMovie) movie(s, a);
    a.push_back("FILE_OF_FILENAMES");
    a.push_back(s.fileOfFilenames);
}

void singleOrSet(const ImportSettings& s, Answers& a) {
    if (s.multipleFiles) set(s, a);
    else single(s, a);
}
void stackOrSet(const ImportSettings& s, Answers& a) {
    if (s.multipleFiles) set(s, a);
    else stack(s, a);
}

void output(const ImportSettings& s, Answers& a) {
    a.push_back("KORVEX");
    a.push_back(s.outputName);
}
void pixel(Answers& a) { a.push_back("0"); }
void orientation(Answers& a) { a.push_back("YES"); }
// `typeConflict` counts from 1, so 2 picks "CHANGE_DATA_FORMAT". That word is also the answer for
// a value outside 1 to 4, which keeps the index inside the array.
void conflict(const ImportSettings& s, Answers& a) {
    static const char* const words[] = {"THRESHOLD_DENSITIES", "CHANGE_DATA_FORMAT", "SHIFT_DENSITIES",
                                        "SCALE_DENSITIES"};
    a.push_back(s.typeConflict >= 1 && s.typeConflict <= 4 ? words[s.typeConflict - 1] : "CHANGE_DATA_FORMAT");
}

const char* const kUnsupportedMrc = "\nUnsupported MRC FILE FORMAT.\n\n";

// The MRC variant line of the first input file, empty when it has none.
std::string mrcVariant(const ImportSettings& s, const ImportClassifiers& c) {
    if (!c.mrc) return "";
    const std::string v = c.mrc(firstLine(s.inputText));
    for (const char* known : {"FEI_EPU\n", "IMOD_MRC\n", "MRC_2000\n", "OLD_MRC\n"})
        if (v == known) return v;
    return "";
}

// Whether fx2fx asks the pixel size of an MRC import in the variant given: not for FEI EPU files,
// whose records carry it, nor for a single stack whose header states one pixel size.
bool asksMrcPixelSize(const ImportSettings& s, const ImportClassifiers& c, const std::string& variant) {
    // This test comes first so that FEI EPU sets are not asked either. After it, a set is always
    // asked, and a single stack only when its header gives no size or there is no header reader.
    if (variant.rfind("FEI_EPU", 0) == 0) return false;
    if (s.multipleFiles || !c.headerPixelSize) return true;
    double size = 0.0;
    return !c.headerPixelSize(s.inputText, variant.rfind("OLD_MRC", 0) == 0, size);
}

// The shortest text of a size that reads back as the same single-precision value (the header
// word fx2fx writes).
std::string sizeText(double size) {
    // Six digits are tried first, then seven and eight; nine always identify a single-precision
    // value. So 1.35 gives "1.35", while 1.2345678 is changed by rounding to six or seven digits
    // and comes out with eight.
    for (int digits = 6; digits < 9; ++digits) {
        char text[32];
        std::snprintf(text, sizeof text, "%.*g", digits, size);
        if (static_cast<float>(std::strtod(text, nullptr)) == static_cast<float>(size)) return text;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", size);
    return text;
}

// The pixel-size answer of an MRC set: fx2fx asks it once for every file and writes it into every
// record, over what the files' headers state. When every file states the same size, that size;
// otherwise "0" (no size: the project page asks for it) rather than one file's size for all.
void mrcSetPixel(const ImportSettings& s, const ImportClassifiers& c, const std::string& variant, Answers& a) {
    // A single file gets here only when its header gave no size, so "0" is its answer; so does a
    // set that has no header reader.
    if (!s.multipleFiles || !c.headerPixelSize) return pixel(a);
    const bool old = variant.rfind("OLD_MRC", 0) == 0;
    double common = 0.0;
    std::size_t at = 0;
    // Goes through the list line by line; the last line needs no line break, as the end of the
    // text stands in for one. The first file whose size cannot be read, is not positive or differs
    // ends the search with "0". Sizes 1.35 and 1.35 give "1.35"; 1.35 and 1.4 give "0".
    while (at <= s.inputText.size()) {
        std::size_t nl = s.inputText.find('\n', at);
        if (nl == std::string::npos) nl = s.inputText.size();
        double size = 0.0;
        // `!(size > 0.0)` also catches NaN, which `size <= 0.0` would let through. As accepted
        // sizes are positive, a `common` of 0.0 can mean that no file has been read yet. Sizes are
        // compared in single precision, so differences the header word cannot hold do not count.
        if (!c.headerPixelSize(s.inputText.substr(at, nl - at), old, size) || !(size > 0.0) ||
            (common != 0.0 && static_cast<float>(size) != static_cast<float>(common)))
            return pixel(a);
        common = size;
        at = nl + 1;
    }
    a.push_back(sizeText(common));
}

// A stack of a format whose file-name question takes the name without its extension.
std::string withoutExtension(const std::string& name, const std::string& extension) {
    return endsWith(name, extension) ? name.substr(0, name.size() - extension.size()) : name;
}

// The extension is cut for a single stack only; a set hands over its file of filenames, whose
// entries are not touched here.
void stackOrSetCutting(const ImportSettings& s, Answers& a, const std::string& extension) {
    if (s.multipleFiles) set(s, a);
    else stack(s, a, withoutExtension(s.inputText, extension));
}

// The shared list for formats read as single images or sets. `withOrientation` adds one "YES"
// between the pixel size and the conflict answer, so it must match whether the format has that
// question.
std::string plainList(const ImportSettings& s, Answers& a, bool withOrientation) {
    head(s, a);
    singleOrSet(s, a);
    output(s, a);
    pixel(a);
    if (withOrientation) orientation(a);
    conflict(s, a);
    return "";
}

// Like plainList, but for formats whose single input is a stack, and always with the orientation
// answer. An empty `cutExtension` means the name is passed whole.
std::string stackList(const ImportSettings& s, Answers& a, const std::string& cutExtension = "") {
    head(s, a);
    if (cutExtension.empty()) stackOrSet(s, a);
    else stackOrSetCutting(s, a, cutExtension);
    output(s, a);
    pixel(a);
    orientation(a);
    conflict(s, a);
    return "";
}

}  // namespace

std::string brookhavenStemConversion(const ImportSettings& s, const ImportClassifiers&, Answers& a) {
    return plainList(s, a, false);
}
std::string jpegConversion(const ImportSettings& s, const ImportClassifiers&, Answers& a) { return plainList(s, a, false); }
std::string kontronConversion(const ImportSettings& s, const ImportClassifiers&, Answers& a) {
    return plainList(s, a, false);
}
std::string pgmConversion(const ImportSettings& s, const ImportClassifiers&, Answers& a) { return plainList(s, a, false); }
std::string shfConversion(const ImportSettings& s, const ImportClassifiers&, Answers& a) { return plainList(s, a, false); }
std::string mdppConversion(const ImportSettings& s, const ImportClassifiers&, Answers& a) { return plainList(s, a, true); }
std::string suprimConversion(const ImportSettings& s, const ImportClassifiers&, Answers& a) {
    return plainList(s, a, true);
}
std::string medipixConversion(const ImportSettings& s, const ImportClassifiers&, Answers& a) {
    return plainList(s, a, true);
}

std::string emConversion(const ImportSettings& s, const ImportClassifiers&, Answers& a) {
    head(s, a);
    // Reached through tvipsConversion the format word is "TVIPS", so the kind of file has to be
    // named in an extra answer; the plain "EM" format goes without it.
    if (beginsWith(s.format, "TVIPS")) a.push_back("EM");
    singleOrSet(s, a);
    output(s, a);
    pixel(a);
    orientation(a);
    conflict(s, a);
    return "";
}

// fx2fx asks PIF and TIA stacks for the name without its extension and appends it itself.
std::string pifConversion(const ImportSettings& s, const ImportClassifiers&, Answers& a) { return stackList(s, a, ".pif"); }
std::string tiaEmiConversion(const ImportSettings& s, const ImportClassifiers&, Answers& a) {
    return stackList(s, a, ".ser");
}
std::string protomoConversion(const ImportSettings& s, const ImportClassifiers&, Answers& a) { return stackList(s, a); }
std::string spiderConversion(const ImportSettings& s, const ImportClassifiers&, Answers& a) { return stackList(s, a); }

std::string formattedConversion(const ImportSettings& s, const ImportClassifiers&, Answers& a) {
    head(s, a);
    stackOrSet(s, a);
    a.push_back(whole(s.numberOfImages));
    // Length comes before width, joined in one answer: a length of 1024 and a width of 2048 give
    // "1024,2048".
    a.push_back(whole(s.imageLength) + "," + whole(s.imageWidth));
    a.push_back(s.formatString);
    output(s, a);
    pixel(a);
    conflict(s, a);
    return "";
}

// Serves the labels "Data Only", "Offset" and "Raw Image". They share their questions except for
// the offset, which is added for "Offset" alone.
std::string dataOnlyConversion(const ImportSettings& s, const ImportClassifiers&, Answers& a) {
    static const char* const types[] = {"PACK", "INTG", "LONG", "REAL", "SPACK", "UINTG", "ULONG"};
    static const char* const cpus[] = {"PC", "Linux", "HP", "OSX", "SGI", "IBM", "Power", "Little", "Big"};
    head(s, a);
    stackOrSet(s, a);
    a.push_back(whole(s.numberOfImages));
    a.push_back(whole(s.imageLength) + "," + whole(s.imageWidth));
    // Both choices count from 1. A data format outside 1 to 7 falls back to "REAL", which has a
    // byte order, so the workstation answer still follows.
    const std::string type = s.dataFormat >= 1 && s.dataFormat <= 7 ? types[s.dataFormat - 1] : "REAL";
    a.push_back(type);
    a.push_back(s.flipImages ? "YES" : "NO");
    // One-byte data have no byte order: fx2fx asks no workstation for them.
    if (type != "PACK" && type != "SPACK") a.push_back(s.cpuType >= 1 && s.cpuType <= 9 ? cpus[s.cpuType - 1] : "Linux");
    if (beginsWith(s.format, "Offset")) a.push_back(whole(s.offset));
    output(s, a);
    pixel(a);
    conflict(s, a);
    return "";
}

// This list has neither a pixel-size nor an orientation answer. A version outside 1 to 3 is sent
// as "DMG".
std::string dmConversion(const ImportSettings& s, const ImportClassifiers&, Answers& a) {
    static const char* const versions[] = {"DM2", "DM3", "DM4"};
    const std::string version = s.dmVersion >= 1 && s.dmVersion <= 3 ? versions[s.dmVersion - 1] : "DMG";
    head(s, a);
    if (s.multipleFiles) {
        set(s, a);
        // For a set the version is sent whatever the files are called; for a single stack it
        // depends on the suffix, so "a.dm3" sends none while "a.DM3" and "a.dm2" do.
        a.push_back(version);
    } else {
        stack(s, a);
        // fx2fx takes the version from the lower-case suffixes only and asks for it otherwise.
        if (!endsWith(s.inputText, ".dmg") && !endsWith(s.inputText, ".dm3") && !endsWith(s.inputText, ".dm4"))
            a.push_back(version);
    }
    output(s, a);
    conflict(s, a);
    return "";
}

std::string mrcConversion(const ImportSettings& s, const ImportClassifiers& c, Answers& a) {
    // The variant is settled before anything is appended, so a refusal leaves the list as it was.
    const std::string variant = mrcVariant(s, c);
    if (variant.empty()) return kUnsupportedMrc;
    head(s, a);
    a.push_back(variant);
    stackOrSet(s, a);
    output(s, a);
    if (asksMrcPixelSize(s, c, variant)) mrcSetPixel(s, c, variant, a);
    orientation(a);
    conflict(s, a);
    return "";
}

// fx2fx asks CCP4 input no variant, movie or pixel question.
std::string ccp4Conversion(const ImportSettings& s, const ImportClassifiers& c, Answers& a) {
    // The variant is used only to refuse files that are not of a known MRC kind; it is not sent.
    if (mrcVariant(s, c).empty()) return kUnsupportedMrc;
    head(s, a);
    if (s.multipleFiles) {
        set(s, a, false);
    } else {
        a.push_back("STACKED_IMAGE_FILE");
        a.push_back(s.inputText);
    }
    output(s, a);
    orientation(a);
    conflict(s, a);
    return "";
}

std::string feiConversion(const ImportSettings& s, const ImportClassifiers& c, Answers& a) {
    // Raw input skips the MRC classification altogether, so it is not refused for an unknown
    // variant, and it takes single images in place of stacks and no orientation answer.
    if (s.feiFormat == 4) {
        head(s, a);
        a.push_back("RAW");
        singleOrSet(s, a);
        output(s, a);
        pixel(a);
        conflict(s, a);
        return "";
    }
    const std::string variant = mrcVariant(s, c);
    if (variant.empty()) return kUnsupportedMrc;
    head(s, a);
    // fx2fx's FEI question takes "FEI_EPU" or "MRC_2000/2014", the latter followed by its MRC question.
    const bool epu = variant.rfind("FEI_EPU", 0) == 0;
    if (epu) {
        a.push_back("FEI_EPU");
    } else {
        a.push_back("MRC_2000/2014");
        a.push_back(variant);
    }
    stackOrSet(s, a);
    output(s, a);
    if (asksMrcPixelSize(s, c, variant)) mrcSetPixel(s, c, variant, a);
    orientation(a);
    conflict(s, a);
    return "";
}

// The first file decides between colour and grey for the whole import. Both branches send a set
// through the file of filenames, even for one file, so that file must hold the name in either
// case.
std::string tiffConversion(const ImportSettings& s, const ImportClassifiers& c, Answers& a) {
    const std::string kind = c.tiff ? c.tiff(firstLine(s.inputText)) : std::string();
    const bool colour = kind.compare(0, 12, "COLOUR_IMAGE") == 0;
    const bool grey = !colour && kind.compare(0, 15, "GREYSCALE_IMAGE") == 0;
    if (!colour && !grey) return "**ERROR: Neither grey scale nor colour TIFF image).";
    head(s, a);
    if (beginsWith(s.format, "TVIPS")) a.push_back("TIFF");
    // Only the grey branch has the movie answers; colour input gets a fixed run of words up to the
    // file of filenames.
    if (colour) {
        for (const char* w : {"COLOUR_IMAGE", "GREYSCALE_IMAGE", "YES", "SET_OF_MANY_IMAGE_FILES", "FILE_OF_FILENAMES"})
            a.push_back(w);
        a.push_back(s.fileOfFilenames);
    } else {
        a.push_back("GREYSCALE_IMAGE");
        a.push_back("SET_OF_MANY_IMAGE_FILES");
        movie(s, a);
        a.push_back("FILE_OF_FILENAMES");
        a.push_back(s.fileOfFilenames);
    }
    output(s, a);
    pixel(a);
    conflict(s, a);
    return "";
}

// Value 2 takes the EM path and any other value the TIFF path. Both see a format beginning with
// "TVIPS" and so add their own kind after the head.
std::string tvipsConversion(const ImportSettings& s, const ImportClassifiers& c, Answers& a) {
    if (s.tvipsFormat == 2) return emConversion(s, c, a);
    return tiffConversion(s, c, a);
}

ImportBuilder importBuilderFor(const std::string& label) {
    static const struct {
        const char* key;
        ImportBuilder builder;
    } table[] = {
        {"Brookhaven STEM", brookhavenStemConversion}, {"CCP4", ccp4Conversion},
        {"Data Only", dataOnlyConversion},             {"Digital Micrograph", dmConversion},
        {"EM", emConversion},                          {"FEI", feiConversion},
        {"Formatted", formattedConversion},            {"JPEG", jpegConversion},
        {"Kontron", kontronConversion},                {"MDPP", mdppConversion},
        {"Medipix", medipixConversion},                {"MRC", mrcConversion},
        {"Offset", dataOnlyConversion},                {"PIF", pifConversion},
        {"PGM", pgmConversion},                        {"Protomo", protomoConversion},
        {"Raw", dataOnlyConversion},                   {"SHF", shfConversion},
        {"Spider", spiderConversion},                  {"Suprim", suprimConversion},
        {"TIA", tiaEmiConversion},                     {"TIFF", tiffConversion},
        {"TVIPS", tvipsConversion},
    };
    // The first row whose key begins the label wins, so "Raw Image" finds "Raw" and "TIA EMI SER"
    // finds "TIA". No key here begins another; if one is added that does, the longer key must
    // stand first. An unknown label gives nullptr, which importAnswers reports.
    for (const auto& row : table)
        if (beginsWith(label, row.key)) return row.builder;
    return nullptr;
}

std::string importAnswers(const ImportSettings& s, const ImportClassifiers& c, const std::string& projectFile,
                          std::vector<std::string>& answers) {
    // The caller's list is emptied first and again after a builder's error, so on failure it comes
    // back empty and not half filled.
    answers.clear();
    const ImportBuilder builder = importBuilderFor(s.format);
    if (!builder) return "\nUnknown file format: " + s.format + "\n\n";
    const std::string error = builder(s, c, answers);
    if (!error.empty()) {
        answers.clear();
        return error;
    }
    answers.push_back(projectFile);
    answers.push_back(s.fileOfFilenames);
    answers.push_back("*");
    return "";
}

// Returns the first reason to refuse the import, or an empty text when there is none. The input is
// checked before the output name, and `exists` is called for each line until one fails, so it must
// be set.
std::string importCheckRefusal(const ImportSettings& s, const std::function<bool(const std::string&)>& exists) {
    if (s.format == "Select format") return "\nPlease specify the FILE FORMAT.\n\n";
    if (s.inputText.empty())
        return "\nPlease browse for files to be imported.\nYou could also copy a list of file names into the input "
               "file editor field.\n\n";
    std::vector<std::string> pieces;
    split(s.inputText, pieces, '\n');
    for (const std::string& p : pieces) {
        if (p.empty()) return "\nBlank input file names are not allowed.\n\n";
        if (!exists(p)) return "\nInput file does not exist:\n" + shownValue(p) + "\n\n";
    }
    if (s.outputName.empty()) return "\nPlease specify an output file name.\n\n";
    // A single PIF or TIA stack is given to fx2fx without its extension, which fx2fx appends.
    if (!s.multipleFiles) {
        // The comparison is case-sensitive, as the cut in withoutExtension is: "a.PIF" is refused
        // here, because it would otherwise be passed on uncut.
        const char* extension = beginsWith(s.format, "PIF") ? ".pif" : beginsWith(s.format, "TIA") ? ".ser" : nullptr;
        if (extension && !endsWith(s.inputText, extension))
            return std::string("\nThe input file must end in \"") + extension + "\":\n" + shownValue(s.inputText) + "\n\n";
    }
    return "";
}

std::string importInputShown(const std::string& inputText) {
    const std::size_t nl = inputText.find('\n');
    // The dots appear only when something follows the first line break: "a\nb" is shown as "a,
    // ...", while "a\n" counts as one name.
    if (nl != std::string::npos && nl + 1 < inputText.size()) return shownValue(inputText.substr(0, nl)) + ", ...";
    return shownValue(inputText);
}

std::string importBuilderAlert(const ImportSettings& s, const std::string& error) {
    return "\n* * * * * ERROR * * * * *\n\nInput file: " + importInputShown(s.inputText) + "\n\nFile format: " +
           s.format + "\n\nError message: " + error + "\n\n";
}

std::string dmExtension(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = name.rfind('.');
    // A dot before the last slash belongs to a directory: in "/data.v2/img" the dot is at 5 and
    // the name starts at 9, so there is no extension. "/d/a.b.dm3" gives ".dm3".
    if (dot == std::string::npos || dot < start) return "";
    return name.substr(dot);
}

// Returns the number that dmConversion takes as `dmVersion`, counted from 1; 0 means the extension
// tells nothing. The match is case-sensitive.
int dmVersionOfExtension(const std::string& extension) {
    if (extension == ".dmg" || extension == ".dm2") return 1;
    if (extension == ".dm3") return 2;
    if (extension == ".dm4") return 3;
    return 0;
}

// Works out the version from the file names. A single file is matched by its ending, and without a
// match `version` keeps its default; a list is compared file by file against the first one's
// extension.
DmPreset dmPresetOfList(const std::string& inputText, bool multipleFiles) {
    DmPreset p;
    if (!multipleFiles) {
        for (const auto& [ending, version] : {std::pair{".dmg", 1}, {".dm2", 1}, {".dm3", 2}, {".dm4", 3}}) {
            if (endsWith(inputText, ending)) {
                p.version = version;
                break;
            }
        }
        return p;
    }
    if (inputText.empty()) return p;
    std::string reference;
    bool first = true;
    std::size_t at = 0;
    while (at < inputText.size()) {
        std::size_t nl = inputText.find('\n', at);
        if (nl == std::string::npos) nl = inputText.size();
        // Stopping here leaves the result to the lines already read. If the very first line is too
        // long, `reference` is still empty and the version becomes 0.
        if (nl - at > 511) break;  // the pane reads lines of at most 511 characters
        const std::string ext = dmExtension(inputText.substr(at, nl - at));
        if (first) {
            reference = ext;
            first = false;
        } else if (ext != reference) {
            p.different = true;
            return p;
        }
        at = nl + 1;
    }
    p.version = dmVersionOfExtension(reference);
    return p;
}
