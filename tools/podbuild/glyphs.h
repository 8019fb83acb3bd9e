// Rasterising a TrueType face into the game's 256 one-colour glyph cells (codes 0 to 255, Latin-1).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct glyph_cell {
    int w = 0, h = 0;
    std::vector<uint8_t> px; // w * h palette indices, top row first; 0 is transparent
};

struct font_source {
    int pod = 0;       // pod number in the archive
    std::string file;  // font file name, looked up in the font folder
    int pixels = 0;    // FreeType pixel size
    int colour = 0;    // palette index of every inked pixel
    bool mono = false; // every cell gets the same width
    int line = 0;      // line of the font list, for messages
};

// Reads the font list: "pod file pixels colour [mono]" a line, '/' starts a comment.
// On a damaged line returns false with "file:line: reason" in err.
bool read_font_list(const std::string &path, std::vector<font_source> &out, std::string &err);

// Renders the 256 cells of one font. Every cell has the same height (the highest accent to the
// lowest descender of the Latin-1 letters) so that glyphs drawn at one y share a baseline, and
// a width of its advance minus one, since the text drawer adds one pixel of spacing after each
// glyph. Codes without a printable character (0-31, 128-159) get a blank cell the width of a space;
// code 127 is drawn as an underline, as text fields use it for their cursor.
bool render_font(const font_source &src, const std::string &font_dir,
                 std::vector<glyph_cell> &cells, std::string &err);
