#include "screenshots/svg_reader.h"

#include <cmath>
#include <map>
#include <regex>
#include <sstream>

#include "screenshots/svg.h"

namespace wm::test {

namespace {

using Attrs = std::map<std::string, std::string>;

Attrs ParseAttrs(const std::string& text) {
    static const std::regex kAttr(R"re(([A-Za-z][\w:-]*)="([^"<]*)")re");
    Attrs attrs;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kAttr); it != std::sregex_iterator(); ++it)
        attrs[(*it)[1]] = (*it)[2];
    return attrs;
}

bool Unescape(const std::string& in, std::string& out) {
    static const std::map<std::string, char> kEntities = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '>') return false;  // XML allows it, but we always escape it
        if (in[i] != '&') {
            out += in[i];
            continue;
        }
        const size_t semi = in.find(';', i);
        if (semi == std::string::npos) return false;
        const auto it = kEntities.find(in.substr(i + 1, semi - i - 1));
        if (it == kEntities.end()) return false;
        out += it->second;
        i = semi;
    }
    return true;
}

bool DecodeUtf8(const std::string& in, std::u32string& out) {
    out.clear();
    for (size_t i = 0; i < in.size();) {
        const auto b = uint8_t(in[i]);
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + size_t(extra) >= in.size()) return false;
        char32_t cp = extra == 0 ? b : char32_t(b & (0x3F >> extra));
        for (int k = 1; k <= extra; ++k) {
            const auto c = uint8_t(in[i + size_t(k)]);
            if ((c >> 6) != 2) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        out += cp;
        i += size_t(extra) + 1;
    }
    return true;
}

std::vector<double> Numbers(const std::string& list) {
    std::vector<double> values;
    std::istringstream in(list);
    double v;
    while (in >> v) values.push_back(v);
    return values;
}

// The cell index of a coordinate that must stand on a cell boundary.
bool CellOf(double at, int size, int limit, int& index) {
    const double cell = at / size;
    index = int(std::lround(cell));
    return std::fabs(cell - index) < 1e-9 && index >= 0 && index < limit;
}

::testing::AssertionResult AddRect(const Attrs& a, SvgScreen& out) {
    for (const char* key : {"x", "y", "width", "height", "fill"})
        if (a.count(key) == 0) return ::testing::AssertionFailure() << "a rect without " << key;
    SvgRect r{std::stod(a.at("x")), std::stod(a.at("y")), std::stod(a.at("width")), std::stod(a.at("height")),
              a.at("fill")};
    int row, col, cols;
    if (r.height != screenshots::kCellHeight || !CellOf(r.y, screenshots::kCellHeight, 25, row) ||
        !CellOf(r.x, screenshots::kCellWidth, 80, col) || !CellOf(r.width, screenshots::kCellWidth, 81, cols)) {
        out.others.push_back(r);
        return ::testing::AssertionSuccess();
    }
    if (col + cols > 80) return ::testing::AssertionFailure() << "a rect past the right edge";
    for (int c = col; c < col + cols; ++c) {
        if (!out.cells[size_t(row * 80 + c)].bg.empty())
            return ::testing::AssertionFailure() << "two backgrounds at row " << row << " col " << c;
        out.cells[size_t(row * 80 + c)].bg = r.fill;
    }
    out.rowRects[row].push_back(r);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult AddText(const Attrs& a, const std::string& content, SvgScreen& out) {
    for (const char* key : {"x", "y", "fill"})
        if (a.count(key) == 0) return ::testing::AssertionFailure() << "a text without " << key;
    std::string plain;
    std::u32string glyphs;
    if (!Unescape(content, plain) || !DecodeUtf8(plain, glyphs))
        return ::testing::AssertionFailure() << "text content is not escaped UTF-8: " << content;
    const std::vector<double> xs = Numbers(a.at("x"));
    if (xs.size() != glyphs.size())
        return ::testing::AssertionFailure() << xs.size() << " positions for " << glyphs.size() << " glyphs";
    const double y = std::stod(a.at("y")) - screenshots::kBaseline;
    int row;
    if (!CellOf(y, screenshots::kCellHeight, 25, row))
        return ::testing::AssertionFailure() << "a text off the rows at y " << a.at("y");
    for (size_t i = 0; i < xs.size(); ++i) {
        int col;
        if (!CellOf(xs[i], screenshots::kCellWidth, 80, col))
            return ::testing::AssertionFailure() << "a glyph off the columns at x " << xs[i];
        SvgCell& cell = out.cells[size_t(row * 80 + col)];
        if (cell.glyph != 0) return ::testing::AssertionFailure() << "two glyphs at row " << row << " col " << col;
        cell.glyph = glyphs[i];
        cell.fg = a.at("fill");
        cell.underline = a.count("text-decoration") != 0 && a.at("text-decoration") == "underline";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult ReadSvg(const std::string& svg, SvgScreen& out) {
    out = SvgScreen{};
    static const std::regex kHead(R"re(<\?xml version="1.0" encoding="UTF-8"\?>\s*<svg ([^>]*)>)re");
    static const std::regex kElement(
        R"re(\s*(?:<title>([^<]*)</title>|<rect ([^>]*)/>|<text ([^>]*)>([^<]*)</text>|(</svg>)\s*))re");
    std::smatch m;
    if (!std::regex_search(svg, m, kHead, std::regex_constants::match_continuous))
        return ::testing::AssertionFailure() << "no XML declaration and svg element at the start";
    const Attrs root = ParseAttrs(m[1]);
    if (root.count("xml:space") == 0 || root.at("xml:space") != "preserve" || root.count("font-family") == 0 ||
        root.at("font-family").find("monospace") == std::string::npos)
        return ::testing::AssertionFailure() << "the svg element lacks xml:space or a monospace font: " << m[1];
    auto at = svg.cbegin() + m.length(0);
    bool closed = false;
    while (at != svg.cend() && !closed) {
        if (!std::regex_search(at, svg.cend(), m, kElement, std::regex_constants::match_continuous))
            return ::testing::AssertionFailure() << "unexpected markup at: " << std::string(at, at + 60);
        if (m[1].matched && !Unescape(m[1], out.title))
            return ::testing::AssertionFailure() << "title not escaped";
        if (m[2].matched) {
            auto ok = AddRect(ParseAttrs(m[2]), out);
            if (!ok) return ok;
        }
        if (m[3].matched) {
            auto ok = AddText(ParseAttrs(m[3]), m[4], out);
            if (!ok) return ok;
        }
        closed = m[5].matched;
        at += m.length(0);
    }
    if (!closed || at != svg.cend()) return ::testing::AssertionFailure() << "the document does not end with </svg>";
    for (int i = 0; i < 80 * 25; ++i)
        if (out.cells[size_t(i)].bg.empty())
            return ::testing::AssertionFailure() << "no background at row " << i / 80 << " col " << i % 80;
    return ::testing::AssertionSuccess();
}

}  // namespace wm::test
