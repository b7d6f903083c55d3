// The file of marked images a page hands to a program: the marked locations, ascending, each once,
// one decimal number a line and nothing else.
#pragma once

#include <string>
#include <vector>

std::string markedListText(std::vector<int> locations);
