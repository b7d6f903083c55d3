// The start page's rotating cube: an OpenGL window in which a cube textured with the start picture
// turns 2 degrees every 1/24 s.
#pragma once

#include <FL/Fl_Gl_Window.H>

#include <string>

class StartScreen : public Fl_Gl_Window {
public:
    StartScreen(int x, int y, int w, int h, const char* label = nullptr);
    ~StartScreen() override;
    void draw() override;
    // Every 1/24 s: 2 degrees more (unless the window itself is hidden), then armed again.
    static void Timer_CB(void* window);

    double angle = 0.0;      // degrees
    unsigned texture = 0;    // the OpenGL texture name, 0 until the first set-up
};

// The cube window of the start page (null when none is built).
extern StartScreen* startPageCube;

// Loads the picture (the mode's cube picture when `path` is empty or cannot be used) into the
// cube's texture; the cube window's context must be current and the texture bound.
void loadCubePicture(const std::string& path);
// The same for a cube that already has its texture: makes its context current first. Nothing when
// the cube has no texture yet (its first drawing loads the picture).
void reloadCubePicture(const std::string& path);

// Builds the cube window and its credit line into the current group and arms its timer.
void buildStartCube();
// The period of the cube's timer.
constexpr double kCubeTick = 1.0 / 24.0;
