// The built archive: every item the game addresses is there with its type and fixed size.
// Each data area adds its rows to the inventory below.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/audio/sound.h"
#include "engine/files/file.h"
#include "engine/files/pod.h"
#include "engine/files/stable.h"
#include "engine/gfx/bitmap.h"
#include "tests/data/archive_util.h"
#include "tools/podbuild/lang.h"

namespace {

// Items first, first + step, ... last of a pod, of one item type. For bitmaps: w and h when
// the size is fixed (0: free), least sizes, tiles that must repeat every 32 pixels, and board
// pictures, which may use colours 0 to 127 only (previews mix colours through a table that
// holds only the shared lower half, and the editor shows them under its own upper half).
struct inventory_row {
    int pod, first, last, step, type;
    int w = 0, h = 0, min_w = 0, min_h = 0;
    bool tiles_by_32 = false, board = false;
};

constexpr int B = CPOD_BITMAP;

const inventory_row inventory[] = {
    {0, 1, 3, 1, CPOD_PALETTE}, // shared lower half, game upper half, game palette
    {0, 5, 8, 1, CPOD_PALETTE}, // editor upper half, editor, twilight and moonlit palettes
    {1, 2, 2, 1, B, 0, 0, 0, 0, false, true},     // mouse pointer, shown under both palettes
    {1, 3, 3, 1, B, 160, 480},                    // side panel
    {1, 16, 19, 1, B, 32, 32, 0, 0, false, true}, // held-group outline
    {2, 6, 6, 1, B},                              // side picture of the instruction pages
    {2, 8, 15, 1, B, 32, 32, 0, 0, false, true},  // animal frames: w, f, d, s, t
    {2, 24, 31, 1, B, 32, 32, 0, 0, false, true},
    {2, 40, 47, 1, B, 32, 32, 0, 0, false, true},
    {2, 56, 63, 1, B, 32, 32, 0, 0, false, true},
    {2, 72, 79, 1, B, 32, 32, 0, 0, false, true},
    {3, 8, 30, 2, B, 0, 0, 32, 32, true, true},  // floor textures
    {3, 9, 31, 2, B, 64, 64, 0, 0, false, true}, // soft wall edges on the floor
    {4, 3, 3, 1, B, 0, 0, 0, 0, false, true},    // cell shadow
    {4, 4, 7, 1, B, 32, 32, 0, 0, false, true},  // whole chocolate
    {4, 10, 10, 1, B, 0, 0, 32, 4, false, true}, // crumb strips
    {4, 12, 15, 1, B, 0, 0, 32, 4, false, true},
    {4, 16, 47, 1, B, 32, 32, 0, 0, false, true}, // bitten chocolate
    {4, 48, 55, 1, B, 0, 0, 0, 0, false, true},   // shadows of bitten chocolate
    {5, 2, 2, 1, B},                              // sparkles, confetti, magic and final sparkles
    {5, 8, 55, 1, B},
    {6, 2, 2, 1, B, 0, 0, 0, 0, false, true},    // block shadow
    {6, 3, 3, 1, B, 32, 32, 0, 0, false, true},  // turkish block
    {6, 8, 12, 1, B, 32, 32, 0, 0, false, true}, // block, magic block and ice tile sets
    {6, 16, 20, 1, B, 32, 32, 0, 0, false, true},
    {6, 24, 28, 1, B, 32, 32, 0, 0, false, true},
    {7, 8, 21, 1, B, 0, 0, 0, 0, false, true},   // snake heads, tails, bodies
    {7, 24, 37, 1, B, 0, 0, 0, 0, false, true},  // the same, eating
    {8, 8, 12, 1, B, 32, 32, 0, 0, false, true}, // wall tile sets of the five styles
    {8, 16, 20, 1, B, 32, 32, 0, 0, false, true},
    {8, 24, 28, 1, B, 32, 32, 0, 0, false, true},
    {8, 32, 36, 1, B, 32, 32, 0, 0, false, true},
    {8, 40, 44, 1, B, 32, 32, 0, 0, false, true},
    {9, 2, 2, 1, B, 5, 8},          // balloon colour chart
    {9, 8, 16, 1, B},               // tilted balloons
    {9, 18, 22, 1, B, 4, 0, 0, 65}, // string dots
    {9, 23, 23, 1, B, 280, 80},     // banner and its colour layer
    {9, 28, 28, 1, B, 280, 80},
    {9, 31, 31, 1, B},          // title balloon
    {10, 2, 2, 1, B, 640, 480}, // title picture
    {10, 3, 3, 1, B},
    {10, 6, 6, 1, B},              // logo
    {10, 8, 8, 1, B, 0, 0, 39, 1}, // button colour chart
    {10, 10, 15, 1, B},            // flags, then the volume pips
    {10, 15, 15, 1, B, 9, 18},
    {10, 19, 20, 1, B},         // room marker
    {10, 24, 24, 1, B, 120, 0}, // button body
    {10, 25, 26, 1, B},         // preview frame
    {10, 41, 41, 1, B},         // button shadow mask
    {10, 48, 49, 1, B, 20, 20}, // arrow pictures, language marker
    {10, 50, 54, 1, B},         // highlighted top flag
    {11, 3, 43, 1, B},          // page edges, border tile, embedded pictures
    {12, 2, 6, 1, CPOD_SOUND},  // sound effects the game plays, by number
    {12, 9, 9, 1, CPOD_SOUND},
    {12, 16, 16, 1, CPOD_SOUND},
    {12, 20, 21, 1, CPOD_SOUND},
    {12, 24, 28, 1, CPOD_SOUND},
    {28, 0, 3, 1, CPOD_FILE}, // language tables: en, fr, de, es
    {29, 0, 1, 1, CPOD_FILE}, // title music, completion music
    {100, 0, 255, 1, B},      // fonts: main, second, editor
    {101, 0, 255, 1, B},
    {102, 0, 255, 1, B},
};

} // namespace

