// What the session keeps for the graphs between commands: the doors through
// which a graph reaches the terminal and the sans-serif font, the adapter
// named by TABULON_GRAPHICS, the three graph titles, the save dialog's insert
// mode, and the graphics state itself once the first graph has made it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "browse/graph_state.h"
#include "screen/font.h"
#include "screen/graphics_presenter.h"

// The titles drawn on every graph, at most 30 characters each; kept for the
// whole run and never stored in a file.
struct GraphTitles {
    std::string graph = "Tabulon Version 1.2";
    std::string xAxis = "X-AXIS";
    std::string yAxis = "Y-AXIS";
};

struct GraphSettings {
    // Door: shows the graphics screen in the terminal. Null: pictures are
    // drawn but shown nowhere.
    GraphicsPresenter* presenter = nullptr;
    // Door: the scalable sans-serif font. Null: graphics cannot start (the
    // font is refused at registration).
    OutlineFont* font = nullptr;
    // The value of TABULON_GRAPHICS (nothing when it is not set).
    std::optional<std::string> adapterVariable;

    GraphTitles titles;
    // The save dialog's line editor: insert (true) or overwrite, kept between
    // saves.
    bool saveInsertMode = true;

    // The graphics device, its colours and the last plot; made by the first
    // graph command, closed when the run ends.
    std::shared_ptr<GraphState> state;
};
