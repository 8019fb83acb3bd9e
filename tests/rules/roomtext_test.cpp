// Room text: exact bytes, round trips, tolerant reading, refusals and the validation value.
#include <cstdlib>
#include <cstring>

#include "engine/files/file.h"
#include "helpers.h"

namespace {

using RoomText = RulesTest;

std::string text_of_room()
{
    char *t = room_to_text(puzzle);
    std::string s = t;
    free(t);
    return s;
}

int load_text(struct puzzle *p, const std::string &s)
{
    return load_room_from_text(p, s.c_str(), (int)s.size());
}

// The search goes on after the inserted text; without that, turning LF into CRLF would find the
// same LF again and never end. With a, LF, b the match at 1 moves the search to 1 + 2 = 3, the b.
// The from string must not be empty.
std::string replace_all(std::string s, const std::string &from, const std::string &to)
{
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}

const std::string hy = "-----------------------------\n";

TEST_F(RoomText, WrittenByteForByte)
{
    set_room({"0"});
    set_group(0, 0, 70);
    strcpy(puzzle->title, "T");
    strcpy(puzzle->author, "A");
    puzzle->wall = 1;
    puzzle->floor = 2;
    std::string expect =
        "[code]\nTitle: T\nAuthor: A\nDifficulty: 3\nWall: 1\nFloor: 2\nValidation: 0\n" + hy;
    for (int y = 0; y < 15; y++) {
        for (int x = 0; x < 15; x++) expect += (x == 0 && y == 0) ? "0 " : ". ";
        expect += "\n";
    }
    expect += hy + "Groups: 9FA    \n" + hy + "[/code]\n";
    EXPECT_EQ(text_of_room(), expect);

    auto *p = create_puzzle(15, 15);
    ASSERT_EQ(load_text(p, expect), 0);
    EXPECT_EQ(layer_get(p, 1, 0, 0), 70);
    destroy_puzzle(p);
}

TEST_F(RoomText, GroupLinesBreakAfterForty)
{
    Rows rows;
    for (int y = 0; y < 3; y++) rows.push_back("0.0.0.0.0.0.0.0");
    rows.push_back("0.0.0.0.0");
    rows[3] = "0.0.0.0.0";
    set_room(rows); // 8 + 8 + 8 + 5 = 29 blocks
    rows.push_back("0.0.0.0.0.0.0.0");
    rows.push_back("0.0.0.0");
    set_room(rows); // 29 + 8 + 4 = 41 blocks, groups 1..41
    std::string t = text_of_room();
    // Groups 1 to 40 fill the first line with one character each and group 41 alone goes to a
    // second. The padding differs: three spaces end the full line and four the last one.
    size_t g1 = t.find("Groups: ");
    size_t g2 = t.find("Groups: ", g1 + 1);
    ASSERT_NE(g2, std::string::npos);
    EXPECT_EQ(t.substr(g1 + 8 + 40, 4), "   \n");
    EXPECT_EQ(g2, g1 + 8 + 40 + 4);
    EXPECT_EQ(t.substr(g2 + 8 + 1, 5), "    \n");
    EXPECT_EQ(t.find("Groups: ", g2 + 1), std::string::npos);
}

// None of these pieces has a group number, so the Groups line is missing, but a line of four
// spaces still stands between the two hyphen lines.
TEST_F(RoomText, NoGroupsMeansNoGroupLine)
{
    set_room({"#wW"});
    std::string t = text_of_room();
    EXPECT_EQ(t.find("Groups:"), std::string::npos);
    EXPECT_NE(t.find(hy + "    \n" + hy + "[/code]\n"), std::string::npos);
}

TEST_F(RoomText, RoundTripKeepsGridLinksAndFields)
{
    set_room({"#####", "#@@@.", "#..@.", "0000.", "**ii.", "wfdstWFDST"},
             {{{1, 1}, {2, 1}, {3, 1}, {3, 2}}});
    set_group(0, 3, 200);
    set_group(1, 3, 200);
    set_group(2, 3, 99);
    set_group(3, 3, 99);
    strcpy(puzzle->title, "");
    strcpy(puzzle->author, "Someone with spaces ");
    puzzle->difficulty = 4;
    puzzle->wall = 7;
    puzzle->floor = 3;
    puzzle->validated = 1;
    // Layer 3 is not part of the text, so this value must come back as 0 in the loaded room.
    layer_put(puzzle, 3, 5, 5, 1);
    std::string path = temp_path("round.txt");
    ASSERT_EQ(save_room(puzzle, path.c_str()), 0);
    EXPECT_NE(read_file(path).find("Title: \nAuthor"), std::string::npos);

    // The second pass reads the room with CRLF line ends and with words before and after it; both
    // passes must give the same room.
    for (std::string variant : {"clean", "crlf"}) {
        std::string text = read_file(path);
        if (variant == "crlf")
            text = "Here is my room:\r\n" + replace_all(text, "\n", "\r\n") + "Have fun!\r\n";
        auto *p = create_puzzle(15, 15);
        ASSERT_EQ(load_text(p, text), 0) << variant;
        for (int y = 0; y < 15; y++)
            for (int x = 0; x < 15; x++) {
                int c = layer(0, x, y);
                EXPECT_EQ(layer_get(p, 0, x, y), c);
                bool linked = has_links(c);
                EXPECT_EQ(layer_get(p, 1, x, y), linked ? layer(1, x, y) : 0) << x << "," << y;
                EXPECT_EQ(layer_get(p, 2, x, y), linked ? layer(2, x, y) : 0) << x << "," << y;
                EXPECT_EQ(layer_get(p, 3, x, y), 0);
            }
        EXPECT_STREQ(p->title, "");
        EXPECT_STREQ(p->author, "Someone with spaces ");
        EXPECT_EQ(p->difficulty, 4);
        EXPECT_EQ(p->wall, 7);
        EXPECT_EQ(p->floor, 3);
        EXPECT_EQ(p->validated, 1);
        EXPECT_EQ(p->validation, generate_validation_hash(puzzle));
        destroy_puzzle(p);
    }

    puzzle->validated = 0;
    ASSERT_EQ(save_room(puzzle, path.c_str()), 0);
    EXPECT_NE(read_file(path).find("Validation: 0\n"), std::string::npos);
    auto *p = create_puzzle(15, 15);
    ASSERT_EQ(load_room(p, path.c_str()), 0);
    EXPECT_EQ(p->validated, 0);
    destroy_puzzle(p);
}

// Titles and authors that hold the other keys' words read back as they were written.
TEST_F(RoomText, TitlesAndAuthorsRoundTrip)
{
    struct Case {
        // These values hold key names and even the separator line. A reader that looked for keys
        // at any place would end a title after "Who?", and one that took the author's hyphens for
        // the separator would start the grid too early.
        const char *title, *author;
    } cases[] = {
        {"", "Someone with spaces "},
        {"Who? Author: me", "me"},
        {"Title: twice", "Author: Difficulty: 3 Wall: 9"},
        {"Floor: 2 Validation: ff", "-----------------------------"},
    };
    set_room({"w.W"});
    for (const Case &c : cases) {
        strcpy(puzzle->title, c.title);
        strcpy(puzzle->author, c.author);
        puzzle->difficulty = 2;
        puzzle->wall = 3;
        puzzle->floor = 4;
        char *text = room_to_text(puzzle);
        auto *p = create_puzzle(15, 15);
        ASSERT_EQ(load_text(p, text), 0) << c.title;
        EXPECT_STREQ(p->title, c.title);
        EXPECT_STREQ(p->author, c.author);
        EXPECT_EQ(p->difficulty, 2) << c.title;
        EXPECT_EQ(p->wall, 3) << c.title;
        EXPECT_EQ(p->floor, 4) << c.title;
        EXPECT_EQ(layer_get(p, 0, 2, 0), CODE_CHOC_W) << c.title;
        destroy_puzzle(p);
        free(text);
    }
}

TEST_F(RoomText, AnyEditLosesTheValidation)
{
    set_room({"#####", "#w.W#", "#.0.#", "#@@.#"}, {{{1, 3}, {2, 3}}});
    puzzle->validated = 1;
    std::string text = text_of_room();
    auto *p = create_puzzle(15, 15);
    ASSERT_EQ(load_text(p, text), 0);
    EXPECT_EQ(p->validated, 1);

    char other[40];
    snprintf(other, sizeof other, "Validation: %x\n", p->validation + 1);
    std::string bad =
        text.substr(0, text.find("Validation: ")) + other + text.substr(text.find(hy));
    // A wrong validation value is no reason to refuse the room: it loads, but as not validated.
    ASSERT_EQ(load_text(p, bad), 0);
    EXPECT_EQ(p->validated, 0);

    // Every single-cell change of every cell to every other code changes the hash.
    uint32_t h = generate_validation_hash(puzzle);
    static const int codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15, 16, 20, 21, 22};
    int same = 0;
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            // Each of the 225 cells is tried with the 15 codes it does not hold, 3375 rooms in
            // all, and is put back before the next cell, so each room differs from the original in
            // one cell.
            int old = layer(0, x, y);
            for (int c : codes) {
                if (c == old) continue;
                layer_put(puzzle, 0, x, y, c);
                if (generate_validation_hash(puzzle) == h) same++;
            }
            layer_put(puzzle, 0, x, y, old);
        }
    EXPECT_EQ(same, 0);

    // A grid line is 31 bytes and a cell 2, so grid + 31 + 4 is row 1, column 2, the gap between w
    // and W. The text still carries the old validation value, which no longer fits the edited
    // grid.
    size_t grid = text.find(hy) + hy.size();
    std::string edited = text;
    ASSERT_EQ(edited[grid + 31 + 4], '.');
    edited[grid + 31 + 4] = '#';
    ASSERT_EQ(load_text(p, edited), 0);
    EXPECT_EQ(p->validated, 0);
    destroy_puzzle(p);
}

