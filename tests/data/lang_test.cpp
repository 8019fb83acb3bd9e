// The four language tables: every key and line the game looks up, their format arguments,
// and that each text fits the place it is drawn in.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/data/archive_util.h"
#include "tools/podbuild/lang.h"

namespace {

const char *const languages[] = {"en", "fr", "de", "es"};

using table = std::map<std::string, std::vector<std::string>>;

table load_table(const std::string &lang)
{
    std::string utf8, latin1, err;
    std::vector<table_entry> entries;
    table t;
    if (!read_whole_file(source_path("data/lang/" + lang + ".txt"), utf8)) {
        ADD_FAILURE() << lang << ".txt cannot be read";
        return t;
    }
    if (!convert_table_source(lang + ".txt", utf8, latin1, entries, err)) {
        ADD_FAILURE() << err;
        return t;
    }
    for (const table_entry &e : entries) t[e.key] = e.lines;
    return t;
}

const table &tables(int i)
{
    static std::vector<table> all;
    if (all.empty())
        for (const char *l : languages) all.push_back(load_table(l));
    return all[i];
}

const std::string *line_of(const table &t, const std::string &key, int n)
{
    auto it = t.find(key);
    if (it == t.end() || n < 0 || n >= static_cast<int>(it->second.size())) return nullptr;
    return &it->second[n];
}

// Lines the game looks up: key, first and last line, and the conversions each must take.
struct lookup {
    const char *key;
    int first, last;
    std::vector<std::string> args;
    bool may_be_blank = false; // side text, where a blank line is a gap
};

const std::vector<lookup> &lookups()
{
    static const std::vector<lookup> list = {
        {"INTERFACE", 0, 0, {"d"}},
        {"INTERFACE", 1, 2, {}},
        {"INTERFACE", 3, 3, {"d"}},
        {"INTERFACE", 4, 9, {}},
        {"INTERFACE", 11, 12, {}},
        {"INTERFACE", 13, 13, {"d"}},
        {"INTERFACE", 14, 15, {}},
        {"INTERFACE", 16, 16, {"d"}},
        {"INTERFACE", 17, 17, {"d", "d"}},
        {"INTERFACE", 18, 18, {"d"}},
        {"INTERFACE", 20, 20, {}},
        {"INTERFACE", 21, 22, {"d"}},
        {"INTERFACE", 23, 23, {"d"}},
        {"INTERFACE", 24, 24, {}},
        {"INTERFACE", 25, 26, {}},
        {"BUTTON_NAME", 1, 4, {}},
        {"BUTTON_NAME", 8, 8, {}},
        {"BUTTON_NAME", 10, 12, {}},
        {"BUTTON_NAME", 14, 17, {}},
        {"BUTTON_NAME", 23, 30, {}},
        {"BUTTON_NAME", 32, 37, {}},
        {"PUZZLE_SET", 0, 2, {}},
        {"PLAYER_NAME", 0, 4, {}},
        {"PLAYER_TOTALS", 0, 6, {}},
        {"PLAYER_TOTALS", 7, 7, {"d", "d"}},
        {"INSTRUCTIONS_1", 0, 0, {}},
        {"INSTRUCTIONS_2", 0, 0, {}},
        {"INSTRUCTIONS_3", 0, 0, {}},
        {"INSTRUCTIONS_4", 0, 0, {}},
        {"INSTRUCTIONS_5", 0, 0, {}},
        {"INSTRUCTIONS_6", 0, 0, {}},
        {"INSTRUCTIONS_7", 0, 0, {}},
        {"INSTRUCTIONS_EXTRA", 0, 0, {"d", "d"}},
        {"INSTRUCTIONS_EXTRA", 1, 8, {}, true},
        {"EDITOR_INTERFACE", 1, 22, {}},
        {"EDITOR_INTERFACE", 28, 29, {}},
        {"EDITOR_BUTTON_NAME", 1, 8, {}},
        {"EDITOR_BUTTON_NAME", 10, 12, {}},
        {"EDITOR_HELP", 0, 0, {}},
    };
    return list;
}

std::string fmt(const std::string &f, int a, int b = 0)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, f.c_str(), a, b);
    return buf;
}

std::string trim_right(std::string s)
{
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

} // namespace

TEST(LanguageTables, EveryLookedUpLineExistsWithEnglishFormatArguments)
{
    for (int l = 0; l < 4; ++l)
        for (const lookup &k : lookups())
            for (int n = k.first; n <= k.last; ++n) {
                const std::string *text = line_of(tables(l), k.key, n);
                ASSERT_NE(text, nullptr)
                    << languages[l] << " " << k.key << " line " << n << " is missing";
                std::vector<std::string> args;
                EXPECT_TRUE(format_conversions(*text, args))
                    << languages[l] << " " << k.key << " " << n;
                const std::string *english = line_of(tables(0), k.key, n);
                std::vector<std::string> english_args;
                ASSERT_NE(english, nullptr);
                format_conversions(*english, english_args);
                EXPECT_EQ(english_args, k.args) << "en " << k.key << " " << n;
                EXPECT_EQ(args, english_args)
                    << languages[l] << " " << k.key << " " << n << ": " << *text;
                // A blank shows nothing; only lines that are never looked up may be blank.
                if (!k.may_be_blank) {
                    EXPECT_FALSE(trim_right(*text).empty())
                        << languages[l] << " " << k.key << " " << n;
                }
            }
}

