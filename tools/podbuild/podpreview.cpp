// podpreview: writes what the archive holds as files a person can look at: a contact sheet of every
// pod's pictures (each at 1x and 2x with its pod and item number), a sheet of every font's
// glyphs, a swatch of every palette, and every sound and tune as a WAV file. Usage: podpreview
// <brix.dat> <output folder>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/sound.h"
#include "engine/audio/xm.h"
#include "engine/files/container.h"
#include "engine/files/file.h"
#include "engine/files/pod.h"
#include "engine/gfx/bitmap.h"
#include "tools/common/png.h"
#include "tools/common/wav.h"

namespace {

// A 3 x 5 digit font for the labels: rows top to bottom, bit 2 the left column.
const uint8_t digits[11][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7},
    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {1, 1, 2, 4, 4}, // '/'
};

// An 8-bit picture of palette indices, stored row by row. All drawing goes through put, which
// drops pixels outside the canvas, so label and blit may run over an edge.
struct canvas {
    int w, h;
    std::vector<uint8_t> px;
    canvas(int w_, int h_, uint8_t fill) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_, fill) {}
    void put(int x, int y, uint8_t c)
    {
        if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y) * w + x] = c;
    }
    // Glyphs are 3 wide and advance by 4, which leaves a blank column between them: "20/5" takes
    // 16 pixels.
    void label(int x, int y, const std::string &s, uint8_t c)
    {
        for (char ch : s) {
            int d = ch == '/' ? 10 : ch - '0';
            if (d < 0 || d > 10) continue;
            for (int r = 0; r < 5; ++r)
                for (int k = 0; k < 3; ++k)
                    if (digits[d][r] & (4 >> k)) put(x + k, y + r, c);
            x += 4;
        }
    }
    // Enlarges by repeating pixels: at scale 2, canvas columns 0 and 1 both read source column 0.
    // Callers pass only 8-bit bitmaps.
    void blit(const ruko_bitmap *b, int x, int y, int scale)
    {
        for (int j = 0; j < b->h * scale; ++j)
            for (int i = 0; i < b->w * scale; ++i) put(x + i, y + j, b->line[j / scale][i / scale]);
    }
};

// Builds the palette in layers, each copied over the one before, so the order of the copies
// matters. A missing item leaves what lies beneath it: item 3, or else the grey ramp, which runs
// from 96 at index 1 to 255 at index 255.
std::vector<uint8_t> game_palette(cpod **set, bool editor)
{
    std::vector<uint8_t> pal(768);
    // Without palettes in the archive, a light grey ramp keeps every non-zero index visible.
    for (int i = 1; i < 256; ++i)
        pal[i * 3] = pal[i * 3 + 1] = pal[i * 3 + 2] = static_cast<uint8_t>(96 + i * 159 / 255);
    cpod *p0 = set[0];
    // Captures p0 before it is tested, so it may be called only after the null check below.
    auto item = [&](int n) { return static_cast<uint8_t *>(cpod_get_item(p0, n, CPOD_PALETTE)); };
    if (!p0) return pal;
    // Put together the way the game does at start-up.
    if (uint8_t *p3 = item(3)) std::memcpy(pal.data(), p3, 768);
    // Byte 384 is entry 128. The editor takes all 128 upper entries; the game takes 372 bytes,
    // entries 128 to 251, so 252 to 255 keep the colours from below.
    if (uint8_t *upper = item(editor ? 5 : 2))
        std::memcpy(&pal[384], &upper[384], editor ? 384 : 372);
    if (uint8_t *lower = item(1)) std::memcpy(pal.data(), lower, 384);
    return pal;
}

// Picks the label ink by the largest sum of red, green and blue. Index 0 is left out because the
// sheets use it as background; on a tie the lowest index wins.
uint8_t brightest(const std::vector<uint8_t> &pal)
{
    int best = 1, score = -1;
    for (int i = 1; i < 256; ++i) {
        int s = pal[i * 3] + pal[i * 3 + 1] + pal[i * 3 + 2];
        if (s > score) score = s, best = i;
    }
    return static_cast<uint8_t>(best);
}

// The darkest colour other than 0, for backgrounds that must differ from transparent black.
uint8_t dimmest(const std::vector<uint8_t> &pal)
{
    int best = 1, score = 1 << 20;
    for (int i = 1; i < 256; ++i) {
        int s = pal[i * 3] + pal[i * 3 + 1] + pal[i * 3 + 2];
        // Sums of 30 or less are passed over as too near black. If no entry qualifies, best stays
        // 1.
        if (s > 30 && s < score) score = s, best = i;
    }
    return static_cast<uint8_t>(best);
}