TEST_F(RoomText, LongFieldsAreCutAndReadBackTheSame)
{
    set_room({});
    std::string text = text_of_room();
    // An author ends at the line feed: the 254 letters a are kept whole, and the line of b after
    // them is skipped without a refusal.
    std::string author = std::string(254, 'a') + "\n" + std::string(10, 'b');
    text = replace_all(text, "Author: Anon.", "Author: " + author);
    auto *p = create_puzzle(15, 15);
    ASSERT_EQ(load_text(p, text), 0);
    EXPECT_EQ(std::string(p->author), std::string(254, 'a'));
    copy_puzzle(puzzle, p);
    auto *q = create_puzzle(15, 15);
    ASSERT_EQ(load_text(q, text_of_room()), 0);
    EXPECT_STREQ(q->author, p->author);
    destroy_puzzle(p);
    destroy_puzzle(q);
}

// The text uses Validation: 0 for a room that is not validated, so a real hash of 0 could not be
// told from it.
TEST_F(RoomText, HashIsNeverZero)
{
    set_room({});
    EXPECT_NE(generate_validation_hash(puzzle), 0u);
}

TEST_F(RoomText, HeaderNumbers)
{
    struct Case {
        const char *difficulty;
        int index;
    } cases[] = {{"9", 4}, {"0", 0}, {"-4", 0}, {"1", 0}, {"3", 2}, {"5", 4}, {"x", 1}};
    set_room({});
    std::string text = text_of_room();
    // Header numbers 1 to 5 become 0 to 4 and are held in that range, so 9 gives 4 and -4 gives 0.
    // Text that is not a number leaves the field as it was, here the 1 set before loading.
    for (auto &c : cases) {
        auto *p = create_puzzle(15, 15);
        p->difficulty = 1;
        ASSERT_EQ(load_text(p, replace_all(text, "Difficulty: 3",
                                           std::string("Difficulty: ") + c.difficulty)),
                  0);
        EXPECT_EQ(p->difficulty, c.index) << c.difficulty;
        destroy_puzzle(p);
    }
    auto *p = create_puzzle(15, 15);
    p->wall = 5;
    ASSERT_EQ(load_text(p, replace_all(text, "Wall: 0", "Wall: none")), 0);
    EXPECT_EQ(p->wall, 5);
    destroy_puzzle(p);
}

