// The rules of the papers panel: which files of a folder are papers, the tile size, the grid, the
// settings lines after extra paper folders are removed, and the URI a paper is opened by.
#include "../shell/logic_utilities_support.h"
#include "project/papers.h"

using namespace gl_test;

TEST_F(ScratchTest, PapersOfAFolderAreItsExactPdfFilesInNumericOrder) {
    for (const char* f : {"b10.pdf", "b9.pdf", "a.b.pdf", "paper.PDF", "notes.txt", "c.pdf.jpg", "plain"})
        spit(f, "x");
    fs::create_directories("folder.pdf");
    EXPECT_EQ(pdfBaseNames("."), (std::vector<std::string>{"a.b", "b9", "b10"}));
    EXPECT_TRUE(pdfBaseNames("no-such-folder").empty());
}

TEST(PaperTiles, SizeFromTheCountAndTheSetting) {
    const struct {
        int count, width;
        const char* setting;
        int w, h;
    } cases[] = {{3, 1046, "", 418, 418},        {4, 1046, "", 300, 300},
                 {3, 1046, "250,180", 250, 180}, {10, 1046, "250,180,9", 250, 180},
                 {10, 1046, "250", 300, 300},    {10, 1046, "250,x", 300, 300},
                 {10, 1046, "-5,100", 300, 300}, {0, 1000, "", 400, 400},
                 // sizes no screen shows keep the default (43696 once overran the preview's scaling)
                 {10, 1046, "43696,43696", 300, 300}, {10, 1046, "4096,4096", 4096, 4096},
                 {10, 1046, "4097,100", 300, 300},    {10, 1046, "0,100", 300, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(paperTileSize(c.count, c.width, c.setting), std::make_pair(c.w, c.h)) << c.count;
    }
}

TEST(PaperTiles, GridColumnsAndLeftEdge) {
    const struct {
        int width, scrollbar, tile;
        int columns, offset;
    } cases[] = {{1050, 0, 300, 3, 65}, {1050, 16, 300, 3, 57}, {400, 0, 300, 2, 10 + 80 / 2},
                 {200, 0, 300, 2, 10 + 190 / 2}, {1046, 0, 418, 2, 10 + (1036 % 428) / 2}};
    for (const auto& c : cases) {
        const PaperGrid g = paperGrid(c.width, c.scrollbar, c.tile, 10);
        EXPECT_EQ(g.columns, c.columns) << c.width << " " << c.tile;
        EXPECT_EQ(g.leftOffset, c.offset) << c.width << " " << c.tile;
    }
}

TEST(PaperFolders, RemovalRenumbersTheRestAndKeepsOtherLines) {
    const std::vector<std::string> lines = {"FONTSIZE: 14", "PAPERS_DIR: /a", "CWD: /w", "PAPERS_DIR1: /b",
                                            "PAPERS_DIR2: /c", "PAPER: /a/x.pdf"};
    EXPECT_EQ(removePaperDirLines(lines, {"PAPERS_DIR: /a"}),
              (std::vector<std::string>{"FONTSIZE: 14", "CWD: /w", "PAPERS_DIR: /b", "PAPERS_DIR1: /c",
                                        "PAPER: /a/x.pdf"}));
    EXPECT_EQ(removePaperDirLines(lines, {"PAPERS_DIR1: /b"}),
              (std::vector<std::string>{"FONTSIZE: 14", "PAPERS_DIR: /a", "CWD: /w", "PAPERS_DIR1: /c",
                                        "PAPER: /a/x.pdf"}));
    EXPECT_EQ(removePaperDirLines(lines, {"PAPERS_DIR: /a", "PAPERS_DIR1: /b", "PAPERS_DIR2: /c"}),
              (std::vector<std::string>{"FONTSIZE: 14", "CWD: /w", "PAPER: /a/x.pdf"}));
    EXPECT_EQ(paperDirKey(0), "PAPERS_DIR");
    EXPECT_EQ(paperDirKey(2), "PAPERS_DIR2");
}

// Every byte but the unreserved ones and "/" is percent-encoded (bytes of UTF-8 names too), so that
// the viewer's decoding gives back the very name: "%2e" or "#" in a name cannot open another file.
TEST(PaperUri, EveryByteButTheUnreservedOnesAndTheSlashIsEncoded) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/data/papers/a-b_c.d~1.pdf", "file:///data/papers/a-b_c.d~1.pdf"},
        {"/p/x%2e%2e/y.pdf", "file:///p/x%252e%252e/y.pdf"},
        {"/p/one#two?.pdf", "file:///p/one%23two%3F.pdf"},
        {"/p/a b+c&d;e=f,g:h@i.pdf", "file:///p/a%20b%2Bc%26d%3Be%3Df%2Cg%3Ah%40i.pdf"},
        {"/p/!$'()*[]\"<>\\^`{|}.pdf", "file:///p/%21%24%27%28%29%2A%5B%5D%22%3C%3E%5C%5E%60%7B%7C%7D.pdf"},
        {"/p/caf\xc3\xa9 \xce\xb1.pdf", "file:///p/caf%C3%A9%20%CE%B1.pdf"},
        {std::string("/p/a\x01\x7f\xff\nb.pdf"), "file:///p/a%01%7F%FF%0Ab.pdf"},
        {"relative/x.pdf", "file://relative/x.pdf"},
        {"", "file://"},
    };
    for (const auto& [path, uri] : cases) EXPECT_EQ(paperFileUri(path), uri) << path;
}
