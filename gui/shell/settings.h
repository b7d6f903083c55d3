// The front end's settings file ".korvex_gui_settings" in the home directory.
#pragma once

#include <string>

// The settings file: $HOME/.korvex_gui_settings (the password database's home without HOME).
std::string guiSettingsPath();

// `key` ends with ": " ("FONTSIZE: "); the empty text when it does not, or when nothing matches.
std::string readValueFromGuiSettings(const std::string& key);
// `key` without or with its colon; stores the line key + ": " + value.
void writeValuesToGuiSettings(const std::string& key, const std::string& value);