// Works in two passes, because the canvas height is known only once every tile has its place.
// Returns 1 for a written file, 0 when the pod has no drawable picture and -1 when writing fails;
// main's count relies on these values. The tiles only borrow the pod's bitmaps.
int sheet_of_pictures(cpod *pod, int p, const std::vector<uint8_t> &pal, const std::string &path)
{
    struct tile {
        int item;
        ruko_bitmap *b;
        int x, y, w, h;
    };
    std::vector<tile> tiles;
    for (int i = 0; i < pod->count; ++i) {
        auto *b = static_cast<ruko_bitmap *>(cpod_get_item(pod, i, CPOD_BITMAP));
        if (!b || b->depth != 8 || b->w <= 0 || b->h <= 0) continue;
        // Room for the 1x copy, a gap of 4 and the 2x copy, with the label above: a 16 x 16
        // picture gets 54 x 42. The minimum of 30 keeps a label such as "100/12", 24 pixels wide,
        // inside a narrow tile.
        tiles.push_back({i, b, 0, 0, std::max(b->w * 3 + 6, 30), b->h * 2 + 10});
    }
    if (tiles.empty()) return 0;
    const int width = 1300;
    int x = 4, y = 4, row_h = 0;
    for (tile &t : tiles) {
        // Starts a new row when the tile does not fit. The test x > 4 keeps a tile wider than the
        // sheet from wrapping when it is already first in its row; its right part is clipped.
        if (x + t.w > width && x > 4) x = 4, y += row_h + 6, row_h = 0;
        t.x = x, t.y = y;
        x += t.w + 8;
        row_h = std::max(row_h, t.h);
    }
    canvas c(width, y + row_h + 4, 0);
    uint8_t ink = brightest(pal);
    for (const tile &t : tiles) {
        c.label(t.x, t.y, std::to_string(p) + "/" + std::to_string(t.item), ink);
        c.blit(t.b, t.x, t.y + 8, 1);
        c.blit(t.b, t.x + t.b->w + 4, t.y + 8, 2);
    }
    return tool_write_png_indexed(path, c.w, c.h, c.px, pal.data()) ? 1 : -1;
}

