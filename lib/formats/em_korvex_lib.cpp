// The suite's own image file pair as an import format.
#include "formats/em_korvex_lib.h"

#include <algorithm>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "imagefile/imagelib.h"

namespace kx {

namespace {

constexpr std::int64_t kOut = 6;

// The number of volumes of the pair as the previous call left it, kept for the whole run.
std::int64_t saved_i4lp = 0;

// Finds a label's index in the header words. The reader keeps its two results in function statics,
// so each lookup runs once, on the first call.
std::int64_t slot_of(const char* label) {
    std::int64_t index = 0;
    find_idat_index(label, index);
    return index;
}

std::string trimmed(const std::string& text) {
    return text.substr(0, static_cast<std::size_t>(len_ch(text)));
}

// Writes `value` into `text` from its start, blank-padding to the text's own length.
void put_text(std::string& text, const std::string& value) {
    // A longer value is cut and a shorter one leaves blanks behind it, so the text keeps its
    // length: "PACK" put into six characters gives "PACK" and two blanks.
    std::fill(text.begin(), text.end(), ' ');
    std::copy_n(value.begin(), std::min(value.size(), text.size()), text.begin());
}

}  // namespace

void get_header_korvex(std::int64_t& unit, const std::string& file, const std::int64_t& location,
                       std::string& type, bool& is_unsigned, std::int64_t& cpu,
                       FormatHeaderBuffer& header, std::string& text, std::int64_t& ierr) {
    static const std::int64_t kI4lp = slot_of("I4LP");
    static const std::int64_t kRealtype = slot_of("REALTYPE");

    // Taken before read_head refills the buffer and put back after it. Location 1 skips both steps
    // and so keeps the count that its own header gives.
    if (location != 1) saved_i4lp = header.head.idat(kI4lp);

    std::string etype(4, ' ');
    std::string title(kIdatTitleChars, ' ');
    std::string history(kIdatHistoryChars, ' ');
    read_head(unit, location, header.head, etype, title, history);
    // A unit of 0 after read_head is the sign of a failed read; the message then gives the file
    // and the location.
    if (unit == 0) {
        std::string number(20, ' ');
        std::int64_t length = 0;
        std::int64_t err = 0;
        integer_to_text(location, number, length, err);
        write_empty(kOut);
        write_free(kOut, "**ERROR: Cannot read input header (GET_HEADER_KORVEX)");
        write_free(kOut, "         File = " + trimmed(file) + "," + number.substr(0, static_cast<std::size_t>(length)));
        ierr = 1;
        return;
    }
    if (location != 1) header.head.idat(kI4lp) = saved_i4lp;

    cpu = header.head.idat(kRealtype);
    put_text(type, etype);
    const std::string word = etype.substr(0, 4);
    // The number format and the element type are handed back before this test, so a refused pair
    // still changes them, while the text and the unsigned flag stay as they were.
    if (word == "PACK" || word == "INTG" || word == "LONG" || word == "REAL") {
        is_unsigned = word == "PACK";
        put_text(text, title);
        ierr = 0;
        return;
    }
    write_empty(kOut);
    if (word == "COMP") {
        write_free(kOut, "**ERROR: Complex input images cannot be converted (GET_HEADER_KORVEX)");
    } else {
        write_free(kOut, "**ERROR: KORVEX data type not recognised: " + word + " (GET_HEADER_KORVEX)");
    }
    unit = 0;
    ierr = 1;
}

}  // namespace kx
