// TGA round trips, the file layout of a screenshot, and the headers the reader refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/files/image.h"
#include "engine/gfx/bitmap.h"
#include "engine/gfx/video.h"

namespace {

// Writes and reads TGA files in a temporary folder and checks the bytes on disc as well as the
// loaded bitmaps. The fixture starts the graphics layer and makes the folder before a test, and
// undoes both afterwards. Most tests take a file name from path, put bytes there with
// ruko_save_tga or write_all, and look at the result through read_all or ruko_load_tga.
struct BitmapDeleter {
    void operator()(ruko_bitmap *b) const { ruko_destroy_bitmap(b); }
};
using Bmp = std::unique_ptr<ruko_bitmap, BitmapDeleter>;

// The written list is what lets the folder be removed: rmdir fails on a folder that still holds
// files, so files created by a test should get their names through path.
class Tga : public ::testing::Test {
protected:
    void SetUp() override
    {
        ruko_gfx_init();
        // mkdtemp replaces the six X characters in place, so the name has to be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/qm_tga_XXXXXX";
        ASSERT_TRUE(mkdtemp(name));
        dir = name;
    }
    void TearDown() override
    {
        ruko_gfx_exit();
        // A name may be listed several times or never have been written. unlink then merely fails,
        // and its result is ignored.
        for (auto &f : written) unlink(f.c_str());
        rmdir(dir.c_str());
    }
    std::string path(const char *name)
    {
        written.push_back(dir + "/" + name);
        return written.back();
    }
    // Gives an empty vector when the file cannot be opened, so callers check the size before they
    // index into it.
    std::vector<uint8_t> read_all(const std::string &p)
    {
        std::vector<uint8_t> out;
        FILE *f = fopen(p.c_str(), "rb");
        if (!f) return out;
        // An int keeps EOF apart from the byte 255; a narrower type could end the read early or
        // never.
        int c;
        while ((c = fgetc(f)) != EOF) out.push_back((uint8_t)c);
        fclose(f);
        return out;
    }
    void write_all(const std::string &p, const std::vector<uint8_t> &bytes)
    {
        FILE *f = fopen(p.c_str(), "wb");
        // ASSERT returns from this helper only, so the calling test carries on after a failed
        // open.
        ASSERT_TRUE(f);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    std::string dir;
    std::vector<std::string> written;
};

TEST_F(Tga, ScreenshotLayout)
{
    Bmp page(ruko_create_bitmap(640, 480, 8));
    page->line[0][0] = 7;   // top-left
    page->line[479][0] = 9; // bottom-left: the first row in the file
    // The three channels of an entry differ, 5, 6 and 7 for entry 5, so red and blue in the wrong
    // order would be noticed.
    for (int i = 0; i < 768; i++) ruko_palette[i] = (uint8_t)(i / 3 + i % 3);
    std::string p = path("shot.tga");
    ASSERT_EQ(ruko_save_tga(p.c_str(), page.get(), 0), 0);
    std::vector<uint8_t> f = read_all(p);
    ASSERT_EQ(f.size(), 18u + 768u + 640u * 480u);
    EXPECT_EQ(f[1], 1);
    EXPECT_EQ(f[2], 1);
    EXPECT_EQ(f[5], 0);
    // Two-byte fields store the low byte first: 0 and 1 here make 0 + 1 * 256 = 256 colour map
    // entries.
    EXPECT_EQ(f[6], 1);
    EXPECT_EQ(f[7], 24);
    EXPECT_EQ(f[12] | f[13] << 8, 640);
    EXPECT_EQ(f[14] | f[15] << 8, 480);
    EXPECT_EQ(f[16], 8);
    EXPECT_EQ(f[17], 0);
    // Colour map entries are blue, green, red.
    EXPECT_EQ(f[18 + 5 * 3], ruko_palette[5 * 3 + 2]);
    EXPECT_EQ(f[18 + 5 * 3 + 2], ruko_palette[5 * 3]);
    EXPECT_EQ(f[18 + 768], 9);
    EXPECT_EQ(f[18 + 768 + 479 * 640], 7);
}

TEST_F(Tga, RoundTrips)
{
    std::mt19937 rng(5);
    for (int depth : {8, 32}) {
        Bmp b(ruko_create_bitmap(37, 23, depth));
        for (int i = 0; i < 37 * 23 * depth / 8; i++) b->data[i] = (uint8_t)rng();
        uint8_t saved[768];
        for (int i = 0; i < 768; i++) saved[i] = ruko_palette[i] = (uint8_t)rng();
        std::string p = path(depth == 8 ? "r8.tga" : "r32.tga");
        ASSERT_EQ(ruko_save_tga(p.c_str(), b.get(), 0), 0);
        // Clearing the loader's palette first means that a match afterwards must come from the
        // file. The loader's copy is separate from ruko_palette, which the save reads.
        memset(ruko_tga_palette, 0, 768);
        Bmp back(ruko_load_tga(p.c_str(), 0));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->w, 37);
        EXPECT_EQ(back->h, 23);
        EXPECT_EQ(back->depth, depth);
        EXPECT_EQ(memcmp(back->data, b->data, (size_t)(37 * 23 * depth / 8)), 0);
        if (depth == 8) { EXPECT_EQ(memcmp(ruko_get_tga_palette(), saved, 768), 0); }
    }
}

TEST_F(Tga, SaveRefusals)
{
    Bmp odd(ruko_create_bitmap(4, 4, 16));
    EXPECT_EQ(ruko_save_tga(path("a.tga").c_str(), nullptr, 0), 1);
    EXPECT_EQ(ruko_save_tga(path("b.tga").c_str(), odd.get(), 0), 1);
    Bmp ok(ruko_create_bitmap(4, 4, 8));
    // The folder does not exist, so the file cannot be opened for writing. The name bypasses path
    // since nothing is left to delete.
    EXPECT_EQ(ruko_save_tga((dir + "/missing/folder/c.tga").c_str(), ok.get(), 0), 1);
}

std::vector<uint8_t> header(int type, int map_len, int map_bits, int w, int h, int bpp, int desc,
                            int id_len = 0)
{
    // Builds the 18-byte header with low bytes first, so a map length of 256 becomes 0, 1. The map
    // flag follows from map_len. For id_len only the length is stored, and the caller appends the
    // field itself.
    return {(uint8_t)id_len,
            (uint8_t)(map_len ? 1 : 0),
            (uint8_t)type,
            0,
            0,
            (uint8_t)(map_len & 255),
            (uint8_t)(map_len >> 8),
            (uint8_t)map_bits,
            0,
            0,
            0,
            0,
            (uint8_t)(w & 255),
            (uint8_t)(w >> 8),
            (uint8_t)(h & 255),
            (uint8_t)(h >> 8),
            (uint8_t)bpp,
            (uint8_t)desc};
}

// One row per rule of the reader.
TEST_F(Tga, Refusals)
{
    // The size limit is tested on both sides: 8192 loads and 8193 does not. The files hold only a
    // header, so those that load must come out all 0, even where a colour map is announced but
    // absent.
    struct Case {
        const char *why;
        std::vector<uint8_t> head;
        bool loads;
    } cases[] = {
        {"run-length true-colour", header(10, 0, 0, 2, 2, 32, 0), false},
        {"grey scale", header(3, 0, 0, 2, 2, 8, 0), false},
        {"16 bits per pixel", header(2, 0, 0, 2, 2, 16, 0), false},
        {"width 0", header(2, 0, 0, 0, 2, 32, 0), false},
        {"height 0", header(2, 0, 0, 2, 0, 32, 0), false},
        {"width above 8192", header(2, 0, 0, 8193, 1, 32, 0), false},
        {"height above 8192", header(1, 0, 0, 1, 65535, 8, 0), false},
        {"colour map above 256", header(1, 257, 24, 2, 2, 8, 0), false},
        {"8192 wide is fine", header(1, 256, 24, 8192, 1, 8, 0), true},
        {"only a header: pixels stay clear", header(2, 0, 0, 3, 3, 32, 0), true},
    };
    for (auto &c : cases) {
        std::string p = path("refuse.tga");
        write_all(p, c.head);
        Bmp b(ruko_load_tga(p.c_str(), 0));
        EXPECT_EQ(b != nullptr, c.loads) << c.why;
        if (b) {
            for (int y = 0; y < b->h; y++)
                for (int x = 0; x < b->w; x++) ASSERT_EQ(ruko_getpixel(b.get(), x, y), 0) << c.why;
        }
    }
    EXPECT_EQ(ruko_load_tga((dir + "/nothing.tga").c_str(), 0), nullptr);
}

TEST_F(Tga, RowOrderIdentificationFieldAndShortFiles)
{
    // Descriptor value 32 says that the first row in the file is the top one. With 0 the file
    // starts at the bottom, so the second row, with value 2, ends up on top.
    struct Case {
        int desc;
        int top_row_value;
    } cases[] = {{32, 1}, {0, 2}};
    for (auto c : cases) {
        std::vector<uint8_t> f = header(2, 0, 0, 1, 2, 32, c.desc, 3);
        f.insert(f.end(), {'x', 'y', 'z'});              // identification field, skipped
        f.insert(f.end(), {1, 0, 0, 255, 2, 0, 0, 255}); // first row in the file, then second
        std::string p = path("order.tga");
        write_all(p, f);
        Bmp b(ruko_load_tga(p.c_str(), 0));
        ASSERT_TRUE(b);
        // Pixel bytes are stored blue, green, red, alpha, so 1, 0, 0, 255 reads as 0xFF000001.
        EXPECT_EQ((uint32_t)ruko_getpixel(b.get(), 0, 0), 0xFF000000u | (uint32_t)c.top_row_value);
    }
    // A file cut inside its second row keeps the rest of the picture clear.
    std::vector<uint8_t> f = header(1, 0, 0, 4, 2, 8, 32);
    f.insert(f.end(), {5, 6, 7, 8, 9});
    std::string p = path("short.tga");
    write_all(p, f);
    Bmp b(ruko_load_tga(p.c_str(), 0));
    ASSERT_TRUE(b);
    // Five bytes for a 4 by 2 picture: 5 to 8 fill row 0, 9 lands at (0, 1) and the remaining
    // three pixels stay 0.
    EXPECT_EQ(ruko_getpixel(b.get(), 3, 0), 8);
    EXPECT_EQ(ruko_getpixel(b.get(), 0, 1), 9);
    EXPECT_EQ(ruko_getpixel(b.get(), 1, 1), 0);
    // A colour map of 32-bit entries is stepped over, not read as pixels.
    std::vector<uint8_t> g = header(1, 2, 32, 1, 1, 8, 32);
    // Two map entries of 4 bytes take up the first 8 bytes, leaving 42 as the pixel. Stepping 3
    // bytes per entry would read 7 instead.
    g.insert(g.end(), {1, 2, 3, 4, 5, 6, 7, 8, 42});
    p = path("map32.tga");
    write_all(p, g);
    Bmp m(ruko_load_tga(p.c_str(), 0));
    ASSERT_TRUE(m);
    EXPECT_EQ(ruko_getpixel(m.get(), 0, 0), 42);
}

} // namespace
