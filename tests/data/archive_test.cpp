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

// Items pod `pod`, first..last, of item type `type`; w and h when fixed (0: free).
struct inventory_row { int pod, first, last, type, w, h; };

const inventory_row inventory[] = {
    {12, 2, 6, CPOD_SOUND, 0, 0},     // sound effects the game plays, by number
    {12, 9, 9, CPOD_SOUND, 0, 0},
    {12, 16, 16, CPOD_SOUND, 0, 0},
    {12, 20, 21, CPOD_SOUND, 0, 0},
    {12, 24, 28, CPOD_SOUND, 0, 0},
    {28, 0, 3, CPOD_FILE, 0, 0},      // language tables: English, French, German, Spanish
    {29, 0, 1, CPOD_FILE, 0, 0},      // title music, completion music
    {100, 0, 255, CPOD_BITMAP, 0, 0}, // main font
    {101, 0, 255, CPOD_BITMAP, 0, 0}, // second font
    {102, 0, 255, CPOD_BITMAP, 0, 0}, // editor font
};

}  // namespace

TEST(Archive, HoldsEveryInventoryItemWithItsTypeAndSize) {
  cpod** set = built_archive();
  for (const inventory_row& r : inventory) {
    ASSERT_NE(set[r.pod], nullptr) << "pod " << r.pod << " is missing";
    for (int i = r.first; i <= r.last; ++i) {
      void* item = cpod_get_item(set[r.pod], i, r.type);
      ASSERT_NE(item, nullptr) << "pod " << r.pod << " item " << i << " is missing or of another type";
      if (r.type == CPOD_BITMAP) {
        auto* b = static_cast<ruko_bitmap*>(item);
        // The back page is 8-bit, and sprites of another depth draw nothing on it.
        EXPECT_EQ(b->depth, 8) << "pod " << r.pod << " item " << i;
        if (r.w) {
          EXPECT_EQ(b->w, r.w) << "pod " << r.pod << " item " << i;
        }
        if (r.h) {
          EXPECT_EQ(b->h, r.h) << "pod " << r.pod << " item " << i;
        }
      }
      if (r.type == CPOD_SOUND) {
        // The mixer plays only 16-bit samples.
        EXPECT_EQ(static_cast<csound*>(item)->bits, 16) << "pod " << r.pod << " item " << i;
      }
    }
  }
}

TEST(Archive, FontsHave256GlyphsOfOneHeight) {
  cpod** set = built_archive();
  for (int p = 100; p <= 102; ++p) {
    cpod* font = set[p];
    ASSERT_NE(font, nullptr);
    // A count that is a multiple of 256 makes the game index glyphs by the Latin-1 code.
    EXPECT_EQ(font->count, 256) << "font " << p;
    int h = static_cast<ruko_bitmap*>(cpod_get_item(font, 'A', CPOD_BITMAP))->h;
    for (int c = 0; c < 256; ++c) {
      auto* g = static_cast<ruko_bitmap*>(cpod_get_item(font, c, CPOD_BITMAP));
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(g->h, h) << "font " << p << " code " << c << " would not share the baseline";
      EXPECT_GE(g->w, 1) << "font " << p << " code " << c;
    }
    // Buttons are 20 pixels tall with the label 4 pixels down.
    if (p != 102) {
      EXPECT_LE(h, 13) << "font " << p;
    }
    // Item 95 is the text-field cursor: '_' in a 256-glyph font, so it must show something.
    auto* cursor = static_cast<ruko_bitmap*>(cpod_get_item(font, 95, CPOD_BITMAP));
    int inked = 0;
    for (int y = 0; y < cursor->h; ++y)
      for (int x = 0; x < cursor->w; ++x) inked += cursor->line[y][x] != 0;
    EXPECT_GT(inked, 0) << "font " << p << " has an invisible cursor";
    // Accented letters the French, German and Spanish texts use.
    for (unsigned char c : std::string("\xe9\xe8\xe0\xe7\xf4\xfc\xf6\xe4\xdf\xf1\xe1\xed\xf3\xfa\xbf\xa1\xc9\xd6")) {
      auto* g = static_cast<ruko_bitmap*>(cpod_get_item(font, c, CPOD_BITMAP));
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
      EXPECT_EQ(static_cast<ruko_bitmap*>(cpod_get_item(set[101], c, CPOD_BITMAP))->w,
                static_cast<ruko_bitmap*>(cpod_get_item(set[101], 'A', CPOD_BITMAP))->w)
          << "code " << c;
    }
}

TEST(Archive, LanguageItemsAreTheConvertedSources) {
  cpod** set = built_archive();
  const char* files[] = {"en.txt", "fr.txt", "de.txt", "es.txt"};
  for (int i = 0; i < 4; ++i) {
    auto* f = static_cast<ruko_file*>(cpod_get_item(set[28], i, CPOD_FILE));
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->name, files[i]);
    std::string utf8, latin1, err;
    std::vector<table_entry> entries;
    ASSERT_TRUE(read_whole_file(source_path(std::string("data/lang/") + files[i]), utf8));
    ASSERT_TRUE(convert_table_source(files[i], utf8, latin1, entries, err)) << err;
    ASSERT_GE(f->size, static_cast<int>(latin1.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f->data), latin1.size()), latin1) << files[i];
  }
}

TEST(Archive, TheGamesTableReaderSeesWhatTheBuilderChecked) {
  cpod** set = built_archive();
  const char* files[] = {"en.txt", "fr.txt", "de.txt", "es.txt"};
  for (int i = 0; i < 4; ++i) {
    auto* f = static_cast<ruko_file*>(cpod_get_item(set[28], i, CPOD_FILE));
    ASSERT_NE(f, nullptr);
    std::string utf8, latin1, err;
    std::vector<table_entry> entries;
    ASSERT_TRUE(read_whole_file(source_path(std::string("data/lang/") + files[i]), utf8));
    ASSERT_TRUE(convert_table_source(files[i], utf8, latin1, entries, err)) << err;
    f->pos = 0;
    stable* t = ruko_load_stable_from_file(f);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->nkeys, static_cast<int>(entries.size())) << files[i];
    for (const table_entry& e : entries) {
      ASSERT_EQ(cdict_entries(t, e.key.c_str()), static_cast<int>(e.lines.size())) << files[i] << " " << e.key;
      for (size_t n = 0; n < e.lines.size(); ++n)
        EXPECT_EQ(ruko_sts(t, e.key.c_str(), static_cast<int>(n)), e.lines[n]) << files[i] << " " << e.key << " " << n;
    }
    ruko_destroy_stable(t);
  }
}
