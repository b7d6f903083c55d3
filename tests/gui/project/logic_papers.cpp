// The rules of the papers panel: which files of a folder are papers, the tile size, the grid, and
// the settings lines after extra paper folders are removed.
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
                 {10, 1046, "-5,100", 300, 300}, {0, 1000, "", 400, 400}};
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