TEST(Archive, HoldsEveryInventoryItemWithItsTypeAndSize)
{
    cpod **set = built_archive();
    for (const inventory_row &r : inventory) {
        ASSERT_NE(set[r.pod], nullptr) << "pod " << r.pod << " is missing";
        for (int i = r.first; i <= r.last; i += r.step) {
            std::string what = "pod " + std::to_string(r.pod) + " item " + std::to_string(i);
            void *item = cpod_get_item(set[r.pod], i, r.type);
            if (!item) {
                ADD_FAILURE() << what << " is missing or of another type";
                continue;
            }
            if (r.type == CPOD_BITMAP) {
                auto *b = static_cast<ruko_bitmap *>(item);
                // The back page is 8-bit, and sprites of another depth draw nothing on it.
                EXPECT_EQ(b->depth, 8) << what;
                if (r.w) { EXPECT_EQ(b->w, r.w) << what; }
                if (r.h) { EXPECT_EQ(b->h, r.h) << what; }
                EXPECT_GE(b->w, r.min_w) << what;
                EXPECT_GE(b->h, r.min_h) << what;
                if (r.tiles_by_32) {
                    EXPECT_TRUE(b->w % 32 == 0 && b->h % 32 == 0) << what << " does not tile";
                }
                if (r.board && b->depth == 8) {
                    int upper = 0;
                    for (int y = 0; y < b->h; ++y)
                        for (int x = 0; x < b->w; ++x) upper += b->line[y][x] >= 128;
                    EXPECT_EQ(upper, 0) << what << " uses colours above 127";
                }
            }
            if (r.type == CPOD_SOUND) {
                // The mixer plays only 16-bit samples.
                EXPECT_EQ(static_cast<csound *>(item)->bits, 16) << what;
            }
        }
    }
}

TEST(Archive, FontsHave256GlyphsOfOneHeight)
{
    cpod **set = built_archive();
    for (int p = 100; p <= 102; ++p) {
        cpod *font = set[p];
        ASSERT_NE(font, nullptr);
        // A count that is a multiple of 256 makes the game index glyphs by the Latin-1 code.
        EXPECT_EQ(font->count, 256) << "font " << p;
        int h = static_cast<ruko_bitmap *>(cpod_get_item(font, 'A', CPOD_BITMAP))->h;
        for (int c = 0; c < 256; ++c) {
            auto *g = static_cast<ruko_bitmap *>(cpod_get_item(font, c, CPOD_BITMAP));
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->h, h) << "font " << p << " code " << c << " would not share the baseline";
            EXPECT_GE(g->w, 1) << "font " << p << " code " << c;
        }
        // Buttons are 20 pixels tall with the label 4 pixels down.
        if (p != 102) { EXPECT_LE(h, 13) << "font " << p; }
        // Item 95 is the text-field cursor: '_' in a 256-glyph font, so it must show something.
        auto *cursor = static_cast<ruko_bitmap *>(cpod_get_item(font, 95, CPOD_BITMAP));
        int inked = 0;
        for (int y = 0; y < cursor->h; ++y)
            for (int x = 0; x < cursor->w; ++x) inked += cursor->line[y][x] != 0;
        EXPECT_GT(inked, 0) << "font " << p << " has an invisible cursor";
        // Accented letters the French, German and Spanish texts use.
        for (unsigned char c : std::string(
                 "\xe9\xe8\xe0\xe7\xf4\xfc\xf6\xe4\xdf\xf1\xe1\xed\xf3\xfa\xbf\xa1\xc9\xd6")) {
            auto *g = static_cast<ruko_bitmap *>(cpod_get_item(font, c, CPOD_BITMAP));
            int ink = 0;
            for (int y = 0; y < g->h; ++y)
                for (int x = 0; x < g->w; ++x) ink += g->line[y][x] != 0;
            EXPECT_GT(ink, 0) << "font " << p << " code " << int(c);
        }
    }
    // The instruction pages place pictures by the width of "A", which only lines up in a
    // font whose glyphs are all equally wide.
    for (int c = 32; c < 256; ++c)
        if (c < 127 || c >= 160) {
            EXPECT_EQ(static_cast<ruko_bitmap *>(cpod_get_item(set[101], c, CPOD_BITMAP))->w,
                      static_cast<ruko_bitmap *>(cpod_get_item(set[101], 'A', CPOD_BITMAP))->w)
                << "code " << c;
        }
}

