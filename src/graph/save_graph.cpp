#include "graph/save_graph.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

#include "base/ascii.h"
#include "browse/session.h"
#include "browse/table_windows.h"
#include "graph/gif_writer.h"
#include "graph/graphics_startup.h"
#include "screen/line_cursor.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "table/new_file.h"
#include "ui/messages.h"

namespace {

constexpr const char* kNamePrompt = "Enter the filename to save : ";
constexpr const char* kWriteFailed = "Error writing the file";
constexpr int kNameLength = 12;
constexpr int kNameBuffer = 14;
// While the picture is written the terminal shows the progress line at most
// this often: showing it more often would take longer than the writing.
constexpr std::chrono::milliseconds kProgressInterval{100};

void beep(Session& session) { tone(session, 1000, 100); }

bool monochromeAdapter(const GraphDevice& device) {
    return device.driver == GraphDriver::egaMono || device.driver == GraphDriver::hercMono;
}

// The name as typed: trailing blanks gone, upper case, ".GIF" unless it ends
// in a three-letter extension.
std::string fileNameOf(std::string name) {
    trimRight(name);
    name = asciiUpperText(std::move(name));
    if (name.size() < 5 || name[name.size() - 4] != '.') name += ".GIF";
    return name;
}

}  // namespace

int editGraphLine(Session& session, GraphState& state, std::string& buffer, const GraphLineField& field) {
    const int x = field.x;
    const int y = field.y;
    const int eraseColor = field.eraseColor;
    const int textColor = field.textColor;
    const int length = field.length;
    GraphicsDevice& screen = state.screen;
    bool& insert = session.graphs.saveInsertMode;
    const int blankWidth = screen.textWidth(" ");
    // The cursor mark is drawn in colour 0; where the line's background is
    // colour 0 too, it takes the text colour so that it can be seen.
    const int maxColor = screen.getMaxColor();
    const int markColor = (eraseColor & maxColor) == 0 ? textColor : 0;
    GraphLineCursor cursor(buffer, static_cast<std::size_t>(length), insert);
    auto drawLine = [&](int color, int lineColorMark, bool insertMark) {
        screen.setColor(color);
        screen.outTextXY(x, y, cursor.text());
        screen.setColor(lineColorMark);
        screen.moveTo(x, y);
        screen.moveRel(static_cast<int>(cursor.position()) * blankWidth, 0);
        screen.outText(insertMark ? "_" : "-");
    };
    for (;;) {
        const bool shownInsert = cursor.insert();
        drawLine(textColor, markColor, shownInsert);
        const KeyCode key = readGraphKey(session, state);
        drawLine(eraseColor, eraseColor, shownInsert);
        if (key == Key::Esc || key == Key::Enter) {
            buffer = cursor.text();
            return key == Key::Esc ? -1 : 0;
        }
        if (cursor.press(key).refused) beep(session);
        insert = cursor.insert();
    }
}

void advanceProgress(GraphState& state, int row) {
    const GraphDevice& device = state.device;
    const double end = (2.0 * row / device.maxY + 1) * device.maxX / 4;
    state.screen.lineTo(static_cast<int>(end), state.progressRow);
}

