#include "graph/save_graph.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

#include "browse/session.h"
#include "browse/table_windows.h"
#include "graph/gif_writer.h"
#include "graph/graphics_startup.h"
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
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (name.size() < 5 || name[name.size() - 4] != '.') name += ".GIF";
    return name;
}

}  // namespace

int editGraphLine(Session& session, GraphState& state, std::string& buffer, int x, int y, int eraseColor,
                  int textColor, int length) {
    GraphicsDevice& screen = state.screen;
    bool& insert = session.graphs.saveInsertMode;
    const int blankWidth = screen.textWidth(" ");
    // The cursor mark is drawn in colour 0; where the line's background is
    // colour 0 too, it takes the text colour so that it can be seen.
    const int maxColor = screen.getMaxColor();
    const int markColor = (eraseColor & maxColor) == 0 ? textColor : 0;
    int t = 0;
    auto drawLine = [&](int color, int lineColorMark, bool insertMark) {
        screen.setColor(color);
        screen.outTextXY(x, y, buffer);
        screen.setColor(lineColorMark);
        screen.moveTo(x, y);
        screen.moveRel(t * blankWidth, 0);
        screen.outText(insertMark ? "_" : "-");
    };
    for (;;) {
        const bool shownInsert = insert;
        drawLine(textColor, markColor, shownInsert);
        const KeyCode key = readGraphKey(session, state);
        drawLine(eraseColor, eraseColor, shownInsert);

        switch (key) {
            case Key::Esc: return -1;
            case Key::Enter: return 0;
            case Key::Backspace:
                if (t == 0) {
                    beep(session);
                    break;
                }
                for (int i = t; i < length; ++i) buffer[static_cast<std::size_t>(i - 1)] = buffer[static_cast<std::size_t>(i)];
                buffer[static_cast<std::size_t>(length - 1)] = ' ';
                --t;
                break;
            case Key::Del:
                if (t >= length) {
                    beep(session);
                    break;
                }
                for (int i = t + 1; i < length; ++i) buffer[static_cast<std::size_t>(i - 1)] = buffer[static_cast<std::size_t>(i)];
                buffer[static_cast<std::size_t>(length - 1)] = ' ';
                break;
            case Key::Left:
                if (t == 0) {
                    beep(session);
                } else {
                    --t;
                }
                break;
            case Key::Right:
                if (t >= length) {
                    beep(session);
                } else {
                    ++t;
                }
                break;
            case Key::Home: t = 0; break;
            case Key::End: t = length; break;
            case Key::Ins: insert = !insert; break;
            default: {
                const unsigned char character = static_cast<unsigned char>(key & 0xFF);
                // Keys without a character (function keys, Ctrl letters) would
                // put control bytes into a file name.
                if (t >= length || character < 0x20) {
                    beep(session);
                    break;
                }
                if (insert) {
                    for (int i = length - 1; i > t; --i) buffer[static_cast<std::size_t>(i)] = buffer[static_cast<std::size_t>(i - 1)];
                }
                buffer[static_cast<std::size_t>(t)] = static_cast<char>(character);
                ++t;
                break;
            }
        }
    }
}

void advanceProgress(GraphState& state, int row) {
    const GraphDevice& device = state.device;
    const double end = (2.0 * row / device.maxY + 1) * device.maxX / 4;
    state.screen.lineTo(static_cast<int>(end), state.progressRow);
}

void saveGraphDialog(Session& session, GraphState& state) {
    GraphicsDevice& screen = state.screen;
    const GraphDevice& device = state.device;
    const GraphColors& colors = state.colors;

    screen.setTextStyle(TextFont::defaultFont, 1);
    screen.setTextJustify(TextJustify::left, TextJustify::bottom);
    state.marginX = 0;
    state.marginY = 0;
    const int lineHeight = screen.textHeight("P");
    const int promptX = device.maxX / 6;
    const int lineY = device.maxY - lineHeight;
    screen.setColor(colors.text);
    screen.outTextXY(promptX, lineY, kNamePrompt);

    std::string typed(kNameBuffer, ' ');
    const KeyWait wait(session, "Enter the filename to save :");
    if (editGraphLine(session, state, typed, promptX + screen.textWidth(kNamePrompt), lineY, colors.background,
                      colors.text, kNameLength) != 0) {
        return;
    }
    const std::string name = fileNameOf(typed.substr(0, kNameLength));
    screen.setColor(colors.background);
    screen.outTextXY(promptX, lineY, kNamePrompt);

    screen.setTextJustify(TextJustify::center, TextJustify::center);
    const int centreX = device.maxX / 2;
    // A message in place of the question, until a key is pressed.
    auto refuse = [&](ErrorCode code) {
        const std::string message = errorMessageText(code);
        screen.setColor(colors.text);
        screen.outTextXY(centreX, lineY, message);
        readGraphKey(session, state);
    };
    // The name is a file in the current folder: a "/" would put it elsewhere.
    const NameState existing = nameState(name);
    std::error_code error;
    if (name.find('/') != std::string::npos || std::filesystem::is_directory(name, error)) {
        refuse(Error::badFileName);
        return;
    }
    // A table open in a window keeps its name; a FIFO or device is no picture file.
    if (isOpenInAWindow(session, name) || existing == NameState::notReplaceable) {
        refuse(Error::fileOpen);
        return;
    }
    if (existing == NameState::replaceable) {
        const std::string question = name + " is already exist. Replace it ?(Y/N)";
        screen.setColor(colors.text);
        screen.outTextXY(centreX, lineY, question);
        const KeyCode key = readGraphKey(session, state);
        screen.setColor(colors.background);
        screen.outTextXY(centreX, lineY, question);
        if (key != keyForChar('Y') && key != keyForChar('y')) return;
    }

    const std::string saving = "Saving the file " + name + ". Please Wait . . .";
    screen.setColor(colors.text);
    screen.outTextXY(centreX, lineY, saving);

    state.progressRow = device.maxY - lineHeight - 10;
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
    screen.setColor(colors.text);
    screen.outTextXY(centreX, lineY, kWriteFailed);
    readGraphKey(session, state);
}
