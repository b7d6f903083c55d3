// Stored-defaults files ("_" + program + ".dff") that the front end sets before it runs a program.
#pragma once

#include <string>

bool writeDefaultFile(const std::string& file, const std::string& key, const std::string& value);
std::string readDefaultFile(const std::string& file, const std::string& key);
