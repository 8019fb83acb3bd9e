// The builder's checks of its sources: damaged language and font lists fail with the file and line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/podbuild/glyphs.h"
#include "tools/podbuild/lang.h"

TEST(TableSource, ConvertsUtf8ToLatin1AndKeepsTheLines)
{
    std::string latin1, err;
    std::vector<table_entry> entries;
    // The literal is split after \xa7 because a hex escape takes every hex digit that follows, so
    // the "a" of "ais" would be read as part of it. The bytes C3 A7 carry 3 * 64 + 39 = 231, the
    // single Latin-1 byte E7 expected below.
    ASSERT_TRUE(convert_table_source("t.txt",
                                     "// x\nKEY\n{\n  \"Fran\xc3\xa7"
                                     "ais\" \"b\"\n}\n",
                                     latin1, entries, err))
        << err;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].key, "KEY");
    EXPECT_EQ(entries[0].lines, (std::vector<std::string>{"Fran\xe7"
                                                          "ais",
                                                          "b"}));
    // The converted source keeps its comment, braces, indents and line breaks; only the two-byte
    // letter shrinks to one.
    EXPECT_EQ(latin1, "// x\nKEY\n{\n  \"Fran\xe7"
                      "ais\" \"b\"\n}\n");
}

TEST(TableSource, DamagedSourcesNameFileAndLine)
{
    struct bad {
        const char *text;
        const char *message;
    };
    const bad cases[] = {
        {"K\n{\n  \"\xe2\x82\xac\"\n}\n", "t.txt:3: character U+20AC is not in Latin-1"},
        {"K\n{\n  \"\xc3\"\n}\n", "t.txt:3: not valid UTF-8"},
        {"K\n{\n  \"\xc0\xa2\"\n}\n", "t.txt:3: not valid UTF-8"}, // an overlong quote
        {"K\n{\n  \"a\tb\"\n}\n", "t.txt:3: control character U+0009"},
        {"K\n{\n  \"a}b\"\n}\n", "t.txt:3: a text may not hold a closing brace"},
        {"K\n{\n  \"open\n}\n", "t.txt:3: text is not closed by a quote"},
        {"K\n{\n  text\n}\n", "t.txt:3: expected a quoted text"},
        {"K\n{\n  // say \"x\"\n}\n", "t.txt:3: an indented comment"},
        {"K\n{\n}\nK\n{\n}\n", "t.txt:4: key K appears twice"},
        {"K L\n{\n}\n", "t.txt:1: expected a key"},
        {"\nK\n{\n  \"a\"\n", "t.txt:2: entry K is not closed"},
        {"// nothing\n", "t.txt:1: holds no key"},
    };
    for (const bad &b : cases) {
        std::string latin1, err;
        std::vector<table_entry> entries;
        EXPECT_FALSE(convert_table_source("t.txt", b.text, latin1, entries, err)) << b.text;
        // rfind with position 0 matches only at the start, so err may go on after the expected
        // words.
        EXPECT_EQ(err.rfind(b.message, 0), 0u) << "got: " << err;
    }
    std::string latin1, err;
    std::vector<table_entry> entries;
    // Two spaces, two quotes and 1100 letters make a line of 1104 characters, over the limit of
    // 1022.
    EXPECT_FALSE(convert_table_source("t.txt", "K\n{\n  \"" + std::string(1100, 'a') + "\"\n}\n",
                                      latin1, entries, err));
    EXPECT_EQ(err, "t.txt:3: line longer than 1022 characters");
}

TEST(TableSource, FormatConversions)
{
    std::vector<std::string> args;
    // The doubled percent sign yields no entry, and %02d keeps its flag and width, so it differs
    // from a plain d.
    EXPECT_TRUE(format_conversions("Move %d of %d, 100%% sure: %s %02d", args));
    EXPECT_EQ(args, (std::vector<std::string>{"d", "d", "s", "02d"}));
    EXPECT_FALSE(format_conversions("50% off", args));
    EXPECT_FALSE(format_conversions("ends in %", args));
}

TEST(FontList, DamagedListsNameFileAndLine)
{
    struct bad {
        const char *text;
        const char *message;
    };
    const bad cases[] = {
        {"// fonts\n100 DejaVuSans.ttf 10\n",
         "fonts.txt:2: expected \"pod file pixels colour [mono]\""},
        {"100 DejaVuSans.ttf 10 15 bold\n", "fonts.txt:1: unknown flag \"bold\""},
        {"100 DejaVuSans.ttf 10 0\n", "fonts.txt:1: pod, pixel size or colour out of range"},
        {"256 DejaVuSans.ttf 10 15\n", "fonts.txt:1: pod, pixel size or colour out of range"},
        {"// nothing\n", "fonts.txt: lists no font"},
    };
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char dir[] = "/tmp/qm_fonts_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/fonts.txt";
    for (const bad &b : cases) {
        FILE *f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(b.text, f);
        // Closing flushes the text to disk before read_font_list opens the path.
        std::fclose(f);
        std::vector<font_source> fonts;
        std::string err;
        EXPECT_FALSE(read_font_list(path, fonts, err)) << b.text;
        // Cutting the 9 characters of "fonts.txt" leaves the directory and its slash, so the whole
        // message is compared, path included.
        EXPECT_EQ(err, path.substr(0, path.size() - 9) + b.message) << "for " << b.text;
    }
    // rmdir removes only an empty directory, so the list goes first.
    std::remove(path.c_str());
    rmdir(dir);
}

TEST(FontList, AFontFileFreeTypeCannotReadIsReported)
{
    font_source f;
    f.file = "fonts.txt"; // exists, but is no font
    f.pixels = 10;
    f.colour = 15;
    std::vector<glyph_cell> cells;
    std::string err;
    // The path is joined at compile time, which needs QM_SOURCE_DIR to be a string literal.
    EXPECT_FALSE(render_font(f, QM_SOURCE_DIR "/data/fonts", cells, err));
    EXPECT_EQ(err, QM_SOURCE_DIR "/data/fonts/fonts.txt: not a font FreeType can read");
}
