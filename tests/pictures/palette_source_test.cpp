// The palette source is read strictly: a damaged line fails the build naming the file and line,
// and the palettes built from it keep the shared lower half everywhere the game searches.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "palette.h"

namespace {

std::string source_path()
{
    return std::string(QM_SOURCE_DIR) + "/data/palette/palette.txt";
}

// Writes the real source with one line replaced (or appended when the line is -1).
std::string damaged(int line_no, const std::string &replacement)
{
    std::ifstream in(source_path());
    std::string text, out;
    int n = 0;
    while (std::getline(in, text)) {
        ++n;
        out += (n == line_no ? replacement : text) + "\n";
    }
    if (line_no < 0) out += replacement + "\n";
    std::string path = std::string(QM_BINARY_DIR) + "/palette_damaged.txt";
    std::ofstream(path) << out;
    return path;
}

int line_of(const std::string &starts)
{
    std::ifstream in(source_path());
    std::string text;
    int n = 0;
    while (std::getline(in, text)) {
        ++n;
        if (text.rfind(starts, 0) == 0) return n;
    }
    return -1;
}

TEST(PaletteSource, DamagedLinesNameFileAndLine)
{
    int l38 = line_of("L  38");
    ASSERT_GT(l38, 0);
    struct Case {
        int line;
        std::string text, message;
    } cases[] = {
        {l38, "L  38 250 238", "expected"},
        {l38, "L  38 250 300 206  W chocolate", "0..255"},
        {l38, "L  38 250 238 206", "role"},
        {l38, "X  38 250 238 206  W chocolate", "unknown half"},
        {l38, "L 138 250 238 206  W chocolate", "0..127"},
        {l38, "L  37 250 238 206  W chocolate", "twice"},
        {l38, "# colour 38 left out", "missing"},
    };
    for (const Case &c : cases) {
        std::string path = damaged(c.line, c.text);
        try {
            picgen::load_palette_source(path);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error &e) {
            std::string what = e.what();
            EXPECT_NE(what.find(path + ":"), std::string::npos) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
            if (c.message != "missing") {
                EXPECT_NE(what.find(":" + std::to_string(c.line) + ":"), std::string::npos) << what;
            }
        }
    }
    EXPECT_THROW(picgen::load_palette_source(std::string(QM_BINARY_DIR) + "/no-such-palette.txt"),
                 std::runtime_error);
}

// Shadows darken floors to 3/4 and the floor under ice to 5/6: the palette must hold a close,
// darker colour of the same material for every colour the floors are made of.
TEST(PaletteSource, FloorColoursHaveCloseShadows)
{
    picgen::PaletteSet ps = picgen::load_palette_source(source_path());
    picgen::ShadeTables sh = picgen::build_shades(ps);
    const auto &p = ps.lower.rgb;
    auto lum = [&](int i) { return 3 * p[i * 3] + 6 * p[i * 3 + 1] + p[i * 3 + 2]; };
    for (int i = 1; i < 128; ++i) {
        for (int k = 0; k < 2; ++k) {
            int d = k ? sh.dark2[i] : sh.dark[i];
            ASSERT_LT(d, 128) << "colour " << i;
            bool material = ps.role_lower[i].find("ramp") != std::string::npos;
            if (material && lum(i) > 400) {
                EXPECT_LT(lum(d), lum(i)) << "colour " << i << " does not darken";
            }
            int err = 0;
            for (int c = 0; c < 3; ++c) {
                int target = k ? p[i * 3 + c] * 5 / 6 : p[i * 3 + c] * 3 / 4;
                err += (target - p[d * 3 + c]) * (target - p[d * 3 + c]);
            }
            // Mid-range material colours must find their shade closely; saturated effect colours
            // may miss.
            if (material && lum(i) > 400 && lum(i) < 1800) {
                EXPECT_LT(err, 30 * 30)
                    << "colour " << i << " (" << ps.role_lower[i] << ") shade " << d;
            }
        }
    }
}

} // namespace
