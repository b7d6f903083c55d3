/*
 * Turns an option word into the answers, picture and quotation that go with it, and fits a picture
 * into a box; nothing here keeps state between calls.
 */
#include "pages/fsc/end_logic.h"

#include <algorithm>
#include <cmath>

std::vector<std::string> pellwickAnswers(const std::string& option) { return {option, "*"}; }

std::string endPictureOf(const std::string& option) {
    return option == "KILL" ? "frustration.jpg" : "smile.jpg";
}

std::string endQuotationOf(const std::string& option) {
    if (option == "KILL")
        return "Whatever you do, people will judge you for it,\n"
               "so you may as well do what you want.\n\n"
               "(a saying of the image-processing lab)";
    return "Get up early and work all day:\n"
           "that is the only secret there is.\n\n"
           "(a saying of the image-processing lab)";
}

EndPictureSize endPictureSize(int boxW, int boxH, int pictureW, int pictureH) {
    EndPictureSize s;
    if (boxW < 1 || boxH < 1 || pictureW < 1 || pictureH < 1) return s;
    // The smaller ratio keeps the proportions: a 400 x 200 picture in a 200 x 200 box has f = 0.5
    // and comes out at 197 x 97.
    const double f = std::min(static_cast<double>(boxW) / pictureW, static_cast<double>(boxH) / pictureH);
    s.w = std::max(1, static_cast<int>(f * pictureW - 3));
    s.h = std::max(1, static_cast<int>(f * pictureH - 3));
    return s;
}
