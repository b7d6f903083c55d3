// The End page's logic, without a display: pellwick's answers, the picture and quotation of each
// option, and the size a picture is shown at.
#pragma once

#include <string>
#include <vector>

// pellwick's answers for an option word ("KILL" or "SMILE"), the closing "*" last.
std::vector<std::string> pellwickAnswers(const std::string& option);
// The picture of an option: "frustration.jpg" for "KILL", "smile.jpg" for any other word.
std::string endPictureOf(const std::string& option);
// The quotation shown as the picture's tooltip.
std::string endQuotationOf(const std::string& option);

struct EndPictureSize {
    int w = 0, h = 0;
};
// A picture of W x H shown in a box of w x h: f = min(w / W, h / H), then (f W - 3) x (f H - 3)
// whole pixels (truncated), never below 1; 0 x 0 for a picture or box without extent.
EndPictureSize endPictureSize(int boxW, int boxH, int pictureW, int pictureH);
