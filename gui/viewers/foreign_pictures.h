// Pictures in other formats: the flavour of an MRC file and the colour kind of a TIFF file (for
// the import page), a TIFF picture for previews, and the JPEG export of the views.
#pragma once

class Fl_Image;

// kind: "FEI_EPU\n", "IMOD_MRC\n", "MRC_2000\n", "OLD_MRC\n", or null (not importable as MRC).
class GetMRCInfo {
public:
    explicit GetMRCInfo(const char* path);
    virtual ~GetMRCInfo();
    const char* kind = nullptr;
};

// The one pixel size the header of an MRC file states for its images, read as fx2fx reads it
// when it takes the size from the header and asks for none: the cell over the sampling along x
// and y (over the image's size along the axis when the sampling is not positive), the sizes put
// along x and y by the axis-order words, both sizes positive and equal to the cell's single
// precision. The words are read in the byte order of the file's machine stamp in the old layout
// (oldLayoutFirst) or the 2000 one, and in the other layout's when the mode is not one of the
// known modes. False (size 0) when the file is not a regular file of a whole header or the header
// states no single size.
bool mrcHeaderPixelSize(const char* path, bool oldLayoutFirst, double& size);

// kind: "GREYSCALE_IMAGE", "COLOUR_IMAGE" or "UNKNOWN".
class GetTiffInfo {
public:
    explicit GetTiffInfo(const char* path);
    virtual ~GetTiffInfo();
    const char* kind = nullptr;
};

// The TIFF picture as a new RGBA image, shrunk (never enlarged) to fit maxWidth x maxHeight; null on
// any failure.
Fl_Image* readTiff(const char* path, int maxWidth, int maxHeight);

// Writes height rows of width RGB pixels (top row first) as a JPEG file of quality 100, through a
// new file renamed over the name. Returns 1, or 0 when the file cannot be created or written; the
// name then holds what it held before (nothing, when it was not there).
int write_jpeg(const char* path, const unsigned char* rgb, int width, int height);
