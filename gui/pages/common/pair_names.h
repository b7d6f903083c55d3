// The names of the suite's image pairs as the pages derive other names from them.
#pragma once

#include <string>

// `name` without a final ".hed" or ".img" (one of them, once) when something stands before it;
// any other name as it is.
std::string withoutPairExtension(const std::string& name);