TEST_F(RoomText, Refusals)
{
    set_room({"0"});
    std::string text = text_of_room();
    std::string missing_key = replace_all(text, "Floor: ", "Flr: ");
    // The keys must come in their order. Tmp keeps the two apart during the swap; changing Title
    // straight to Author would leave two Author lines that the next replacement could not tell
    // apart.
    std::string swapped = replace_all(replace_all(text, "Title: ", "Tmp: "), "Author: ", "Title: ");
    swapped = replace_all(swapped, "Tmp: ", "Author: ");
    std::string short_grid = text.substr(0, text.find(hy) + hy.size() + 100);
    for (auto &bad : {missing_key, swapped, short_grid, std::string("")}) {
        auto *p = create_puzzle(15, 15);
        EXPECT_EQ(load_text(p, bad), 1);
        destroy_puzzle(p);
    }
    auto *p = create_puzzle(15, 15);
    EXPECT_EQ(load_room(p, temp_path("does-not-exist.txt").c_str()), 1);
    destroy_puzzle(p);
}

TEST_F(RoomText, LongSurroundingTextAndTheSizeBound)
{
    set_room({"0.@"}, {{{2, 0}}});
    set_group(0, 0, 5);
    std::string room = text_of_room();
    std::string path = temp_path("long.txt");
    write_file(path, std::string(20000, 'x') + "\n" + room);
    auto *p = create_puzzle(15, 15);
    ASSERT_EQ(load_room(p, path.c_str()), 0);
    EXPECT_EQ(layer_get(p, 1, 0, 0), 5);
    EXPECT_EQ(layer_get(p, 0, 2, 0), CODE_SNAKE);
    // The room itself is whole, but the text before it already fills the bound, so the file is too
    // large and is refused.
    write_file(path, std::string(RULES_MAX_TEXT_FILE, 'x') + "\n" + room);
    EXPECT_EQ(load_room(p, path.c_str()), 1);
    destroy_puzzle(p);
}

