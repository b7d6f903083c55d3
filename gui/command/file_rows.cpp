#include "command/file_rows.h"

#include "command/command_page.h"
#include "command/question_records.h"
#include "command/result_views.h"
#include "shell/defaults_file.h"
#include "shell/dialogs.h"
#include "shell/file_door.h"
#include "shell/widgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Text_Buffer.H>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

// ---- plain parts ----

BrowseFilter browseFilter(const std::string& code) {
    const auto is = [&](std::initializer_list<const char*> codes) {
        return std::any_of(codes.begin(), codes.end(), [&](const char* c) { return code == c; });
    };
    const auto withoutDot = [&]() { return code.empty() || code[0] != '.' ? code : code.substr(1); };
    if (code == "!KX!") return {"KORVEX Image Files", "*.{hed,img}", true};
    if (code == "!KXPLT!") return {"KORVEX Files", "*.{hed,img,plt}", true};
    if (is({"hed", ".hed"})) return {"KORVEX Header Files", "*.{hed}", true};
    if (is({"img", ".img"})) return {"KORVEX Density Files", "*.{img}", true};
    if (is({"!ALL!", "!.??" "?!", ".??" "?", "??" "?", "! !"})) return {"All Files", "*", false};
    if (is({"!NOEXT!", "!NO!"})) return {"All Files", "*", true};
    if (code == "!FOF!") return {"File-of-filenames", "*", false};
    if (code == "!EDIT!") return {"All Files", "*", false};
    // "plt", "cls", "dat", "lis" (with or without a leading ".") and every other code alike.
    return {"KORVEX Files", "*.{" + withoutDot() + "}", false};
}

std::string fileRowTimeStamp(std::time_t when) {
    std::tm t {};
    localtime_r(&when, &t);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min);
    std::string stamp = text;
    std::replace(stamp.begin(), stamp.end(), ' ', '_');
    return stamp;
}

std::string createdFileDefaultName(std::time_t when) { return "file_" + fileRowTimeStamp(when) + ".txt"; }

std::string fileOfFilenamesDefaultName(std::time_t when) {
    return "file-of-filenames_" + fileRowTimeStamp(when) + ".txt";
}

std::string fileOfFilenamesText(const std::vector<std::string>& names) {
    if (names.size() == 1) return names.front();
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty()) continue;
        if (i > 0) text += '\n';
        text += names[i];
    }
    return text;
}

TextWrite writeTextFile(const std::string& path, const std::string& text, std::string& reason) {
    if (path.empty()) {
        reason = "no file name";
        return TextWrite::OpenFailed;
    }
    // A new file beside the target, renamed over it once written whole: a link or anything else
    // standing under the name is replaced, never written through.
    ReplacingFile out(path);
    if (!out.isOpen()) {
        reason = out.error();
        return TextWrite::OpenFailed;
    }
    if (!out.write(text) || !out.commit()) {
        reason = out.error();
        return TextWrite::WriteFailed;
    }
    return TextWrite::Ok;
}

bool writeTextFileOrAlert(const std::string& path, const std::string& text) {
    std::string reason;
    switch (writeTextFile(path, text, reason)) {
    case TextWrite::Ok: return true;
    case TextWrite::OpenFailed: dialogs().alert("Error opening file " + path + " for writing"); return false;
    case TextWrite::WriteFailed: dialogs().alert("Error writing file " + path + ": " + reason); return false;
    }
    return false;
}

namespace {
std::time_t (*fileRowClock)() = nullptr;
}

void setFileRowClock(std::time_t (*clock)()) { fileRowClock = clock; }
std::time_t fileRowNow() { return fileRowClock ? fileRowClock() : std::time(nullptr); }

// ---- the page's side ----

namespace {

bool rowOfPage(questionStruct* row) {
    if (!row || !row->owner) return false;
    for (const auto& r : row->owner->passRecords())
        if (r.get() == row) return true;
    return false;
}

bool exists(const std::string& name) {
    struct stat st {};
    return !name.empty() && ::stat(name.c_str(), &st) == 0;
}

// The text of the display tab's editor (its first child).
std::string editorText(Fl_Group* tab) {
    if (!tab || tab->children() < 1) return {};
    auto* editor = dynamic_cast<Fl_Text_Display*>(tab->child(0));
    if (!editor || !editor->buffer()) return {};
    char* text = editor->buffer()->text();
    std::string copy = text ? text : "";
    std::free(text);
    return copy;
}

// Asks for the name a new file is saved under; "" when none was chosen or an existing file is not
// to be replaced.
std::string chooseNewFile(const std::string& proposed) {
    KorvexFileBrowser chooser(".", "KORVEX File Chooser", "", "", "", 4, false, true, proposed);
    if (chooser.count < 1 || chooser.name.empty()) return {};
    if (exists(chooser.name) &&
        dialogs().choice("The chosen file already exists", "Overwrite", "Cancel", nullptr) != 0)
        return {};
    return chooser.name;
}

}  // namespace