// Draws the glyphs in a grid of equal cells, sized by the largest glyph. Returns 1 or -1, never 0:
// even an empty pod gives a file.
int sheet_of_font(cpod *pod, int p, const std::vector<uint8_t> &pal, const std::string &path)
{
    // A pod of 256 or more items is labelled from 0. A smaller one is labelled from 32 and shows
    // at most 96 items, so its item 33 carries the label 65.
    int n = pod->count >= 256 ? 256 : std::min(pod->count, 96);
    int first = n == 256 ? 0 : 32;
    int cw = 1, ch = 1;
    for (int i = 0; i < n; ++i)
        if (auto *b = static_cast<ruko_bitmap *>(cpod_get_item(pod, i, CPOD_BITMAP)))
            cw = std::max(cw, b->w), ch = std::max(ch, b->h);
    const int scale = 3, cols = 16;
    // A three-digit label needs 12 pixels, hence the minimum of 14. The 10 extra rows hold the
    // label, 7 high with its gap, and 3 of spacing: 8 x 8 glyphs give cells of 30 x 34.
    int cell_w = std::max(cw * scale, 14) + 6, cell_h = ch * scale + 10;
    // The row count is rounded up: 90 glyphs need 6 rows of 16.
    canvas c(cols * cell_w + 8, (n + cols - 1) / cols * cell_h + 8, 0);
    uint8_t ink = brightest(pal);
    uint8_t box = dimmest(pal);
    for (int i = 0; i < n; ++i) {
        auto *b = static_cast<ruko_bitmap *>(cpod_get_item(pod, i, CPOD_BITMAP));
        int x = 4 + (i % cols) * cell_w, y = 4 + (i / cols) * cell_h;
        c.label(x, y, std::to_string(first + i), ink);
        // The label is already drawn, so an empty slot still shows its number.
        if (!b || b->depth != 8) continue;
        // The glyph's box in a dim colour, so widths and the baseline show.
        for (int j = 0; j < b->h * scale; ++j)
            for (int k = 0; k < b->w * scale; ++k) c.put(x + k, y + 7 + j, box);
        c.blit(b, x, y + 7, scale);
    }
    (void)p;
    return tool_write_png_indexed(path, c.w, c.h, c.px, pal.data()) ? 1 : -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: podpreview <brix.dat> <output folder>\n");
        return 2;
    }
    std::string out = argv[2];
    cpod *set[256];
    cpod_set_init(set);
    if (ruko_load_pod_set(argv[1], set) != 0) {
        std::fprintf(stderr, "preview: %s: cannot be read\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> game = game_palette(set, false), editor = game_palette(set, true);
    int files = 0, failed = 0;
    // Tallies the sheet results: positive is a file written, negative a failure, and 0, nothing to
    // draw, changes neither.
    auto count = [&](int r, const std::string &what) {
        if (r > 0) ++files;
        if (r < 0) ++failed, std::fprintf(stderr, "preview: cannot write %s\n", what.c_str());
    };
    char name[4096];
    for (int p = 0; p < 256; ++p) {
        cpod *pod = set[p];
        if (!pod) continue;
        bool font = p >= 100 && p <= 102;
        std::snprintf(name, sizeof name, "%s/%s%03d.png", out.c_str(), font ? "font" : "pod", p);
        // Pod 20 alone is drawn in the editor's colours.
        count(font ? sheet_of_font(pod, p, game, name)
                   : sheet_of_pictures(pod, p, p == 20 ? editor : game, name),
              name);
        // Asks for each item as a palette, a sound and a file in turn. A continue here ends the
        // work on this item, not on the pod.
        for (int i = 0; i < pod->count; ++i) {
            if (auto *colours = static_cast<uint8_t *>(cpod_get_item(pod, i, CPOD_PALETTE))) {
                // A swatch of all 256 entries, 16 to a row, each shown in this palette's own
                // colours.
                canvas c(16 * 12, 16 * 12, 0);
                // Cells are 12 apart but painted 11 wide, leaving lines in colour 0 between them.
                // Entry 37 lands in column 5, row 2, at (60, 24).
                for (int k = 0; k < 256; ++k)
                    for (int y = 0; y < 11; ++y)
                        for (int x = 0; x < 11; ++x)
                            c.put((k % 16) * 12 + x, (k / 16) * 12 + y, static_cast<uint8_t>(k));
                std::snprintf(name, sizeof name, "%s/palette_pod%03d_item%02d.png", out.c_str(), p,
                              i);
                count(tool_write_png_indexed(name, c.w, c.h, c.px, colours) ? 1 : -1, name);
            }
            if (auto *s = static_cast<csound *>(cpod_get_item(pod, i, CPOD_SOUND))) {
                if (s->bits != 16 || !s->data) continue;
                std::snprintf(name, sizeof name, "%s/sound_pod%03d_item%02d.wav", out.c_str(), p,
                              i);
                // The mixer plays every sound at 22050 Hz, whatever frequency it carries.
                count(tool_write_wav(name, static_cast<int16_t *>(s->data),
                                     static_cast<size_t>(s->length), 22050)
                          ? 1
                          : -1,
                      name);
            }
            auto *f = static_cast<ruko_file *>(cpod_get_item(pod, i, CPOD_FILE));
            if (!f || p != 29) continue;
            // Rewinds the file, so that the module is read from its start wherever the position
            // stood.
            f->pos = 0;
            xm_module *m = ruko_load_xm_from_file(f);
            if (!m) {
                std::fprintf(stderr, "preview: pod 29 item %d is not a module the player reads\n",
                             i);
                // A module that cannot be read makes the exit code 1, but the remaining items are
                // still written.
                ++failed;
                continue;
            }
            // One state serves every tune, so the init must run again for each module. loop is
            // cleared after it, where the init can no longer overwrite the value.
            static xm_playstate state;
            ruko_mix_xm_init(m, &state, 22050);
            state.loop = 0;
            std::vector<int16_t> pcm;
            std::vector<int16_t> buf(4096);
            // Three minutes at most: a module whose order list loops back never ends by itself.
            while (pcm.size() < 22050u * 180) {
                // A chunk shorter than the buffer marks the end of the tune; a negative result
                // adds nothing and also ends the loop. The limit is tested between chunks, so a
                // long tune stops after 969 full ones, at 3969024 samples, 24 past the limit.
                int got = ruko_mix_xm_chunk(&state, buf.data(), static_cast<int>(buf.size()));
                pcm.insert(pcm.end(), buf.begin(), buf.begin() + std::max(got, 0));
                if (got < static_cast<int>(buf.size())) break;
            }
            ruko_destroy_xm(m);
            std::snprintf(name, sizeof name, "%s/music_%02d.wav", out.c_str(), i);
            count(tool_write_wav(name, pcm.data(), pcm.size(), 22050) ? 1 : -1, name);
        }
    }
    // The pictures, sounds and files used above belong to the pods, so the set is cleared only
    // after the last of them is written.
    cpod_set_clear(set);
    std::printf("preview: %d files in %s\n", files, out.c_str());
    return failed ? 1 : 0;
}