TEST_F(RoomText, FailedSaveKeepsTheOldFile)
{
    set_room({"0"});
    std::string path = temp_path("keep.txt");
    write_file(path, "old room");
    EXPECT_EQ(save_room(puzzle, (temp_path("no-such-folder") + "/x.txt").c_str()), 1);
    ruko_replace_fail_countdown = 2;
    EXPECT_EQ(save_room(puzzle, path.c_str()), 1);
    ruko_replace_fail_countdown = 0;
    EXPECT_EQ(read_file(path), "old room");
}

TEST_F(RoomText, CharacterMapping)
{
    // The two lists are paired by position. The codes have gaps, such as 8 to 11, and a code in a
    // gap gives ?. The zero that ends a string is not a cell, though strchr over these characters
    // would find it.
    const char *chars = ".#wfdst@WFDST0*i";
    const int codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15, 16, 20, 21, 22};
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(ascii_to_code(chars[i]), codes[i]);
        EXPECT_EQ(code_to_ascii(codes[i]), chars[i]);
    }
    EXPECT_EQ(ascii_to_code('?'), -1);
    EXPECT_EQ(ascii_to_code(0), -1);
    EXPECT_EQ(code_to_ascii(9), '?');
}

TEST(RoomPaths, Helpers)
{
    // fix_path_string adds a slash unless the path ends in one or in a backslash. strip_last_part
    // ignores a closing separator and cuts the last name, so /a/b and /a/b/ both give /a/; with no
    // separator, C:x is cut after the colon.
    struct Case {
        const char *in, *fixed, *stripped;
    } cases[] = {
        {"", "/", ""},
        {"/a/b", "/a/b/", "/a/"},
        {"/a/b/", "/a/b/", "/a/"},
        {"C:\\rooms\\", "C:\\rooms\\", "C:\\"},
        {"C:x", "C:x/", "C:"},
        {"/", "/", "/"},
    };
    for (auto &c : cases) {
        char a[1100], b[1100];
        strcpy(a, c.in);
        fix_path_string(a);
        EXPECT_STREQ(a, c.fixed) << c.in;
        strcpy(b, c.in);
        strip_last_part(b);
        EXPECT_STREQ(b, c.stripped) << c.in;
    }
}

} // namespace
