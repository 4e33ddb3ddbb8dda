#include "screenshots/svg.h"

#include <cstdio>

#include "display/cp437.h"
#include "display/palette.h"
#include "pc/machine.h"

namespace wm::screenshots {

namespace {

constexpr int kRows = wm::kScreenRows;
constexpr int kCols = wm::kScreenCols;

// The scan lines of a character cell the cursor shape counts in: the CGA's
// eight (VGA BIOSes scale shapes given that way) and the monochrome
// adapter's fourteen.
constexpr int kColourScanLines = 8;
constexpr int kMonoScanLines = 14;

std::string Hex(uint32_t rgb) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06X", unsigned(rgb));
    return buf;
}

void AppendEscaped(std::string& out, const std::string& text) {
    for (char ch : text) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += ch;
        }
    }
}

// The glyph of a byte as XML text: UTF-8, the three markup characters escaped.
void AppendGlyph(std::string& out, uint8_t ch) {
    char utf8[3];
    const int n = wm::Cp437ToUtf8(ch, utf8);
    AppendEscaped(out, std::string(utf8, size_t(n)));
}

// Blank cells need no text: 0, 32 and 255 show nothing but their background.
bool Blank(uint8_t ch) { return ch == 0 || ch == ' ' || ch == 255; }

void BackgroundRow(std::string& out, const ScreenImage& screen, int row) {
    int col = 0;
    while (col < kCols) {
        const uint32_t bg = LookOf(screen.Attr(row, col), screen.mono).bg;
        int end = col + 1;
        while (end < kCols && LookOf(screen.Attr(row, end), screen.mono).bg == bg) ++end;
        out += "<rect x=\"" + std::to_string(col * kCellWidth) + "\" y=\"" +
               std::to_string(row * kCellHeight) + "\" width=\"" +
               std::to_string((end - col) * kCellWidth) + "\" height=\"" + std::to_string(kCellHeight) +
               "\" fill=\"" + Hex(bg) + "\"/>\n";
        col = end;
    }
}

void TextRun(std::string& out, const ScreenImage& screen, int row, int col, int end) {
    const CellLook look = LookOf(screen.Attr(row, col), screen.mono);
    bool shows = false;
    for (int c = col; c < end; ++c) shows = shows || !Blank(screen.Char(row, c));
    if (look.hidden || (!shows && !look.underline)) return;

    char y[16];
    std::snprintf(y, sizeof y, "%g", row * kCellHeight + kBaseline);
    out += "<text x=\"";
    for (int c = col; c < end; ++c) {
        if (c > col) out += ' ';
        out += std::to_string(c * kCellWidth);
    }
    out += "\" y=\"" + std::string(y) + "\" fill=\"" + Hex(look.fg) + "\"";
    if (look.underline) out += " text-decoration=\"underline\"";
    out += ">";
    for (int c = col; c < end; ++c) AppendGlyph(out, screen.Char(row, c));
    out += "</text>\n";
}

void TextRow(std::string& out, const ScreenImage& screen, int row) {
    int col = 0;
    while (col < kCols) {
        const uint8_t attr = screen.Attr(row, col);
        int end = col + 1;
        while (end < kCols && screen.Attr(row, end) == attr) ++end;
        TextRun(out, screen, row, col, end);
        col = end;
    }
}

void Cursor(std::string& out, const ScreenImage& screen) {
    if (!wm::CursorShapeVisible(screen.cursorShape, screen.mono)) return;
    if (screen.cursorRow < 0 || screen.cursorRow >= kRows || screen.cursorCol < 0 ||
        screen.cursorCol >= kCols)
        return;
    const int lines = screen.mono ? kMonoScanLines : kColourScanLines;
    const int start = (screen.cursorShape >> 8) & 0x1F;
    int last = screen.cursorShape & 0x1F;
    if (last >= lines) last = lines - 1;
    const double top = screen.cursorRow * kCellHeight + double(start) * kCellHeight / lines;
    const double height = double(last + 1 - start) * kCellHeight / lines;
    const CellLook look = LookOf(screen.Attr(screen.cursorRow, screen.cursorCol), screen.mono);
    char buf[160];
    std::snprintf(buf, sizeof buf, "<rect x=\"%d\" y=\"%.10g\" width=\"%d\" height=\"%.10g\" fill=\"%s\"/>\n",
                  screen.cursorCol * kCellWidth, top, kCellWidth, height, Hex(look.fg).c_str());
    out += buf;
}

bool AnyBlinking(const ScreenImage& screen) {
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            const CellLook look = LookOf(screen.Attr(r, c), screen.mono);
            if (look.blink && !look.hidden && !Blank(screen.Char(r, c))) return true;
        }
    return false;
}

}  // namespace

uint32_t PcColour(int index) { return wm::PcColourRgb(unsigned(index)); }

CellLook LookOf(uint8_t attr, bool mono) {
    CellLook look;
    look.blink = (attr & 0x80) != 0;
    if (!mono) {
        look.fg = PcColour(attr & 0x0F);
        look.bg = PcColour((attr >> 4) & 0x07);
        return look;
    }
    const bool bright = (attr & 0x08) != 0;
    const uint32_t lit = PcColour(bright ? 15 : 7);
    look.bg = PcColour(0);
    if ((attr & 0x77) == 0x70) {
        look.fg = PcColour(0);
        look.bg = PcColour(7);
    } else {
        look.fg = lit;
        look.underline = (attr & 0x07) == 1;
        look.hidden = (attr & 0x77) == 0;
    }
    return look;
}

std::string RenderSvg(const ScreenImage& screen, const std::string& title) {
    const int width = kCols * kCellWidth, height = kRows * kCellHeight;
    char size[64];
    std::snprintf(size, sizeof size, "%g", kFontSize);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
           std::to_string(height) +
           "\" font-family=\"'DejaVu Sans Mono', 'Liberation Mono', 'Courier New', monospace\" font-size=\"" +
           size + "\" shape-rendering=\"crispEdges\" xml:space=\"preserve\">\n";
    out += "<title>";
    AppendEscaped(out, AnyBlinking(screen) ? title + " (blinking characters shown steady)" : title);
    out += "</title>\n";
    for (int r = 0; r < kRows; ++r) BackgroundRow(out, screen, r);
    for (int r = 0; r < kRows; ++r) TextRow(out, screen, r);
    Cursor(out, screen);
    out += "</svg>\n";
    return out;
}

}  // namespace wm::screenshots
