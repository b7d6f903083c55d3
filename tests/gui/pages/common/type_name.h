// A file name typed into a page's file field as a user types it: the field clicked, its text
// erased with BackSpace, the name typed letter by letter (each change tells the page, as typing
// does).
#pragma once

#include "../../shell/win_fixture.h"

#include "viewers/file_fields.h"

#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>

#include <string>

namespace pagetest {

// True when the field took the typing and shows `name` after it (a page may put another name in).
inline bool typeFileName(KorvexInpFile* field, const std::string& name) {
    if (field == nullptr || field->input == nullptr) return false;
    if (!wintest::typeOver(field->input->window(), field->input, name)) return false;
    wintest::settle();
    return field->text() == name;
}

}  // namespace pagetest
