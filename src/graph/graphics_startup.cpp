/*
 * Starts the graphics device for a graph and shuts it down again, keeping what it learns in
 * state.device. While device.savedMode is -1, entering runs fullStartup: it registers the font,
 * detects the driver if asked, picks a mode and starts the device. It then records the screen's
 * size, colour count, aspect and display segment and picks the colour set. Otherwise entering only
 * sets the mode that leaveGraphics saved. presentGraphics, run before each key read or peek,
 * copies the graphics picture to the terminal through the session's presenter, but only when the
 * picture has changed.
 */
#include "graph/graphics_startup.h"

#include <memory>
#include <utility>

#include "browse/session.h"
#include "screen/graphics_presenter.h"
#include "screen/color_scheme.h"
#include "screen/text_util.h"
#include "ui/dialogs.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

// The graphics mode each driver is used in; -1 for a driver the graphs do not
// support (or a failed detection's negative number).
int modeOfDriver(int driver) {
    // The result is the mode passed to initGraph for this driver.
    switch (driver) {
        case GraphDriver::cga: return 4;
        case GraphDriver::ega:
        case GraphDriver::ega64:
        case GraphDriver::vga: return 1;
        case GraphDriver::egaMono:
        case GraphDriver::hercMono: return 0;
        default: return -1;
    }
}

// Display memory paragraph of a BIOS video mode; other modes leave it.
std::uint16_t segmentOfMode(int biosMode, std::uint16_t current) {
    // Any other BIOS mode keeps the segment that was already recorded.
    if (biosMode >= 0 && biosMode <= 6) return 0xB800;
    if (biosMode == 7) return 0xB000;
    if (biosMode >= 13 && biosMode <= 19) return 0xA000;
    return current;
}

GraphicsEntry fullStartup(Session& session, GraphState& state) {
    GraphDevice& device = state.device;
    GraphicsDevice& screen = state.screen;
    // The drivers are part of the device; only the font comes from outside.
    if (screen.registerFont(session.graphs.font) != GraphError::ok) return {GraphStartup::refused};

    int mode = 0;
    if (device.driver == GraphDriver::detect) {
        const GraphDetection found = screen.detectGraph();
        // The detected driver is stored in the device, so a later full start-up uses it without
        // detecting again.
        device.driver = found.driver;
        if (device.driver < 0) return {GraphStartup::notDetected};
    }
    mode = modeOfDriver(device.driver);
    // A driver that detection found but modeOfDriver does not list is reported as unsupported.
    if (mode < 0) return {GraphStartup::unsupported};

    const GraphError started = screen.initGraph(device.driver, mode);
    if (started != GraphError::ok) return {GraphStartup::failed, started};

    device.maxColor = screen.getMaxColor();
    device.maxX = screen.getMaxX();
    device.maxY = screen.getMaxY();
    int xAspect = 0;
    int yAspect = 0;
    screen.getAspectRatio(xAspect, yAspect);
    // drawMarker scales a marker's width by this ratio.
    device.aspect = static_cast<double>(xAspect) / static_cast<double>(yAspect);
    state.marginX = 0.125;
    state.marginY = 0.125;
    device.bitsPerPixel = 0;
    // The loop counts how often the colour count halves down to 2. maxColor 15 gives 16, 8, 4 and
    // 2, so 4 bits; maxColor 1 gives 1 bit; maxColor 0 gives 0.
    for (int colours = device.maxColor + 1; colours >= 2; colours /= 2) ++device.bitsPerPixel;
    device.displaySegment = segmentOfMode(screen.biosVideoMode(), device.displaySegment);

    // This comes after the mode was chosen, so a monochrome display keeps its adapter's mode but
    // gets the monochrome colours and limits.
    if (session.monochromeDisplay) device.driver = GraphDriver::egaMono;
    switch (device.driver) {
        case GraphDriver::cga:
            state.colors = GraphColors::colourSet();
            // CGA keeps two rows fewer for drawing. Drivers that reach default keep the colour set
            // GraphState already held.
            device.maxY -= 2;
            break;
        case GraphDriver::egaMono:
            state.colors = GraphColors::monochromeSet();
            // With maxColor 1, wrapColor and titleColor cycle through colour 1 only.
            device.maxColor = 1;
            device.bitsPerPixel = 1;
            break;
        case GraphDriver::hercMono:
            state.colors = GraphColors::monochromeSet();
            device.bitsPerPixel = 1;
            break;
        default:
            break;
    }

    screen.clearDevice();
    screen.setLineStyle(LineStyle::solid, 0, LineStyle::normalWidth);
    screen.setTextStyle(TextFont::defaultFont, 1);
    // closeGraphics checks this flag to know whether there is anything to close.
    device.isOpen = true;
    return {GraphStartup::ready};
}

}  // namespace

