/*
 * Reads drawing hints from an SVG's root tag by plain text search, without an XML parser. Parse
 * cuts the tag out, Attribute finds each quoted value and Number converts it. Missing or
 * unreadable values fall back to defaults.
 */
#include "platform/SpriteInfo.h"

#include <cctype>
#include <sstream>

namespace {

// The value of attribute `name` in a root element's text: it must follow white space (so that
// "width" does not match "data-width") and be quoted.
std::string Attribute(const std::string& root, const std::string& name) {
    // A match that fails a check moves the search on: for "width" in <svg data-width="5"
    // width="8"> the first hit follows a hyphen, so the result is 8.
    for (size_t at = root.find(name); at != std::string::npos; at = root.find(name, at + 1)) {
        if (at == 0 || !std::isspace(static_cast<unsigned char>(root[at - 1])))
            continue;
        size_t eq = root.find_first_not_of(" \t\r\n", at + name.size());
        if (eq == std::string::npos || root[eq] != '=')
            continue;
        size_t q = root.find_first_not_of(" \t\r\n", eq + 1);
        if (q == std::string::npos || (root[q] != '"' && root[q] != '\''))
            continue;
        // The closing quote must be of the same kind as the opening one.
        size_t end = root.find(root[q], q + 1);
        if (end != std::string::npos)
            return root.substr(q + 1, end - q - 1);
    }
    return {};
}

float Number(const std::string& text, float fallback) {
    try {
        // stof reads a leading number, so "64px" gives 64; it throws when there is none or it is
        // out of range.
        return text.empty() ? fallback : std::stof(text);
    } catch (...) {
        return fallback;
    }
}

}  // namespace

SpriteInfo SpriteInfo::Parse(const std::string& svg) {
    SpriteInfo info;
    auto start = svg.find("<svg");
    if (start == std::string::npos)
        return info;
    auto end = svg.find('>', start);
    std::string root = svg.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
    info.found = true;
    info.pixels = {Number(Attribute(root, "width"), 100.0f), Number(Attribute(root, "height"), 100.0f)};
    std::string pivot = Attribute(root, "data-pivot");
    if (!pivot.empty()) {
        auto space = pivot.find(' ');
        // "0.5 0" splits into x 0.5 and y 0; a lone number leaves y at 0.5.
        info.pivot = {Number(pivot.substr(0, space), 0.5f),
                      space == std::string::npos ? 0.5f : Number(pivot.substr(space + 1), 0.5f)};
    }
    if (Attribute(root, "data-facing") == "left")
        info.facing = -1.0f;
    std::istringstream box(Attribute(root, "data-box"));
    float bx = 0, by = 0, bw = 0, bh = 0;
    // All four numbers and a positive size are needed, or the box stays zero.
    if (box >> bx >> by >> bw >> bh && bw > 0 && bh > 0) {
        info.boxAt = {bx, by};
        info.boxSize = {bw, bh};
    }
    return info;
}
