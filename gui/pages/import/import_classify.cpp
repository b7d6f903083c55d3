// The classifiers of the first input file, from the viewers' direct file access.
#include "pages/import/import_answers.h"

#include "viewers/foreign_pictures.h"

ImportClassifiers viewerClassifiers() {
    ImportClassifiers c;
    c.mrc = [](const std::string& name) {
        const GetMRCInfo info(name.c_str());
        return std::string(info.kind ? info.kind : "");
    };
    c.tiff = [](const std::string& name) {
        const GetTiffInfo info(name.c_str());
        return std::string(info.kind ? info.kind : "");
    };
    c.headerPixelSize = [](const std::string& name, bool oldLayout, double& size) {
        return mrcHeaderPixelSize(name.c_str(), oldLayout, size);
    };
    return c;
}
