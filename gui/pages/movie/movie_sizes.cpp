#include "pages/movie/movie_sizes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>

#include "pages/common/header_store.h"
#include "pages/common/header_values.h"
#include "store/project_file.h"
#include "shell/utilities.h"
#include "shell/header_access.h"
#include "viewers/image_header.h"

const char* const kSizesZeroError = "**ERROR: The lower and upper particle size cannot be zero.\n";
const char* const kSizesMissingWarning =
    "**WARNING:\nYou did not yet specify the size of the particles. So you have to give this information here. "
    "Please use 'Set particle size'.\n";
const char* const kSizesNotStoredWarning =
    "**WARNING:\nThe current lower and upper size values have not yet been stored in the output files.\n(Specify "
    "and) Store these sizes before moving to the next page.\n\n";
const char* const kSumSwitchWarning =
    "**WARNING: \nYou did not yet specify the size of the particles on the 'Project' page\nSo you have to give this "
    "information here.\n\nTo better detect the particles the movie sum(s) will always be created.\n\nAfter the movie "
    "alignment use 'Set particle size'.\n\n";

namespace {

// The image sides (IXLP, IYLP).
constexpr int kWordImageLines = 13, kWordImagePixels = 14, kWordType = 15;

std::int32_t sizeWord(double v) {
    return static_cast<std::int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

}  // namespace

std::optional<InputHeader> inputHeaderOf(const std::string& imageName) {
    HeaderAccess h(headerFileOf(imageName));
    if (!h.isOpen() || !h.hasRecord(1)) return std::nullopt;
    HeaderAccess::RecordWords w{};
    if (!h.readRecord(1, w)) return std::nullopt;
    const auto word = [&](int n) { return static_cast<std::int32_t>(w[static_cast<std::size_t>(n - 1)]); };
    return inputHeaderOfWords(word, cutExtension(imageName) + ".img");
}

std::optional<InputHeader> inputHeaderOfWords(const std::function<std::int32_t(int)>& word, const std::string& imageFile) {
    // The count in 64 bits, held to the whole images of the data file: a damaged header offers no
    // movies the file does not hold.
    const std::int64_t images = static_cast<std::int64_t>(word(kWordIfol)) + 1;
    const std::uint32_t type = static_cast<std::uint32_t>(word(kWordType));
    const std::int64_t bytes = imageBytes(word(kWordImagePixels), word(kWordImageLines),
                                          elementSize(reinterpret_cast<const char*>(&type)));
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(imageFile, ec);
    if (images < 0 || images > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    if (images > 0 && (ec || bytes <= 0 || static_cast<std::uintmax_t>(images) > size / static_cast<std::uintmax_t>(bytes)))
        return std::nullopt;
    InputHeader r;
    r.images = static_cast<int>(images);
    r.lines = word(kWordImageLines);
    r.pixels = word(kWordImagePixels);
    r.frames = word(kWordNumframe);
    r.upperSize = word(kWordPupsize);
    r.lowerSize = word(kWordPlowsize);
    return r;
}

FrameCheck frameCheckOf(const InputHeader& h) {
    FrameCheck c;
    c.movies = h.frames >= 2;
    if (c.movies) c.spinners = alignmentSpinnersOf(h.images, h.frames);
    return c;
}

std::optional<HeaderSizes> headerSizesOf(const InputHeader& h) {
    if (h.upperSize == 0 || h.lowerSize == 0) return std::nullopt;
    return HeaderSizes{static_cast<double>(h.lowerSize), static_cast<double>(h.upperSize)};
}

void settleSizes(double lower, double& upper) {
    if (lower > upper) upper = lower;
}

std::vector<std::string> particleSizeHeaderFiles(const std::vector<std::string>& names) {
    std::vector<std::string> files;
    for (const std::string& name : names) {
        if (name.empty()) continue;
        const std::string hed = headerFileOf(name);
        std::error_code ec;
        if (std::filesystem::exists(hed, ec)) files.push_back(hed);
    }
    return files;
}

bool storeParticleSizes(const std::vector<std::string>& names, double lower, double upper, std::string& error) {
    error.clear();
    if (lower == 0 || upper == 0) {
        error = kSizesZeroError;
        return false;
    }
    const std::int32_t up = sizeWord(upper), lo = sizeWord(lower);
    HeaderStore store;
    if (!store.check(particleSizeHeaderFiles(names)) ||
        !store.write([&](std::size_t, std::int64_t, HeaderAccess::RecordWords& w) {
            w[kWordPupsize - 1] = static_cast<std::uint32_t>(up);
            w[kWordPlowsize - 1] = static_cast<std::uint32_t>(lo);
        })) {
        error = store.error();
        return false;
    }
    return true;
}

const std::vector<std::string>& movieResultKeys() {
    static const std::vector<std::string> keys = {"0070_MICROGRAPH_MOVIE_NORM", "0080_MICROGRAPH_MOVIE_ALIGNED",
                                                  "0090_MICROGRAPH_MOVIE_PRETREATED", "0100_MICROGRAPH_MOVIE_SUMS"};
    return keys;
}

bool removeMovieResultKeys(const std::string& projectFile, std::string& error) {
    error.clear();
    if (projectFile.empty()) return true;
    for (const std::string& key : movieResultKeys()) {
        if (!reduceProjectFile(projectFile, key)) {
            error = "\n**ERROR: Cannot update project file " + projectFile + "\n\n";
            return false;
        }
    }
    return true;
}
