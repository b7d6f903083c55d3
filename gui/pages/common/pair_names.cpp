/*
 * Cuts one final ".hed" or ".img" from a name: "a.hed.img" gives "a.hed", while ".img" stays as it
 * is.
 */
#include "pages/common/pair_names.h"

std::string withoutPairExtension(const std::string& name) {
    for (const std::string ext : {".hed", ".img"})
        if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
            return name.substr(0, name.size() - ext.size());
    return name;
}
