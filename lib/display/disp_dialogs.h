// The display dialogs: the questions a display program asks when its user picks an option of
// its command loop (where to store picked coordinates, how to scale grey values, where the next
// image goes, texts, screen fields, profiles, zoom areas, painting and colour tables).
//
// Each dialog asks through the command dialogue with fixed question codes (help texts under
// "ds:displib1"), reads positions with the cursor of display window 1 (or the caller's window)
// where the user wants that, and hands values and flags back; none of them reads or writes an
// image. Screen positions are pixels of a display window counted from 1: line first, column
// second.
//
// Many dialogs take the caller's option word and an "asked" flag that the caller keeps between
// calls: with the flag false the whole dialog runs and sets it; with the flag true the leading
// letters of the option word ask one part again, and any other word switches the feature off.
//
// A refused answer follows the dialogue's rule for the run's mode: asked again of a person at
// the terminal, "REDO:" and exit 0 in GUI wrapper mode, exit 1 in a batch run; an answer that
// asking again would only bring back unchanged (from the answer file, from the program's
// arguments, or of a silent question) ends the run with an error (exit 1). Ten failed cursor
// reads in a row, in whichever dialogs, end the run with an error (exit 1).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kx {

// Whether picked coordinates are stored in a PLT file (store) and its name (coord_file; the
// stored default of its question is default_file when the name is blank). Option words with
// the asked flag set: "PL" asks for the file, "STO" toggles storing (asking for the file when
// it is switched on), any other switches the feature off.
void ask_coord(const std::string& option, bool& asked, bool& store, const std::string& default_file,
               std::string& coord_file);

// The PLT file for selected location numbers. With the asked flag set only "ST" asks again;
// any other word switches the feature off.
void ask_select(const std::string& option, bool& asked, const std::string& default_file, std::string& loc_file);

// How the display scales grey values: from a survey (global, 2D-local or, for a volume, 3D-local;
// minimum/maximum or a sigma range of nsigma), interactive black and white levels, the header's
// values, or a survey of a window (ixs, iys)-(ixe, iye) kept within the given bounds.
void ask_greyvalues(const bool& volume, bool& survey, bool& global, bool& local2d, bool& local3d,
                    bool& sigma_range, double& nsigma, bool& window, bool& header, double& black, double& white,
                    std::int64_t& ixs, std::int64_t& iys, std::int64_t& ixe, std::int64_t& iye,
                    const std::int64_t& lowest_line, const std::int64_t& highest_line,
                    const std::int64_t& lowest_column, const std::int64_t& highest_column);

// The upper-left screen position (line, column) of the next image of img_lines x img_cols
// shown at magnification mag, typed or picked in window 1; a position beyond the last screen
// line or column is moved back so that the image ends there, with a warning and a pause.
// start_set becomes true, second false.
void ask_start(bool& start_set, bool& second, std::int64_t& line, std::int64_t& column,
               const std::int64_t& last_line, const std::int64_t& last_column, const std::int64_t& img_lines,
               const std::int64_t& img_columns, const double& mag);

// A text to write in window 1 (text: 80 characters used; length its used length), where
// (line, column) and how: along the line or down the column (vertical), before (left of or
// above) or after (right of or below) the point. Option words: "T" toggles the feature; with
// the asked flag set "PO" asks only the position, "M" only the direction, "WR" only the text.
void ask_text(const std::string& option, bool& asked, bool& vertical, bool& before, bool& after,
              std::int64_t& line, std::int64_t& column, std::string& text, std::int64_t& length);

// Splits an image of img_lines x img_cols magnified by scale into overlapping fields of the
// screen: the field counts along lines and columns, the overlap in screen pixels and the field
// wanted. Option words with the scan flag set: "FIE" asks for the field, "O" for the overlap,
// any other switches scanning off.
void ask_scan(const std::string& option, bool& scan, bool& field, bool& overlap, const std::int64_t& img_lines,
              const std::int64_t& img_columns, const std::int64_t& screen_lines,
              const std::int64_t& screen_columns, double& scale, std::int64_t& field_number,
              std::int64_t& overlap_pixels, std::int64_t& fields_lines, std::int64_t& fields_columns);

// The two end points of a profile line in image coordinates of the image last shown, whose
// first pixel lies at screen line off_line, column off_column at magnification mag in window
// iwin; typed or picked, then drawn. With the asked flag set the profile is switched off.
void ask_profile(bool& asked, const std::int64_t& off_line, const std::int64_t& off_column, const double& mag,
                 double& start_line, double& start_column, double& end_line, double& end_column,
                 const std::int64_t& img_lines, const std::int64_t& img_columns, const std::int64_t& iwin);

// A square zoom area of the image shown in window 1: its centre (screen), its width (box_width)
// and, in image coordinates, its first and last line and column; its outline is drawn and the
// zoom factor (factor x mag) asked. Option words with the zoom flag set: "A" asks only the
// centre, "WI" the width, "FA" the factor, any other switches zoom off. On a display with
// separate windows the mouse zoom of the display can be chosen instead (mouse true).
void ask_zoom(const std::string& option, bool& zoom, std::int64_t& centre_line, std::int64_t& centre_column,
              std::int64_t& box_width, const std::int64_t& display_width, const std::int64_t& screen_line,
              const std::int64_t& screen_column, std::int64_t& first_line, std::int64_t& last_line,
              std::int64_t& first_column, std::int64_t& last_column, const std::int64_t& image_line,
              const std::int64_t& image_column, const double& mag, double& zoom_factor, bool& mouse);

// The paint option: a colour and a figure (point, line, circle, rectangle, box) with its
// coordinates in window 1, typed or picked: element 1 of lines/columns holds the point, the
// start of a line, the centre of a circle or the top-left corner of a rectangle, elements 1 to
// corners the corners of a box; end_line/end_column the end of a line or the lower-right corner;
// radius the circle's. max_corners: the most corners the arrays hold. On a display with separate
// windows painting with the mouse can be chosen instead (mouse true).
void ask_paint(const std::string& option, bool& asked, bool& point, bool& line, bool& circle, bool& rectangle,
               bool& box, std::string& figure, std::span<std::int64_t> lines, std::span<std::int64_t> columns,
               std::int64_t& end_line, std::int64_t& end_column, std::int64_t& radius, std::int64_t& corners,
               const std::int64_t& max_corners, std::string& colour, bool& mouse);

// One of the colour tables of the installation (black-and-white ones, and with colour the
// colour ones too): the table file, its logical name "DS:" resolved, and its description.
// status 0; 1 (with a message) only when the resolved name does not fit into file.
void ask_vlt(const bool& colour, std::string& file, std::string& description, std::int64_t& status);

// Forgets the count of failed cursor reads and what the dialogs keep between calls (tests).
void disp_dialogs_reset();

}  // namespace kx
