/*
 * Draws the start page's turning, textured cube in OpenGL and fills its texture from a picture
 * file. buildStartCube creates the window and starts the timer; a tick advances the angle and asks
 * for a redraw, and draw repeats the OpenGL set-up whenever valid() is false. Picture loading
 * writes into whatever texture is bound in the current context, so draw and reloadCubePicture both
 * bind the cube's texture first.
 */
#include "project/start_cube.h"

#include "project/start_page.h"
#include "shell/picture_file.h"
#include "shell/dialogs.h"
#include "shell/utilities.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Shared_Image.H>
#include <FL/gl.h>

#include <cstdio>

StartScreen* startPageCube = nullptr;

namespace {

// Corners run counter-clockwise as seen from outside, which makes the outside the front face that
// the GL_FRONT materials in draw apply to. Face order must match cube_normals: face 0 lies at x =
// -1 and has the normal -1, 0, 0.
const GLfloat cube_vertexes[6][4][4] = {
    {{-1, -1, -1, 1}, {-1, -1, 1, 1}, {-1, 1, 1, 1}, {-1, 1, -1, 1}},
    {{1, 1, 1, 1}, {1, -1, 1, 1}, {1, -1, -1, 1}, {1, 1, -1, 1}},
    {{-1, -1, -1, 1}, {1, -1, -1, 1}, {1, -1, 1, 1}, {-1, -1, 1, 1}},
    {{1, 1, 1, 1}, {1, 1, -1, 1}, {-1, 1, -1, 1}, {-1, 1, 1, 1}},
    {{-1, -1, -1, 1}, {-1, 1, -1, 1}, {1, 1, -1, 1}, {1, -1, -1, 1}},
    {{1, 1, 1, 1}, {-1, 1, 1, 1}, {-1, -1, 1, 1}, {1, -1, 1, 1}},
};

const GLfloat cube_normals[6][4] = {
    {-1, 0, 0, 0}, {1, 0, 0, 0}, {0, -1, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 1, 0},
};

// Indexed by corner and shared by the six faces, so each shows the whole picture once.
const GLfloat cornerTexture[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};

const char* const kCredit = "Cube drawn with the Korvex start page's own OpenGL code";

Fl_Shared_Image* readPicture(const std::string& path) { return path.empty() ? nullptr : readCheckedPicture(path); }

}  // namespace

// Needs a current context with the target texture bound. An empty path selects the fallback
// picture; when neither picture is usable, the return comes before the upload and the texture
// keeps its contents.
void loadCubePicture(const std::string& path) {
    const std::string fallback = returnExecutablePath() + "/" + cubePictureName();
    Fl_Shared_Image* image = readPicture(path.empty() ? fallback : path);
    // A picture that cannot be read is said once; the mode's own picture stands in.
    if (!image && !path.empty() && path != fallback) dialogs().alert(unreadablePictureMessage(path));
    if (!image) image = readPicture(fallback);
    if (!image) {
        char message[4200];
        std::snprintf(message, sizeof message, "%s: unknown image format\n", path.c_str());
        dialogs().alert(message);
        return;
    }
    // The GL_RGB upload reads three bytes a pixel, 512 * 512 * 3 = 786432 in all, so an image of
    // smaller depth would be read past its end.
    if (image->d() != 3) {
        // A picture of another kind (grey, or with transparency) falls back to the mode's
        // picture, said once.
        if (!path.empty() && path != fallback) dialogs().alert(cubePictureDepthMessage(path, image->d()));
        // The first image is held until the replacement is accepted, because the failure message
        // may still need its depth.
        Fl_Shared_Image* other = readPicture(fallback);
        if (!other || other->d() != 3) {
            char message[4200];
            std::snprintf(message, sizeof message, "%s: image depth is %d (expected 3)\n", path.c_str(),
                          other ? other->d() : image->d());
            dialogs().alert(message);
            if (other) other->release();
            image->release();
            return;
        }
        image->release();
        image = other;
    }
    // The aspect ratio is not kept: a 1024 x 512 picture is squeezed to half its width.
    Fl_Image* scaled = image->copy(512, 512);
    const char* const* data = scaled ? scaled->data() : nullptr;
    if (scaled && scaled->count() > 0 && data && data[0] && scaled->d() == 3) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 512, 512, 0, GL_RGB, GL_UNSIGNED_BYTE, data[0]);
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            std::fprintf(stderr, "GLGETERROR=%d\n", static_cast<int>(error));
            std::fprintf(stderr, "Note: Cube images must be sized s^n x 2^m\n");
        }
    }
    // The scaled copy is owned here, while the shared image only gives back its reference. OpenGL
    // has already copied the pixels.
    delete scaled;
    image->release();
}

