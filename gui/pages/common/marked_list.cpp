/*
 * Turns locations into sorted lines without repeats: {7, 3, 7} gives 3, then 7; an empty list
 * gives empty text.
 */
#include "pages/common/marked_list.h"

#include <algorithm>

std::string markedListText(std::vector<int> locations) {
    std::sort(locations.begin(), locations.end());
    locations.erase(std::unique(locations.begin(), locations.end()), locations.end());
    std::string text;
    for (int l : locations) text += std::to_string(l) + "\n";
    return text;
}
