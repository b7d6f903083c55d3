// Help of the command page: a command's help from the command files of its program's directory,
// and a question's help from the help file its record names.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The question code of a help line: the text before its first ":" (empty without ":").
std::string getLabel(const std::string& helpLine);

// The help text of a question for its help line: 80 blanks followed by the lines of the code's
// block in the help file, each without its first "C" and ended by "\n"; empty when there is none.
// The block opens at a header line "C-" or "C_" followed by exactly the code (up to the first
// blank, or to a "--"), and closes at a line whose columns 3 to 5 read "END" or before the first
// line that does not begin with "C".
std::string getHelp(const std::string& helpLine);

// The names of a directory in the toolkit's numeric order (runs of digits by value); empty when
// it cannot be listed.
std::vector<std::string> numericDirectoryList(const std::string& directory);

// The help block "C-" + name + "-HELP" of the first command file (".icm" or ".ICM") of the
// directory, in numeric order, that holds it: each line of the block as three blanks, its text
// without the first character, trimmed, and "\n". Nothing when no file holds it.
std::optional<std::string> commandHelpBody(const std::string& directory, const std::string& name);

// The help panel's text for a command's help body.
std::string commandHelpText(const std::string& name, const std::string& body);