TEST(LanguageTables, AllLanguagesHaveTheSameKeysAndLineCounts)
{
    for (int l = 1; l < 4; ++l) {
        ASSERT_EQ(tables(l).size(), tables(0).size()) << languages[l];
        for (const auto &[key, lines] : tables(0)) {
            auto it = tables(l).find(key);
            ASSERT_NE(it, tables(l).end()) << languages[l] << " lacks " << key;
            // EDITOR_HELP may run longer or shorter; everything else is looked up by line number.
            if (key != "EDITOR_HELP") {
                EXPECT_EQ(it->second.size(), lines.size()) << languages[l] << " " << key;
            }
        }
    }
}

// Pixels a button's label keeps clear of the button's rim and of the volume pips.
constexpr int kMargin = 4;

TEST(LanguageTables, LabelsFitTheirButtons)
{
    struct button {
        int command, width;
    };
    const button buttons[] = {{1, 120},  {2, 120},  {3, 120},  {4, 120},  {8, 120},  {10, 120},
                              {11, 120}, {12, 120}, {14, 58},  {14, 120}, {15, 58},  {16, 58},
                              {17, 120}, {23, 120}, {24, 120}, {25, 120}, {26, 120}, {27, 58},
                              {28, 58},  {29, 120}, {30, 120}, {32, 120}, {33, 120}, {34, 120},
                              {35, 120}, {36, 120}, {37, 120}};
    for (int l = 0; l < 4; ++l) {
        auto fits = [&](const std::string &label, int width, const std::string &what) {
            bool ok = text_width(100, label) <= width - 4 || text_width(101, label) <= width - 4;
            EXPECT_TRUE(ok) << languages[l] << " " << what << " \"" << label
                            << "\" is too wide for " << width;
            int font = text_width(100, label) <= width - 4 ? 100 : 101;
            // Centred, with its outline, it keeps kMargin clear of the rim on both sides.
            EXPECT_LE(text_width(font, trim_right(label)) + 2, width - 2 * kMargin)
                << languages[l] << " " << what << " \"" << label << "\" fills its button";
            return font;
        };
        for (const button &b : buttons) {
            const std::string *label = line_of(tables(l), "BUTTON_NAME", b.command);
            ASSERT_NE(label, nullptr);
            int font = fits(*label, b.width, "button " + std::to_string(b.command));
            int whole = text_width(font, *label), visible = text_width(font, trim_right(*label));
            int left = b.width / 2 - whole / 2;
            // The label's outline reaches a pixel beyond its glyphs; it keeps clear of the
            // button's rim by kMargin on both sides, so it neither touches nor fills the button.
            EXPECT_GE(left - 1, kMargin) << languages[l] << " label " << b.command << " \""
                                         << *label << "\" touches the left of its button";
            EXPECT_LE(left + visible + 1, b.width - kMargin)
                << languages[l] << " label " << b.command << " \"" << *label
                << "\" touches the right of its button";
            if (b.command == 10 || b.command == 11) { // the volume pips start at x + 70
                EXPECT_LE(left + visible + 1, 70 - kMargin)
                    << languages[l] << " label " << b.command << " \"" << *label
                    << "\" touches the pips";
            }
            if (b.command >= 34 &&
                b.command <= 37) { // the language marker covers the left 20 pixels
                EXPECT_GE(left, 21)
                    << languages[l] << " label " << b.command << " runs under the marker";
            }
        }
        fits(fmt(*line_of(tables(l), "INTERFACE", 0), 40), 120, "INTERFACE 0");
        fits(*line_of(tables(l), "INTERFACE", 11), 120, "INTERFACE 11");
        fits(*line_of(tables(l), "INTERFACE", 12), 120, "INTERFACE 12");
        fits(*line_of(tables(l), "INTERFACE", 25), 120, "INTERFACE 25");
        fits(*line_of(tables(l), "INTERFACE", 26), 120, "INTERFACE 26");
        const std::pair<int, int> editor[] = {{1, 120},  {2, 120},  {3, 120}, {4, 120},
                                              {5, 80},   {6, 80},   {7, 80},  {8, 80},
                                              {10, 200}, {11, 200}, {12, 120}};
        for (auto [line, width] : editor)
            fits(*line_of(tables(l), "EDITOR_BUTTON_NAME", line), width,
                 "editor button " + std::to_string(line));
        fits(*line_of(tables(l), "EDITOR_INTERFACE", 29), 120, "help button");
    }
}

