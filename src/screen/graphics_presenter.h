// The door through which the graphics screen reaches the user's terminal.
// The program installs a terminal presenter; tests install the headless one,
// which keeps every picture it was given.
#pragma once

#include <vector>

#include "screen/graphics_device.h"

class GraphicsPresenter {
public:
    virtual ~GraphicsPresenter() = default;
    // Shows the picture in place of the text screen. The first picture after
    // end() takes the terminal over from the text screen.
    virtual void show(const GraphPicture& picture) = 0;
    // Gives the terminal back to the text screen, which is drawn again whole
    // the next time it is presented; nothing of the picture stays. Nothing
    // happens when no picture is shown.
    virtual void end() = 0;
};

class HeadlessPresenter : public GraphicsPresenter {
public:
    void show(const GraphPicture& picture) override {
        shown.push_back(picture);
        showing = true;
    }
    void end() override {
        if (showing) ++ends;
        showing = false;
    }

    std::vector<GraphPicture> shown;  // every picture, in the order shown
    int ends = 0;                     // times the terminal was given back
    bool showing = false;
};