GraphState& graphState(Session& session) {
    if (!session.graphs.state) {
        const std::optional<std::string>& adapter = session.graphs.adapterVariable;
        // The state is made once per session. Later calls return the same state even if the
        // adapter variable changes.
        session.graphs.state = std::make_shared<GraphState>(adapter ? adapter->c_str() : nullptr);
    }
    return *session.graphs.state;
}

GraphicsEntry enterGraphics(Session& session, GraphState& state) {
    // Clearing this makes the next presentGraphics show the new picture even when its revision or
    // pixels match what was shown last.
    state.pictureShown = false;
    // savedMode -1 means no mode was saved by leaveGraphics, so the full start-up runs.
    if (state.device.savedMode == -1) return fullStartup(session, state);
    const GraphError entered = state.screen.setGraphMode(state.device.savedMode);
    if (entered != GraphError::ok) return {GraphStartup::failed, entered};
    return {GraphStartup::ready};
}

void reportGraphicsStartup(Ui& ui, GraphicsEntry entry) {
    // ready shows nothing. The three numbered failures use standard error messages, and failed
    // shows the device's own error text.
    switch (entry.startup) {
        case GraphStartup::ready: return;
        case GraphStartup::refused: showError(ui, Error::graphicsDriverMissing, ui.colors.errorMessage); return;
        case GraphStartup::notDetected: showError(ui, Error::noGraphicsDevice, ui.colors.errorMessage); return;
        case GraphStartup::unsupported:
            showError(ui, Error::graphicsDeviceUnsupported, ui.colors.errorMessage);
            return;
        case GraphStartup::failed:
            showMessage(ui, graphErrorMessage(entry.error), attr(ui.colors.errorMessage));
            return;
    }
}

void restoreTextMode(Session& session, GraphState& state) {
    state.screen.restoreCrtMode();
    // The presenter is told to end only if it had shown a picture.
    if (state.pictureShown && session.graphs.presenter != nullptr) session.graphs.presenter->end();
    state.pictureShown = false;
}

void leaveGraphics(Session& session, GraphState& state) {
    // The next enterGraphics sets this mode again instead of starting the device from the
    // beginning.
    state.device.savedMode = state.screen.getGraphMode();
    restoreTextMode(session, state);
}

void closeGraphics(Session& session) {
    if (!session.graphs.state) return;
    GraphState& state = *session.graphs.state;
    // isOpen is cleared below, so a second call does nothing.
    if (!state.device.isOpen) return;
    restoreTextMode(session, state);
    state.screen.closeGraph();
    state.device.isOpen = false;
}

void wrapColor(GraphState& state, int c) {
    const int maxColor = state.device.maxColor;
    // Worked values with maxColor 15: c 7 stays 7, 15 becomes 1, 16 becomes 2 and 30 becomes 1.
    // With maxColor 1, any c of 1 or more becomes 1.
    state.screen.setColor(c < maxColor || maxColor <= 0 ? c : c % maxColor + 1);
}

void presentGraphics(Session& session, GraphState& state) {
    GraphicsPresenter* presenter = session.graphs.presenter;
    // Nothing is presented while the device is in text mode.
    if (presenter == nullptr || !state.screen.inGraphicsMode()) return;
    if (state.pictureShown && state.shownRevision == state.screen.revision()) return;
    GraphPicture picture = state.screen.picture();
    // The revision is recorded even when the pixels turn out unchanged, so the next call with this
    // revision returns at the earlier check.
    state.shownRevision = state.screen.revision();
    // Drawing the same pixels again (a title in the colour it had) changes
    // nothing the terminal would show.
    if (state.pictureShown && picture.pixels == state.shownPixels && picture.palette == state.shownPalette) return;
    presenter->show(picture);
    state.pictureShown = true;
    // The picture is not used after this, so its buffers are moved in rather than copied.
    state.shownPixels = std::move(picture.pixels);
    state.shownPalette = std::move(picture.palette);
}

KeyCode readGraphKey(Session& session, GraphState& state) {
    // The terminal is brought up to date before the wait, so it shows everything drawn so far.
    presentGraphics(session, state);
    return session.console.readKey();
}

KeyCode peekGraphKey(Session& session, GraphState& state) {
    presentGraphics(session, state);
    return session.console.peekKey();
}
