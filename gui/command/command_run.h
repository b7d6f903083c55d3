// Running a prepared command of the command page, and the rules the run follows, as plain
// functions: the program arguments of the real run, the suggestion left in "_korvex.dff", and the
// PLT file of an FSC output.
#pragma once

#include "command/question_records.h"

#include <string>
#include <vector>

// The mode word the real run gives the program (empty: none): fx2fx gets the request's word when
// it converts for the FSC pages, and the camera word on the camera page's conversion window.
std::string runModeWord(const std::string& directory, const std::string& program, const PassModes& modes);

// The program arguments of the real run: the entry's flag and option, then the mode word.
std::vector<std::string> runArguments(const std::vector<std::string>& entry, const PassModes& modes);

// Whether the text of "_korvex.dff" offers a next command: a line, trimmed, beginning "CMD:" with
// at least two words.
bool offersSuggestion(const std::string& dffText);

// The PLT file to plot for an FSC output named `name` (trimmed by the caller): its base + ".plt"
// when the name ends in ".plt" or names a plot, and that file exists; empty otherwise.
std::string fscPlotFileOf(const std::string& name);

// The panel text that reports a recorded command.
std::string recordedCommandText(const std::string& commandName);
