// The preview of the toolkit's one-file chooser: in place of its standard preview, a panel below
// the file list that shows a PLT file as curves, an image pair as a gallery (one-line images as
// curves) and a TIFF picture scaled into a box; for an image file of another program's format, or a
// pair that cannot be shown, it says why.
#pragma once

#include <string>

class Fl_File_Chooser;
class Fl_Group;

enum class PreviewKind { none, plot, gallery, lines, tiff, message };

constexpr int kPreviewHeight = 400;

// What the panel shows for a selected path (none: the chooser's standard preview).
PreviewKind previewKindFor(const std::string& path);
// The text of a `message` panel: why the file is not shown (empty for the other kinds).
std::string previewMessage(const std::string& path);
// The panel is shown only when the work area is at least the panel's height higher than the
// chooser.
bool previewFits(int workAreaHeight, int chooserHeight);
// Builds the panel (width x kPreviewHeight) for the path; null for `none` or when nothing can be
// shown. One-line images go through a temporary PLT file, removed once plotted.
Fl_Group* buildPreviewPanel(const std::string& path, int width);

// The chooser's selection callback: shows the panel, or the standard preview, for the selection.
void chooserPreview_cb(Fl_File_Chooser* chooser, void* data);
// Drops the panel of a chooser about to be deleted.
void forgetChooserPreview(Fl_File_Chooser* chooser);
// Connects the panel to the ground's file chooser (chooserPreviewPort), as the program does at
// start-up.
void connectChooserPreview();