namespace {

// Shows a message in place of the question, until a key is pressed.
void showRefusal(Session& session, GraphState& state, int lineY, const std::string& message) {
    state.screen.setColor(state.colors.text);
    state.screen.outTextXY(state.device.maxX / 2, lineY, message);
    readGraphKey(session, state);
}

// Whether the picture may be written under `name`: a file in the current
// folder that no window holds open and that is no FIFO or device, replaced
// only after Y.
bool mayWrite(Session& session, GraphState& state, const std::string& name, NameState existing, int lineY) {
    GraphicsDevice& screen = state.screen;
    const GraphColors& colors = state.colors;
    // The name is a file in the current folder: a "/" would put it elsewhere.
    std::error_code error;
    if (name.find('/') != std::string::npos || std::filesystem::is_directory(name, error)) {
        showRefusal(session, state, lineY, errorMessageText(Error::badFileName));
        return false;
    }
    // A table open in a window keeps its name; a FIFO or device is no picture file.
    if (isOpenInAWindow(session, name) || existing == NameState::notReplaceable) {
        showRefusal(session, state, lineY, errorMessageText(Error::fileOpen));
        return false;
    }
    if (existing != NameState::replaceable) return true;
    const std::string question = name + " is already exist. Replace it ?(Y/N)";
    const int centreX = state.device.maxX / 2;
    screen.setColor(colors.text);
    screen.outTextXY(centreX, lineY, question);
    const KeyCode key = readGraphKey(session, state);
    screen.setColor(colors.background);
    screen.outTextXY(centreX, lineY, question);
    return key == keyForChar('Y') || key == keyForChar('y');
}

// Writes the picture under `name` behind the message and the progress line;
// a write that fails is shown until a key is pressed.
void writePicture(Session& session, GraphState& state, const std::string& name, NameState existing, int lineY) {
    GraphicsDevice& screen = state.screen;
    const GraphDevice& device = state.device;
    const GraphColors& colors = state.colors;
    const int centreX = device.maxX / 2;
    const std::string saving = "Saving the file " + name + ". Please Wait . . .";
    screen.setColor(colors.text);
    screen.outTextXY(centreX, lineY, saving);

    state.progressRow = lineY - 10;
    screen.setColor(colors.series[2]);
    screen.setLineStyle(LineStyle::solid, 0xFFFF, LineStyle::thickWidth);
    screen.moveTo(device.maxX / 4, state.progressRow);
    screen.lineTo(static_cast<int>(device.maxX * 3.0 / 4.0), state.progressRow);
    screen.moveTo(device.maxX / 4, state.progressRow);
    screen.setColor(monochromeAdapter(device) ? colors.plotArea : colors.series[1]);

    GifScreen picture;
    picture.driver = device.driver;
    picture.maxX = device.maxX;
    picture.maxY = device.maxY;
    picture.maxColor = device.maxColor;
    picture.bitsPerPixel = device.bitsPerPixel;
    picture.pixel = [&screen](int x, int y) { return screen.getPixel(x, y); };
    if (device.driver == GraphDriver::hercMono) picture.herculesMemory = screen.displayMemory();
    presentGraphics(session, state);
    auto lastShown = std::chrono::steady_clock::now();
    const Placement placement = existing == NameState::absent ? Placement::newName : Placement::replace;
    const GifStatus written = saveGraphAsGif(name, picture, state.progressRow, [&](int row) {
        advanceProgress(state, row);
        const auto now = std::chrono::steady_clock::now();
        if (now - lastShown >= kProgressInterval) {
            presentGraphics(session, state);
            lastShown = now;
        }
    }, placement);
    if (written == GifStatus::ok) return;

    // The writer has removed what it wrote; the user learns that nothing was saved.
    screen.setColor(colors.background);
    screen.outTextXY(centreX, lineY, saving);
    showRefusal(session, state, lineY, kWriteFailed);
}

}  // namespace

void saveGraphDialog(Session& session, GraphState& state) {
    GraphicsDevice& screen = state.screen;
    const GraphColors& colors = state.colors;

    screen.setTextStyle(TextFont::defaultFont, 1);
    screen.setTextJustify(TextJustify::left, TextJustify::bottom);
    state.marginX = 0;
    state.marginY = 0;
    const int promptX = state.device.maxX / 6;
    const int lineY = state.device.maxY - screen.textHeight("P");
    screen.setColor(colors.text);
    screen.outTextXY(promptX, lineY, kNamePrompt);

    std::string typed(kNameBuffer, ' ');
    const KeyWait wait(session, "Enter the filename to save :");
    const GraphLineField field{.x = promptX + screen.textWidth(kNamePrompt),
                               .y = lineY,
                               .eraseColor = colors.background,
                               .textColor = colors.text,
                               .length = kNameLength};
    if (editGraphLine(session, state, typed, field) != 0) {
        return;
    }
    const std::string name = fileNameOf(typed.substr(0, kNameLength));
    screen.setColor(colors.background);
    screen.outTextXY(promptX, lineY, kNamePrompt);

    screen.setTextJustify(TextJustify::center, TextJustify::center);
    const NameState existing = nameState(name);
    if (mayWrite(session, state, name, existing, lineY)) writePicture(session, state, name, existing, lineY);
}