void KorvexKorvexCommand::browse_cb(Fl_Widget* button, void* data) {
    auto* row = static_cast<questionStruct*>(data);
    if (rowOfPage(row)) row->owner->browse_cb2(button, row);
}

bool KorvexKorvexCommand::ownsRecord(const questionStruct* row) const {
    for (const auto& r : passRecords_)
        if (r.get() == row) return true;
    return false;
}

void KorvexKorvexCommand::passAgainFor(int commandIndex, bool firstPass) {
    passAgain_ = true;
    passAgainIndex_ = commandIndex;
    passAgainFirst_ = firstPass;
    if (!Fl::has_timeout(passAgain_cb, this)) Fl::add_timeout(0.001, passAgain_cb, this);
}

void KorvexKorvexCommand::browse_cb2(Fl_Widget*, void* data) {
    auto* row = static_cast<questionStruct*>(data);
    const BrowseFilter f = browseFilter(row->filterCode);
    // The chooser lets the window's events in: a pass asked for just before (a field left by the
    // click on Browse) may build the rows anew meanwhile. What the answer needs is taken now.
    const std::string code = row->code;
    const int index = row->commandIndex;
    KorvexFileBrowser chooser(".", "Import File Chooser", f.label, "", f.pattern, 0, f.stripExtension, false, "");
    if (chooser.count < 1) return;
    const std::string p = chooser.name;
    const bool kept = ownsRecord(row);
    if (kept) {
        if (row->fileInput) row->fileInput->value(p.c_str());
        row->value = p;
        row->firstPass = true;
    }
    if (index < 0 || index >= static_cast<int>(commands.size())) return;
    const std::string file = defaultsFileOf(commands[static_cast<std::size_t>(index)]);
    if (!writeDefaultFile(file, code, p)) return;
    // The next pass shows the name: the row's own, or one of the command's when the row went.
    if (kept) Fl::add_timeout(0.001, reRunProgramModeGUI, row);
    else passAgainFor(index, true);
}

namespace {

// Puts an empty editor for a new file into the page's display tab; returns it.
KorvexResultEditor* newFileEditor(Fl_Group* tab, const char* tip, Fl_Callback* save, void* row) {
    const int x = tab->x(), y = tab->y(), w = tab->w(), h = tab->h();
    tab->clear();
    tab->begin();
    auto* editor = new KorvexResultEditor(x + 20, y + 20, w - 40, h - 70, "");
    editor->readOnly(false);
    editor->textfont(FL_COURIER);
    editor->tooltip(tip);
    editor->buffer(new Fl_Text_Buffer(0, 1024));
    auto* button =
        new Fl_Button(editor->x() + editor->w() - 100, editor->y() + editor->h() + 5, 100, 25, "Save changes");
    button->callback(save, row);
    return editor;
}

}  // namespace

void KorvexKorvexCommand::createFile_cb(Fl_Widget*, void* data) {
    auto* row = static_cast<questionStruct*>(data);
    if (!rowOfPage(row)) return;
    KorvexKorvexCommand* page = row->owner;
    Fl_Group* saved = Fl_Group::current();
    KorvexResultEditor* editor =
        newFileEditor(page->displayTab, "This will be the content of the file to be created", saveFile_cb, row);
    auto* hint = new Fl_Box(editor->x(), editor->y() + editor->h() + 5, editor->w() - 100, 25,
                            "Enter your input in the editor window above, then use the Save button");
    hint->box(FL_NO_BOX);
    hint->labelcolor(88);
    hint->labelfont(FL_HELVETICA_BOLD);
    hint->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    page->displayTab->end();
    Fl_Group::current(saved);
    page->displayTab->label("KORVEX editor");
    page->offerTab(page->displayTab);
    page->resultTabs->value(page->displayTab);
    tabs_cb(page->resultTabs, page);
    page->resultTabs->redraw();
}