TEST(LanguageTables, TextsFitWhereTheyAreDrawn)
{
    struct place {
        const char *key;
        int first, last, font, limit;
        int a, b;
    };
    const place places[] = {
        {"INTERFACE", 1, 1, 100, 150, 0, 0},   // options heading in the side panel
        {"INTERFACE", 14, 15, 100, 150, 0, 0}, // confirmation headings
        {"INTERFACE", 20, 20, 100, 150, 0, 0},
        {"INTERFACE", 2, 3, 101, 236, 9999, 0},      // preview subtitle
        {"INTERFACE", 4, 9, 100, 636, 0, 0},         // messages over the board
        {"INTERFACE", 13, 13, 100, 236, 40, 0},      // preview heading
        {"INTERFACE", 16, 17, 100, 156, 9999, 9999}, // move counter
        {"INTERFACE", 18, 18, 100, 156, 40, 0},
        {"INTERFACE", 21, 22, 100, 184, 9999, 0}, // the solved banner's field
        {"INTERFACE", 23, 24, 100, 184, 9999, 0},
        {"PUZZLE_SET", 0, 2, 100, 116, 0, 0},      // between the arrow buttons, no second font
        {"PLAYER_TOTALS", 1, 6, 100, 150, 0, 0},   // the totals panel: names left of the figures
        {"PLAYER_TOTALS", 7, 7, 100, 230, 40, 40}, // its progress line
        {"PLAYER_NAME", 0, 4, 100, 116, 0, 0},
        {"INSTRUCTIONS_EXTRA", 0, 0, 101, 96, 7, 7},  // page counter between the arrows
        {"INSTRUCTIONS_EXTRA", 1, 8, 101, 140, 0, 0}, // side column
        {"EDITOR_INTERFACE", 2, 4, 102, 66, 0, 0},    // labels left of the fields
        {"EDITOR_INTERFACE", 5, 7, 102, 88, 0, 0},
        {"EDITOR_INTERFACE", 13, 13, 102, 48, 0, 0},  // left of the progress bar
        {"EDITOR_INTERFACE", 16, 22, 102, 236, 0, 0}, // dialog box
    };
    for (int l = 0; l < 4; ++l) {
        for (const place &p : places)
            for (int n = p.first; n <= p.last; ++n) {
                const std::string *text = line_of(tables(l), p.key, n);
                ASSERT_NE(text, nullptr);
                std::string shown = fmt(*text, p.a, p.b);
                EXPECT_LE(text_width(p.font, shown), p.limit)
                    << languages[l] << " " << p.key << " " << n << " \"" << shown << "\"";
            }
        for (int page = 1; page <= 7; ++page) {
            std::string key = "INSTRUCTIONS_" + std::to_string(page);
            auto it = tables(l).find(key);
            ASSERT_NE(it, tables(l).end());
            EXPECT_LE(it->second.size(), 21u)
                << languages[l] << " " << key << " has more than 20 body lines";
            EXPECT_LE(text_width(100, it->second[0]), 350)
                << languages[l] << " " << key << " heading";
            for (size_t n = 1; n < it->second.size(); ++n)
                EXPECT_LE(text_width(101, it->second[n]), 350)
                    << languages[l] << " " << key << " " << n;
        }
    }
}

TEST(LanguageTables, PictureCodesNameAPicture)
{
    // The pictures' own list, which the picture generator draws pod 11 from.
    std::string list;
    ASSERT_TRUE(read_whole_file(source_path("data/pictures/instruction-pictures.txt"), list));
    std::string drawn;
    for (size_t at = 0; at < list.size();) {
        size_t end = list.find('\n', at);
        if (end == std::string::npos) end = list.size();
        if (end > at && list[at] != '#' && list[at] != ' ') drawn += list[at];
        at = end + 1;
    }
    for (int l = 0; l < 4; ++l)
        for (int page = 1; page <= 7; ++page)
            for (const std::string &line : tables(l).at("INSTRUCTIONS_" + std::to_string(page)))
                for (size_t k = 0; k + 2 < line.size(); ++k) {
                    if (line[k] != '&' || (line[k + 1] != 'T' && line[k + 1] != 'C')) continue;
                    char c = line[k + 2];
                    // Any other character silently shows picture 0.
                    EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))
                        << languages[l] << " page " << page << ": " << line;
                    EXPECT_NE(drawn.find(c), std::string::npos)
                        << languages[l] << " page " << page << " uses picture " << c
                        << ", which no one draws";
                }
}

TEST(LanguageTables, EditorHelpLinesCarryAMarkerAndFitTheHelpBox)
{
    for (int l = 0; l < 4; ++l) {
        const std::vector<std::string> &help = tables(l).at("EDITOR_HELP");
        ASSERT_LE(help.size(), 200u) << languages[l];
        int height = 0;
        for (const std::string &line : help) {
            // The first character is a marker the help never shows, so an empty line has no text at
            // all.
            ASSERT_FALSE(line.empty()) << languages[l] << " EDITOR_HELP has an empty line";
            height += 12 + (line[0] == ':' ? 10 : 0);
            EXPECT_LE(text_width(102, line.substr(1)), 340) << languages[l] << " help: " << line;
        }
        // The help's handler gives its scroll box the height it draws (the start value is 1000);
        // a page much longer than that would be a wall of text to scroll through.
        EXPECT_LE(height, 1400) << languages[l] << " help is too long to scroll through";
    }
}