void reloadCubePicture(const std::string& path) {
    // Before the first draw there is no texture to refill; that draw loads startPagePicture
    // itself.
    if (!startPageCube || startPageCube->texture == 0 || !startPageCube->context()) return;
    startPageCube->make_current();
    glBindTexture(GL_TEXTURE_2D, startPageCube->texture);
    loadCubePicture(path);
    startPageCube->redraw();
}

StartScreen::StartScreen(int x, int y, int w, int h, const char* label) : Fl_Gl_Window(x, y, w, h, label) {}

StartScreen::~StartScreen() {
    // The timer holds a bare pointer to this window and would otherwise fire on a deleted object.
    Fl::remove_timeout(Timer_CB, this);
    if (startPageCube == this) startPageCube = nullptr;
}

void StartScreen::draw() {
    if (!valid()) {
        valid(1);
        // A resize clears valid() and brings the set-up back here, so the texture name is
        // generated once and reused.
        if (texture == 0) {
            GLuint name = 0;
            glGenTextures(1, &name);
            texture = name;
        }
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        loadCubePicture(startPagePicture);
        // Only one image level is uploaded, and the default minifying filter expects mipmaps;
        // without this line the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glShadeModel(GL_SMOOTH);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glViewport(0, 0, pixel_w(), pixel_h());
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Tangent of 15 degrees, giving a 30 degree vertical view at near distance 1.
        const GLfloat t = 0.2679491924311227f;
        const GLfloat a = h() > 0 ? static_cast<GLfloat>(w()) / static_cast<GLfloat>(h()) : 1.0f;
        glFrustum(-a * t, a * t, -t, t, 1, 30);
        // The viewing distance sits in the projection matrix, leaving the modelview matrix to the
        // rotation. Corners lie 1.73 from the centre, so depths stay between about 6.3 and 9.7,
        // inside the 1 to 30 range.
        glTranslatef(0, 0, -8);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    glClearColor(0.5f, 0.5f, 0.5f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();

    glPushMatrix();
    // The light position is transformed by the matrix current at the call. Setting it before the
    // rotation keeps the light still while the cube turns.
    glTranslatef(0, 2, 8);
    const GLfloat lightPosition[] = {0, 0, 0, 1};
    const GLfloat lightAmbient[] = {1, 1, 1, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glLightfv(GL_LIGHT0, GL_AMBIENT, lightAmbient);
    glPopMatrix();

    glPushMatrix();
    glRotatef(static_cast<GLfloat>(angle), 0.5f, 1.0f, 0.0f);
    const GLfloat ambient[] = {0.3f, 0.3f, 0.3f, 1};
    const GLfloat diffuse[] = {0.6f, 0.6f, 0.6f, 1};
    const GLfloat specular[] = {1, 1, 1, 1};
    const GLfloat emission[] = {0, 0, 0, 0};
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT, GL_SHININESS, 115.2f);
    glMaterialfv(GL_FRONT, GL_EMISSION, emission);
    glColor3f(1, 1, 1);
    for (int face = 0; face < 6; ++face) {
        glNormal3fv(cube_normals[face]);
        glBegin(GL_POLYGON);
        for (int corner = 0; corner < 4; ++corner) {
            glTexCoord2fv(cornerTexture[corner]);
            glVertex4fv(cube_vertexes[face][corner]);
        }
        glEnd();
    }
    glPopMatrix();
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) std::fprintf(stderr, "GLGETERROR=%d\n", static_cast<int>(error));
}

void StartScreen::Timer_CB(void* window) {
    auto* cube = static_cast<StartScreen*>(window);
    // The window's own flag: the cube also turns while another page or the picture is shown.
    if (cube->visible()) {
        // Two degrees a tick make a full turn in 180 ticks.
        cube->angle += 2.0;
        cube->redraw();
    }
    // Rearmed even while hidden, so turning resumes when the window is shown again.
    Fl::repeat_timeout(kCubeTick, Timer_CB, window);
}

void buildStartCube() {
    startPageCube = new StartScreen(452, 57, 1046, 761);
    // Closes the window as the current group, so the credit does not become its child.
    startPageCube->end();
    auto* creditGroup = new Fl_Group(450, 820, 1050, 20);
    auto* credit = new Fl_Box(450, 820, 1050, 20, kCredit);
    credit->box(FL_NO_BOX);
    credit->labelsize(FL_NORMAL_SIZE - 2);
    credit->align(FL_ALIGN_INSIDE | FL_ALIGN_RIGHT);
    int lw = 0, lh = 0;
    credit->measure_label(lw, lh);
    // Keeps the right edge at 1500: a label 300 wide starts at 1200.
    credit->resize(1500 - lw, 820, lw, 20);
    creditGroup->end();
    Fl::remove_timeout(StartScreen::Timer_CB, startPageCube);
    Fl::add_timeout(kCubeTick, StartScreen::Timer_CB, startPageCube);
}