// The small font's W: two outer strokes on every row of its ink, the middle stroke rising from
// the baseline, and the two halves mirror images (its hinted glyph was wider than the cell and
// came out cut and malformed).
TEST(Archive, TheSmallFontsWIsWhole)
{
    cpod **set = built_archive();
    ASSERT_NE(set, nullptr);
    auto *w = static_cast<ruko_bitmap *>(cpod_get_item(set[101], 'W', CPOD_BITMAP));
    ASSERT_NE(w, nullptr);
    int rows = 0;
    for (int y = 0; y < w->h; ++y) {
        bool any = false;
        for (int x = 0; x < w->w; ++x) {
            any |= w->line[y][x] != 0;
            EXPECT_EQ(w->line[y][x] != 0, w->line[y][w->w - 1 - x] != 0) << "row " << y;
        }
        if (!any) continue;
        rows++;
        EXPECT_NE(w->line[y][0], 0) << "row " << y;
        EXPECT_NE(w->line[y][w->w - 1], 0) << "row " << y;
    }
    EXPECT_GE(rows, 6);
}

TEST(Archive, LanguageItemsAreTheConvertedSources)
{
    cpod **set = built_archive();
    const char *files[] = {"en.txt", "fr.txt", "de.txt", "es.txt"};
    for (int i = 0; i < 4; ++i) {
        auto *f = static_cast<ruko_file *>(cpod_get_item(set[28], i, CPOD_FILE));
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(f->name, files[i]);
        std::string utf8, latin1, err;
        std::vector<table_entry> entries;
        ASSERT_TRUE(read_whole_file(source_path(std::string("data/lang/") + files[i]), utf8));
        ASSERT_TRUE(convert_table_source(files[i], utf8, latin1, entries, err)) << err;
        ASSERT_GE(f->size, static_cast<int>(latin1.size()));
        EXPECT_EQ(std::string(reinterpret_cast<char *>(f->data), latin1.size()), latin1)
            << files[i];
    }
}

TEST(Archive, TheGamesTableReaderSeesWhatTheBuilderChecked)
{
    cpod **set = built_archive();
    const char *files[] = {"en.txt", "fr.txt", "de.txt", "es.txt"};
    for (int i = 0; i < 4; ++i) {
        auto *f = static_cast<ruko_file *>(cpod_get_item(set[28], i, CPOD_FILE));
        ASSERT_NE(f, nullptr);
        std::string utf8, latin1, err;
        std::vector<table_entry> entries;
        ASSERT_TRUE(read_whole_file(source_path(std::string("data/lang/") + files[i]), utf8));
        ASSERT_TRUE(convert_table_source(files[i], utf8, latin1, entries, err)) << err;
        f->pos = 0;
        stable *t = ruko_load_stable_from_file(f);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->nkeys, static_cast<int>(entries.size())) << files[i];
        for (const table_entry &e : entries) {
            ASSERT_EQ(cdict_entries(t, e.key.c_str()), static_cast<int>(e.lines.size()))
                << files[i] << " " << e.key;
            for (size_t n = 0; n < e.lines.size(); ++n)
                EXPECT_EQ(ruko_sts(t, e.key.c_str(), static_cast<int>(n)), e.lines[n])
                    << files[i] << " " << e.key << " " << n;
        }
        ruko_destroy_stable(t);
    }
}