void KorvexKorvexCommand::saveFile_cb(Fl_Widget*, void* data) {
    auto* row = static_cast<questionStruct*>(data);
    if (!rowOfPage(row)) return;
    KorvexKorvexCommand* page = row->owner;
    const std::string code = row->code;
    const int index = row->commandIndex;
    const std::string chosen = chooseNewFile(createdFileDefaultName(fileRowNow()));
    if (chosen.empty()) return;
    if (!writeTextFileOrAlert(chosen, editorText(page->displayTab))) return;
    if (!page->ownsRecord(row)) {
        // A pass while the chooser was open took the row: the name is the answer all the same.
        if (index >= 0 && index < static_cast<int>(page->commands.size()) &&
            writeDefaultFile(defaultsFileOf(page->commands[static_cast<std::size_t>(index)]), code, chosen))
            page->passAgainFor(index, true);
        return;
    }
    if (page->displayTab->children() > 2) page->displayTab->child(2)->label("");
    page->displayTab->redraw();
    if (row->fileInput) row->fileInput->value(chosen.c_str());
    if (row->actionButton) row->actionButton->activate();
    row->value = chosen;
    row->firstPass = true;
    if (row->fileInput) file_cb(row->fileInput, row);
    // As Browse and the file-of-filenames do: the name becomes the question's default and the
    // pass is repeated, so that the run types it (the field's callback stores only on leaving it).
    page->storeAnswer(row, chosen, false, false);
}

void KorvexKorvexCommand::createFOF_cb(Fl_Widget*, void* data) {
    auto* row = static_cast<questionStruct*>(data);
    if (!rowOfPage(row)) return;
    KorvexKorvexCommand* page = row->owner;
    KorvexFileBrowser chooser(".", "Import File Chooser", "Files to be added to the file-of-filenames", "", "*", 2,
                              false, true, "");
    if (chooser.count < 1 || !page->ownsRecord(row)) return;   // (a pass meanwhile took the row)
    const std::vector<std::string> names = chooser.count == 1 ? std::vector<std::string>{chooser.name} : chooser.names;
    Fl_Group* saved = Fl_Group::current();
    KorvexResultEditor* editor = newFileEditor(
        page->displayTab, "This will be the content of the file-of-filenames to be created", saveFOF_cb, row);
    editor->buffer()->text(fileOfFilenamesText(names).c_str());
    page->displayTab->end();
    Fl_Group::current(saved);
    page->displayTab->label("KORVEX editor");
    page->offerTab(page->displayTab);
    page->resultTabs->value(page->displayTab);
    tabs_cb(page->resultTabs, page);
    page->resultTabs->redraw();
}

void KorvexKorvexCommand::saveFOF_cb(Fl_Widget* button, void* data) {
    auto* row = static_cast<questionStruct*>(data);
    if (rowOfPage(row)) row->owner->saveFOF_cb2(button, row);
}

void KorvexKorvexCommand::saveFOF_cb2(Fl_Widget*, void* data) {
    auto* row = static_cast<questionStruct*>(data);
    const std::string code = row->code;
    const int index = row->commandIndex;
    const std::string chosen = chooseNewFile(fileOfFilenamesDefaultName(fileRowNow()));
    if (chosen.empty()) return;
    if (!writeTextFileOrAlert(chosen, editorText(displayTab))) return;
    if (!ownsRecord(row)) {
        // A pass while the chooser was open took the row: the name is the answer all the same.
        if (index >= 0 && index < static_cast<int>(commands.size()) &&
            writeDefaultFile(defaultsFileOf(commands[static_cast<std::size_t>(index)]), code, chosen))
            passAgainFor(index, true);
        return;
    }
    if (row->fileInput) row->fileInput->value(chosen.c_str());
    if (row->actionButton) row->actionButton->activate();
    if (row->commandIndex < 0 || row->commandIndex >= static_cast<int>(commands.size())) return;
    const std::string file = defaultsFileOf(commands[static_cast<std::size_t>(row->commandIndex)]);
    if (writeDefaultFile(file, row->code, chosen)) Fl::add_timeout(0.001, reRunProgramModeGUI, row);
}

void KorvexKorvexCommand::saveChanges_cb(Fl_Widget* button, void* data) {
    auto* row = static_cast<questionStruct*>(data);
    if (rowOfPage(row)) row->owner->saveChanges_cb2(button, row);
}

void KorvexKorvexCommand::saveChanges_cb2(Fl_Widget*, void*) {
    // The file the editor opened: the row's field may name another file by now.
    auto* editor = displayTab->children() > 0 ? dynamic_cast<KorvexResultEditor*>(displayTab->child(0)) : nullptr;
    if (!editor) return;
    writeTextFileOrAlert(editor->openedFile(), editorText(displayTab));
}
