// The room editor in the test process: strokes and groups, snakes, undo, the room fields and
// keys, leaving, thumbnails, and the browser's lists, names, overwrites and clipboard.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/ruko.h"
#include "game/editor/browser.h"
#include "game/editor/editor.h"
#include "game/editor/paint.h"
#include "game/editor/thumbnails.h"
#include "game/play/colours.h"
#include "game/play/startup.h"
#include "game/rules/moves.h"
#include "game/rules/puzzle.h"
#include "game/rules/roomtext.h"
#include "tests/editor/editor_support.h"
#include "tests/play/game_archive.h"

namespace fs = std::filesystem;
using namespace editor_test;

namespace {

// Each test gets the fixture's scratch home and a fresh maped_init, with maped_exit afterwards.
// The editor keeps its state in globals such as puzzle, maped_mode, action_item and loadsave_path,
// so a test sets those, calls the editor's own handlers and process functions, and reads the
// globals or the written files back. The class name is also the suite name, so it ends up in the
// folder name that scratch_home builds.
class Editor : public EditorFixture {};

// Paints one stroke of the brush over the cells, one held message per cell, as a drag does.
void stroke(int code, const std::vector<std::pair<int, int>> &cells)
{
    selected_piece = code;
    // A zeroed element on the stack stands in for the board's element; the handler is called
    // directly, so the GUI pool is not involved.
    guie board{};
    // Maps a cell number to the middle of that cell in pixels, so rounding cannot land the pointer
    // on a neighbour: cell 2 gives two and a half cells from the board's edge.
    auto at = [](int c) { return c * MAPED_CELL + MAPED_CELL / 2; };
    // The list must hold at least one cell, since the press takes its place from cells[0]. That
    // cell then gets a held message as well, as it would when a button goes down and stays down.
    vhand_room_editor(&board, MAPED_BOARD_X + at(cells[0].first),
                      MAPED_BOARD_Y + at(cells[0].second), 1, GUI_PRESS);
    for (auto [x, y] : cells)
        vhand_room_editor(&board, MAPED_BOARD_X + at(x), MAPED_BOARD_Y + at(y), 1, GUI_HELD);
    // The release ends the stroke. It is sent at 0, 0 rather than at the last cell, and callers
    // count pieces only after it, because that is when split groups are renumbered.
    vhand_room_editor(&board, 0, 0, 0, GUI_RELEASE);
}

// The pieces of a code in the room: cells of that code joined by the rules' own grouping.
int pieces_of(int code)
{
    // Cells of pieces already counted. With one piece on (2,2) and (3,2), the scan counts it at
    // (2,2), stores both cells here, and passes over (3,2).
    std::set<std::pair<int, int>> seen;
    int n = 0;
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            if (layer_get(puzzle, 0, x, y) != code || seen.count({x, y})) continue;
            n++;
            // The group comes back as the nonzero pixels of group_bmp. Every call uses the same
            // bitmap, so its cells are copied into seen before the scan goes on.
            find_group(group_bmp, x, y);
            for (int j = 0; j < 15; j++)
                for (int i = 0; i < 15; i++)
                    if (ruko_getpixel(group_bmp, i, j)) seen.insert({i, j});
        }
    return n;
}

} // namespace

TEST_F(Editor, StrokesMakePiecesAndTheReleaseRepairsThem)
{
    struct Case {
        const char *what;
        // Put straight into layer 0 before the strokes, so they carry no stroke of their own.
        std::vector<std::pair<int, int>> walls;
        std::vector<std::vector<std::pair<int, int>>> strokes;
        int pieces;
    };
    // In the gap case (2,2) and (4,2) belong to one stroke, but the wall at (3,2) keeps them
    // apart, so two pieces are expected. In the last case the second stroke takes (3,2) from the
    // first, leaving (2,2) alone beside a piece of (3,2) and (3,3): again two.
    const Case cases[] = {
        {"one stroke", {}, {{{2, 2}, {3, 2}, {4, 2}}}, 1},
        {"two touching strokes", {}, {{{2, 2}, {3, 2}}, {{4, 2}, {5, 2}}}, 2},
        {"a stroke across a wall gap", {{3, 2}}, {{{2, 2}, {4, 2}}}, 2},
        {"a second stroke over the first", {}, {{{2, 2}, {3, 2}}, {{3, 2}, {3, 3}}}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All cases paint in the same puzzle, so pieces left from the case before would be counted
        // too.
        clear_layers();
        for (auto [x, y] : c.walls) layer_put(puzzle, 0, x, y, CODE_WALL);
        for (const auto &s : c.strokes) stroke(CODE_BLOCK, s);
        EXPECT_EQ(pieces_of(CODE_BLOCK), c.pieces);
    }
    // Before the release a stroke across the gap holds one number on both sides.
    clear_layers();
    layer_put(puzzle, 0, 3, 2, CODE_WALL);
    selected_piece = CODE_BLOCK;
    // The stroke is run by hand here, because stroke() always sends the release and layer 1 has to
    // be read before that.
    begin_stroke();
    paint_cell(2, 2);
    paint_cell(4, 2);
    EXPECT_EQ(layer_get(puzzle, 1, 2, 2), layer_get(puzzle, 1, 4, 2));
    // Ending the stroke is what gives the two unconnected sides different group numbers.
    end_stroke();
    EXPECT_NE(layer_get(puzzle, 1, 2, 2), layer_get(puzzle, 1, 4, 2));
    // Every stroke takes the validated standing away and counts as a change.
    puzzle->validated = 1;
    // Both flags start at the opposite of the value expected below, so a stroke that left either
    // one alone would fail.
    unsaved_changes_exist = 0;
    stroke(CODE_WALL, {{0, 0}});
    EXPECT_EQ(puzzle->validated, 0);
    EXPECT_EQ(unsaved_changes_exist, 1);
}

TEST_F(Editor, FindFreeGroupTakesTheSmallestUnusedNumber)
{
    clear_layers();
    // Every empty cell holds 0, so 1 is the first free number.
    EXPECT_EQ(find_free_group(), 1);
    layer_put(puzzle, 0, 1, 1, CODE_BLOCK);
    layer_put(puzzle, 1, 1, 1, 1);
    layer_put(puzzle, 0, 2, 1, CODE_ICE);
    layer_put(puzzle, 1, 2, 1, 2);
    // The block holds 1 and the ice holds 2, so 3 is the smallest number left, whatever the kind
    // of piece that uses a number.
    EXPECT_EQ(find_free_group(), 3);
    // Fills layer 1 row by row, so i = 16 goes to (1,1). Layer 0 is still empty apart from two
    // cells, which shows that a number counts as used even where no piece stands.
    for (int i = 0; i < 225; i++) layer_put(puzzle, 1, i % 15, i / 15, i);
    // Numbers 0..224 are held; the first free is 225.
    EXPECT_EQ(find_free_group(), 225);
}

TEST_F(Editor, SnakesAreDrawnFromTheHeadAndExtendedAtTheTail)
{
    struct Case {
        const char *what;
        std::vector<std::vector<std::pair<int, int>>> drags;
        int snakes;
        int length_of_first; // cells of the snake that holds the first drag's first cell
    };
    // In the second case the new drag starts at (6,3), right below the tail at (6,2), so its two
    // cells join the five to make 7. In the third it starts at (2,8), next to no snake cell, so a
    // second snake appears and the first keeps its 5.
    const Case cases[] = {
        {"five cells", {{{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}}}, 1, 5},
        {"extended at its tail",
         {{{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}}, {{6, 3}, {6, 4}}},
         1,
         7},
        {"a new drag elsewhere",
         {{{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}}, {{2, 8}, {3, 8}, {4, 8}}},
         2,
         5},
        {"round a corner", {{{2, 2}, {2, 3}, {3, 3}, {3, 4}}}, 1, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clear_layers();
        ruko_clear_bitmap(snake_bmp);
        for (const auto &d : c.drags) stroke(CODE_SNAKE, d);
        EXPECT_EQ(pieces_of(CODE_SNAKE), c.snakes);
        auto [hx, hy] = c.drags[0][0];
        // pieces_of has just left the last piece it found in group_bmp, so the first snake's group
        // has to be found again before its cells are counted.
        find_group(group_bmp, hx, hy);
        int n = 0;
        // Comparing with 0 makes each cell count once, whatever pixel value marks it.
        for (int j = 0; j < 15; j++)
            for (int i = 0; i < 15; i++) n += ruko_getpixel(group_bmp, i, j) != 0;
        EXPECT_EQ(n, c.length_of_first);
        // The first cell is the head: nothing toward a head beyond it.
        EXPECT_EQ(layer_get(puzzle, 1, hx, hy), 0);
        // The head expected is that of the first drag, even in the case where a later drag began
        // at (2,8). The check therefore comes after find_group was called on the first drag's
        // cell.
        EXPECT_EQ(snake_head_x, hx);
        EXPECT_EQ(snake_head_y, hy);
    }
}

TEST_F(Editor, UndoExchangesSoTwiceRestores)
{
    clear_layers();
    stroke(CODE_WALL, {{1, 1}});
    stroke(CODE_ANIMAL_W, {{5, 5}});
    // Buttons and shortcuts leave a command in action_item and process_action_item carries it out;
    // setting it by hand runs the same path without a mouse or a key.
    action_item = MAPED_CMD_UNDO;
    process_action_item();
    EXPECT_EQ(layer_get(puzzle, 0, 5, 5), CODE_EMPTY);
    EXPECT_EQ(layer_get(puzzle, 0, 1, 1), CODE_WALL);
    // With a history of several steps this second undo would remove the wall at (1,1). There is
    // one step only, swapped with the present room, so the animal returns and the wall stays.
    action_item = MAPED_CMD_UNDO;
    process_action_item();
    EXPECT_EQ(layer_get(puzzle, 0, 5, 5), CODE_ANIMAL_W);
    EXPECT_EQ(layer_get(puzzle, 0, 1, 1), CODE_WALL);
}

TEST_F(Editor, LeavingWithUnsavedChangesAsksFirst)
{
    struct Case {
        const char *what;
        bool changed;
        int answer; // 0 none, else the dialog's command
        bool leaves;
    };
    const Case cases[] = {
        {"no changes leave at once", false, 0, true},
        {"changes ask, OK leaves", true, MAPED_CMD_OK, true},
        {"changes ask, Cancel stays", true, MAPED_CMD_CANCEL, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A case that leaves sets quit_maped to 1, which would otherwise carry over into the next
        // case.
        quit_maped = 0;
        maped_mode = maped_mode2 = 0;
        unsaved_changes_exist = c.changed;
        action_item = MAPED_CMD_LEAVE;
        process_action_item();
        if (c.changed) {
            EXPECT_EQ(quit_maped, 0);
            EXPECT_EQ(maped_mode, MAPED_DIALOG);
            EXPECT_EQ(maped_mode2, MAPED_MSG_UNSAVED);
            // The dialog's answer travels through action_item like any other command; what it
            // means depends on the message in maped_mode2.
            action_item = c.answer;
            process_action_item();
        }
        EXPECT_EQ(quit_maped, c.leaves ? 1 : 0);
        if (!c.leaves) { EXPECT_EQ(maped_mode, MAPED_EDIT); }
    }
}

TEST_F(Editor, TypedLettersGoToAnOpenFieldOnly)
{
    struct Case {
        const char *what;
        int mode;         // the screen
        bool title_field; // a title field is open
        int key;
        int grid_after; // show_grid starts at 1
        const char *title_after;
    };
    // Pairs the same letters with and without an open field. A letter that goes to a field must
    // not also act as a shortcut, so show_grid stays 1 in those rows.
    const Case cases[] = {
        {"g on the board toggles the grid", MAPED_EDIT, false, 'g', 0, "Untitled"},
        {"G too", MAPED_EDIT, false, 'G', 0, "Untitled"},
        {"g in the title field is a letter", MAPED_EDIT, true, 'g', 1, "Untitledg"},
        {"g in the file name field is a letter", MAPED_LOAD, false, 'g', 1, "Untitled"},
        {"u in the file name field does not undo", MAPED_LOAD, false, 'u', 1, "Untitled"},
        {"u in the title field does not undo", MAPED_EDIT, true, 'u', 1, "Untitledu"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::snprintf(puzzle->title, sizeof puzzle->title, "Untitled");
        show_grid = 1;
        loadsave_filename[0] = 0;
        maped_mode = c.mode;
        maped_mode2 = 0;
        // release_over_field looks its element up in the GUI pool, so the interface for this mode
        // has to exist before the field can be opened.
        maped_generate_interface();
        if (c.title_field) release_over_field(0);
        type_key(c.key);
        // The first call reads the key and the second runs any command it led to. Both are needed,
        // or a letter wrongly taken as undo would go unnoticed.
        maped_process_keys();
        process_action_item();
        // Return closes the field, and the title is read only after the frame that handles it.
        if (c.title_field) {
            type_key(13);
            maped_frame_after_events();
        }
        EXPECT_EQ(show_grid, c.grid_after);
        EXPECT_STREQ(puzzle->title, c.title_after);
        if (c.mode == MAPED_LOAD) {
            // The name was emptied above, so the typed letter must be its first character.
            EXPECT_EQ(loadsave_filename[0], c.key);
            EXPECT_EQ(maped_mode, MAPED_LOAD);
        }
    }
}

TEST_F(Editor, FieldsCycleAndTheTitleFieldKeepsWhatIsTyped)
{
    int start = puzzle->difficulty;
    // Five steps bring the difficulty back to where it began, so it runs from 0 to 4; the sixth is
    // checked modulo 5 because the starting value is not fixed here.
    for (int i = 0; i < 5; i++) release_over_field(2);
    EXPECT_EQ(puzzle->difficulty, start);
    release_over_field(2);
    EXPECT_EQ(puzzle->difficulty, (start + 1) % 5);
    // Wall and floor are compared with 0 instead of a remembered start, so this relies on both
    // being 0 when the test begins. The wall comes round after 5 steps, the floor after 12.
    for (int i = 0; i < 5; i++) release_over_field(3);
    EXPECT_EQ(puzzle->wall, 0);
    for (int i = 0; i < 12; i++) release_over_field(4);
    EXPECT_EQ(puzzle->floor, 0);
    release_over_field(4);
    EXPECT_EQ(puzzle->floor, 1);
    // Author: typed, Backspace, Return.
    release_over_field(1);
    // Five Backspaces empty the field, which is enough only while the author it opens with has at
    // most five characters. Then "Beax" loses its x to the sixth Backspace, and Return keeps
    // "Bea". All the keys wait in the buffer and are handled in a single frame.
    for (int k : {8, 8, 8, 8, 8, int('B'), int('e'), int('a'), int('x'), 8, 13}) type_key(k);
    maped_frame_after_events();
    EXPECT_STREQ(puzzle->author, "Bea");
    // -1 means that no text field is open.
    EXPECT_EQ(text_field_i, -1);
    // Escape in a field drops what was typed there.
    release_over_field(0);
    for (int k : {int('Z'), 27}) type_key(k);
    maped_frame_after_events();
    EXPECT_STREQ(puzzle->title, "Untitled");
    EXPECT_EQ(quit_maped, 0) << "Escape in a field must not leave the editor";
}

TEST_F(Editor, ThumbnailsColourEachCellByItsCode)
{
    clear_layers();
    // The arguments are the room, the slot and the colour for empty cells. Slot n takes rows 15 *
    // n to 15 * n + 14 of thumbs_bmp, one pixel per cell.
    generate_thumbnail(puzzle, 0, 80);
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) ASSERT_EQ(ruko_getpixel(thumbs_bmp, x, y), 80);
    struct Case {
        int code, colour;
    };
    // The codes 9 and 200 have no name here and are expected to come out as 0, so an unexpected
    // code in a room still gives a defined colour.
    const Case cases[] = {{CODE_WALL, 32},
                          {CODE_ANIMAL_W, 41},
                          {CODE_ANIMAL_F, 9},
                          {CODE_ANIMAL_D, 23},
                          {CODE_ANIMAL_S, 55},
                          {CODE_ANIMAL_T, 40},
                          {CODE_SNAKE, 127},
                          {CODE_CHOC_W, 38},
                          {CODE_CHOC_F, 6},
                          {CODE_CHOC_D, 18},
                          {CODE_CHOC_S, 53},
                          {CODE_BLOCK, 64},
                          {CODE_MAGIC, 61},
                          {CODE_ICE, 15},
                          {CODE_TURKISH, 0},
                          {9, 0},
                          {200, 0}};
    for (const Case &c : cases) {
        // Each case overwrites the same cell, so only its own code is on show. Slot 1023 is the
        // last one: it starts at row 15345, and cell row 6 is bitmap row 15351.
        layer_put(puzzle, 0, 4, 6, c.code);
        generate_thumbnail(puzzle, 1023, 80);
        EXPECT_EQ(ruko_getpixel(thumbs_bmp, 4, 15 * 1023 + 6), c.colour) << "code " << c.code;
        EXPECT_EQ(ruko_getpixel(thumbs_bmp, 5, 15 * 1023 + 6), 80);
    }
    // Slot 1024 is past the bitmap: nothing is drawn and nothing breaks.
    std::vector<uint8_t> before(thumbs_bmp->line[15 * 1023], thumbs_bmp->line[15 * 1023] + 15 * 15);
    // Colour 7 differs from the 80 already in slot 1023, so a draw that strayed into that slot
    // would change the bytes compared.
    generate_thumbnail(puzzle, 1024, 7);
    generate_thumbnail(puzzle, -1, 7);
    // Copies 225 bytes onward from the first row's pointer, which needs the bitmap's rows to lie
    // one after another in memory.
    std::vector<uint8_t> after(thumbs_bmp->line[15 * 1023], thumbs_bmp->line[15 * 1023] + 15 * 15);
    EXPECT_EQ(before, after);
}

// Uses TEST rather than the fixture, since comparing two strings needs no home folder, archive or
// editor.
TEST(EditorNames, FileManagerOrder)
{
    struct Case {
        const char *a, *b;
        int sign;
    };
    // Runs of digits compare by value, so 2 comes before 10, and letter case is ignored. When the
    // values are equal, as in "a1b" and "a01b", the one without the leading zero comes first.
    const Case cases[] = {
        {"room2.txt", "room10.txt", -1},
        {"Room2", "room10", -1},
        {"apple", "Banana", -1},
        {"b", "B", 0},
        {"a1b", "a01b", -1},
        {"x9", "x10", -1},
        {"same", "same", 0},
        {"abc", "ab", 1},
        {"..", ".", 1},
    };
    for (const Case &c : cases) {
        int r = natural_compare(c.a, c.b);
        // Only the sign of the result matters, so it is reduced to -1, 0 or 1 first: a result of
        // -7 becomes 0 - 1 = -1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST_F(Editor, BrowserListsRoomsTwoFilesAFrame)
{
    fs::path dir = folder("list");
    write(dir / "Room10.txt", room_text("Ten"));
    write(dir / "room2.txt", room_text("Two"));
    write(dir / "room1.txt", room_text("One"));
    write(dir / "notes.txt", "just a shopping list\n");
    // The length is given because the text holds null bytes, which would otherwise cut it short.
    // Twelve covers the eleven bytes written out and the literal's own closing null.
    write(dir / "picture.bin", std::string("\x89PNG\r\n\x1a\n\0\0\0", 12));
    fs::create_directory(dir / "Sub2");
    fs::create_directory(dir / "sub10");
    open_browser(MAPED_LOAD, dir);
    // Before any checking, every plain file counts, whether or not it is a room; the two folders
    // do not.
    EXPECT_EQ(nfiles0, 5);
    // Two files are checked per frame, so five files take three frames: 2, 2 and 1.
    for (int frame = 0; frame < 3; frame++) browser_frame();
    EXPECT_EQ(nfiles, 3);
    EXPECT_STREQ(file_name[0], "room1.txt");
    EXPECT_STREQ(file_name[1], "room2.txt");
    EXPECT_STREQ(file_name[2], "Room10.txt");
    // The two dot entries count as folders and come first; the others follow in natural order, so
    // Sub2 stands before sub10.
    ASSERT_EQ(ndirectories, 4);
    EXPECT_STREQ(dir_name[0], ".");
    EXPECT_STREQ(dir_name[1], "..");
    EXPECT_STREQ(dir_name[2], "Sub2");
    EXPECT_STREQ(dir_name[3], "sub10");
    // Five files: no progress bar (it shows only for more than 40).
    EXPECT_FALSE(progress_bar_shown());
    // The thumbnail of the first room is its grid: a wall in the corner.
    EXPECT_EQ(ruko_getpixel(thumbs_bmp, 0, 0), 32);
    // room_text sets only the corner wall, so the cell at (1,1) shows the colour the browser uses
    // for empty cells.
    EXPECT_EQ(ruko_getpixel(thumbs_bmp, 1, 1), 80);
}

TEST_F(Editor, BrowserShowsProgressOverFortyFiles)
{
    fs::path dir = folder("many");
    // 45 is just over the limit of 40, so the bar is due while files remain to be checked.
    for (int i = 0; i < 45; i++) write(dir / ("r" + std::to_string(i) + ".txt"), room_text("R"));
    open_browser(MAPED_LOAD, dir);
    browser_frame();
    EXPECT_TRUE(progress_bar_shown());
    // One frame has checked 2 files; 23 more make room for 46, which covers the remaining 43. The
    // bar must go once the list is complete.
    for (int frame = 0; frame < 23; frame++) browser_frame();
    EXPECT_EQ(nfiles, 45);
    EXPECT_FALSE(progress_bar_shown());
}

TEST_F(Editor, BrowserMarksRoomsWithASolutionFile)
{
    fs::path dir = folder("solved");
    write(dir / "a.txt", room_text("A"));
    write(dir / "b.txt", room_text("B"));
    // The solution file's name is the room's full file name, extension included, with
    // "_solution.txt" added.
    write(dir / "a.txt_solution.txt", "[code]\nQuillmoor Recording\n[/code]\n");
    open_browser(MAPED_LOAD, dir);
    for (int frame = 0; frame < 3; frame++) browser_frame();
    // Three files lie in the folder but two are listed: the solution file marks its room and is no
    // entry itself.
    ASSERT_EQ(nfiles, 2);
    EXPECT_STREQ(file_name[0], "a.txt");
    EXPECT_EQ(file_state[0], 1);
    EXPECT_EQ(file_state[1], 0);
}

TEST_F(Editor, BrowserWalksUpByNameAndByChoosingDotDotTwice)
{
    fs::path dir = folder("walk");
    fs::create_directories(dir / "inner");
    // loadsave_path ends in a slash, so the expected paths need one too.
    std::string parent = dir.string() + "/";
    std::string inner = (dir / "inner").string() + "/";
    // "../" typed in the name field and confirmed.
    open_browser(MAPED_LOAD, dir / "inner");
    set_name("../");
    process_filename();
    EXPECT_EQ(std::string(loadsave_path), parent);
    EXPECT_EQ(loadsave_filename[0], 0);
    // ".." pressed twice in the folder list.
    open_browser(MAPED_LOAD, dir / "inner");
    // List 1 is the folder list. A press on a row puts its name in the name field, and a second
    // press on the same name confirms it.
    press_row(1, "..");
    EXPECT_STREQ(loadsave_filename, "..");
    EXPECT_EQ(std::string(loadsave_path), inner) << "the first press only names it";
    press_row(1, "..");
    EXPECT_EQ(std::string(loadsave_path), parent);
    // And into a folder by its name.
    open_browser(MAPED_LOAD, dir);
    // A name that matches a folder is walked into rather than opened as a room.
    set_name("inner");
    process_filename();
    EXPECT_EQ(std::string(loadsave_path), inner);
}

TEST_F(Editor, SavingOverAFileAsksAndCancelLeavesItAlone)
{
    fs::path dir = folder("over");
    write(dir / "mine.txt", "the old text\n");
    std::snprintf(puzzle->title, sizeof puzzle->title, "New room");
    open_browser(MAPED_SAVE, dir);
    set_name("mine.txt");
    // This is the command for confirming the name in the save browser. Since the file exists,
    // nothing is written yet and the question comes up instead.
    action_item = MAPED_CMD_SAVE_NAME;
    process_action_item();
    EXPECT_EQ(maped_mode, MAPED_DIALOG);
    EXPECT_EQ(maped_mode2, MAPED_MSG_EXISTS);
    action_item = MAPED_CMD_CANCEL;
    process_action_item();
    EXPECT_EQ(maped_mode, MAPED_EDIT);
    EXPECT_EQ(read(dir / "mine.txt"), "the old text\n");
    // OK saves over it: the file is the room text, byte for byte.
    open_browser(MAPED_SAVE, dir);
    set_name("mine.txt");
    // Calls the name handling directly rather than through the command; it stops at the same
    // question, which the OK below answers.
    process_filename();
    action_item = MAPED_CMD_OK;
    process_action_item();
    EXPECT_EQ(maped_mode2, MAPED_MSG_SAVED);
    // room_to_text hands over memory that the caller must release with free.
    char *text = room_to_text(puzzle);
    EXPECT_EQ(read(dir / "mine.txt"), std::string(text));
    std::free(text);
    EXPECT_EQ(unsaved_changes_exist, 0);
    EXPECT_EQ(std::string(puzzle->filename), (dir / "mine.txt").string());
}

TEST_F(Editor, AFailedSaveSaysSoAndKeepsTheOldFile)
{
    fs::path dir = folder("locked");
    write(dir / "kept.txt", "old\n");
    // A folder the game cannot write into (root ignores the mode, so a file stands in as the
    // folder part of the name).
    write(dir / "plain", "x");
    open_browser(MAPED_SAVE, dir);
    // "plain" is a file, so no path below it can be opened, not even by root, and the save has to
    // fail.
    set_name("plain/room.txt");
    process_filename();
    EXPECT_EQ(maped_mode, MAPED_DIALOG);
    EXPECT_EQ(maped_mode2, MAPED_MSG_NOT_SAVED);
    EXPECT_EQ(read(dir / "kept.txt"), "old\n");
}

TEST_F(Editor, OpeningLoadsTheRoomAndAFailureKeepsTheOldOne)
{
    fs::path dir = folder("open");
    write(dir / "good.txt", room_text("Good one"));
    // This text starts like a room but has neither a grid nor the closing tag, so reading it must
    // fail part way without touching the room being edited.
    write(dir / "bad.txt", "[code]\nTitle: broken\n");
    std::snprintf(puzzle->title, sizeof puzzle->title, "Mine");
    open_browser(MAPED_LOAD, dir);
    set_name("bad.txt");
    process_filename();
    EXPECT_EQ(maped_mode, MAPED_LOAD) << "the browser stays open";
    EXPECT_STREQ(puzzle->title, "Mine");
    // The browser is still open after the failure, so another name can be tried without opening it
    // again.
    set_name("good.txt");
    process_filename();
    EXPECT_EQ(maped_mode, MAPED_EDIT);
    EXPECT_STREQ(puzzle->title, "Good one");
    // Loading also records the full path, which is where a later Ctrl+S writes.
    EXPECT_EQ(std::string(puzzle->filename), (dir / "good.txt").string());
}

TEST_F(Editor, ClipboardWithoutARoomLeavesRoomAndBrowser)
{
    clipboard_holds("Hello, this is not a room.\n");
    fs::path dir = folder("clip");
    std::snprintf(puzzle->title, sizeof puzzle->title, "Mine");
    // Title and wall mark the present room, so a paste that replaced either part of it would show.
    layer_put(puzzle, 0, 3, 3, CODE_WALL);
    open_browser(MAPED_LOAD, dir);
    action_item = MAPED_CMD_FROM_CLIPBOARD;
    process_action_item();
    EXPECT_EQ(maped_mode, MAPED_LOAD);
    EXPECT_STREQ(puzzle->title, "Mine");
    EXPECT_EQ(layer_get(puzzle, 0, 3, 3), CODE_WALL);
    EXPECT_EQ(std::string(loadsave_path), dir.string() + "/");
}

TEST_F(Editor, ClipboardRoomsGoOutAndComeBack)
{
    clipboard_holds("");
    fs::path dir = folder("share");
    // The title looks like a path on purpose. The text sent out keeps it as it is, while the file
    // name made from it at the end has its slashes turned into underscores: ".._.._escape_Shared".
    std::snprintf(puzzle->title, sizeof puzzle->title, "../../escape/Shared");
    layer_put(puzzle, 0, 2, 2, CODE_ANIMAL_F);
    puzzle->validated = 1;
    // Copying to the clipboard is not saving, so this flag must still be 1 afterwards.
    unsaved_changes_exist = 1;
    open_browser(MAPED_SAVE, dir);
    action_item = MAPED_CMD_TO_CLIPBOARD;
    process_action_item();
    EXPECT_EQ(maped_mode, MAPED_EDIT);
    EXPECT_EQ(unsaved_changes_exist, 1) << "the room keeps its unsaved state";
    std::string sent = clipboard_text();
    EXPECT_NE(sent.find("Title: ../../escape/Shared"), std::string::npos);
    EXPECT_EQ(sent.find("Validation: 0\n"), std::string::npos) << "a validated room says so";
    // Pasted back with text around it, as from a forum post.
    clipboard_holds("Look at my room!\r\n" + sent + "\nbye\n");
    // Grid, title and validated standing are all changed first, so the values checked below can
    // come only from the pasted text.
    clear_layers();
    std::snprintf(puzzle->title, sizeof puzzle->title, "Other");
    puzzle->validated = 0;
    open_browser(MAPED_LOAD, dir);
    action_item = MAPED_CMD_FROM_CLIPBOARD;
    process_action_item();
    EXPECT_EQ(maped_mode, MAPED_EDIT);
    EXPECT_EQ(layer_get(puzzle, 0, 2, 2), CODE_ANIMAL_F);
    EXPECT_EQ(puzzle->validated, 1) << "a validated room text loads as validated";
    // Its file name is the title inside this folder, never a path out of it.
    EXPECT_EQ(std::string(puzzle->filename), dir.string() + "/.._.._escape_Shared");
}

TEST_F(Editor, HostileFilesInTheRoomFolder)
{
    fs::path dir = folder("hostile");
    write(dir / "good.txt", room_text("Good"));
    std::string binary(4096, '\0');
    // 37 is odd, so the pattern passes through all 256 byte values, null included, before it
    // repeats.
    for (size_t i = 0; i < binary.size(); i++) binary[i] = static_cast<char>(i * 37 + 11);
    write(dir / "binary.txt", binary);
    // Larger than any room text reader takes, with a room at its start.
    write(dir / "huge.txt", room_text("Huge") + std::string(3 << 20, 'x'));
    fs::create_directory(dir / "folder.txt");
    // Opening a pipe for reading normally waits until something writes to it, so a browser that
    // opened this one would hang the test.
    mkfifo((dir / "pipe.txt").c_str(), 0600);
    write(dir / "vanishing.txt", room_text("Gone"));
    open_browser(MAPED_LOAD, dir);
    // Removed after the folder was read but before the frames check its files, so the browser
    // meets a listed name with no file behind it.
    fs::remove(dir / "vanishing.txt");
    // Ten frames can check twenty files, more than this folder holds, so the list is complete
    // afterwards.
    for (int frame = 0; frame < 10; frame++) browser_frame();
    ASSERT_EQ(nfiles, 1);
    EXPECT_STREQ(file_name[0], "good.txt");
    bool folder_listed = false;
    for (int i = 0; i < ndirectories; i++)
        folder_listed |= std::strcmp(dir_name[i], "folder.txt") == 0;
    EXPECT_TRUE(folder_listed) << "a folder named like a room is a folder";
    // Opening the folder by its name walks into it; the pipe is never opened.
    set_name("pipe.txt");
    process_filename();
    EXPECT_EQ(maped_mode, MAPED_LOAD) << "a pipe is no room: the browser stays open";
}

TEST_F(Editor, CtrlSSavesToTheRoomsFileOrOpensTheSaveBrowser)
{
    fs::path dir = folder("quick");
    std::snprintf(loadsave_path, sizeof loadsave_path, "%s/", dir.c_str());
    // The room's file name is set to the folder alone, ending in a slash, which counts as having
    // no file yet.
    std::snprintf(puzzle->filename, sizeof puzzle->filename, "%s", loadsave_path);
    maped_mode = MAPED_EDIT;
    hold_ctrl_and('s');
    EXPECT_EQ(maped_mode, MAPED_SAVE) << "no file yet: the save browser";
    // A room from the clipboard is named after its title: a file of that name is not its own,
    // so Ctrl+S asks through the browser rather than write over it.
    write(dir / "Quick", "someone else's file\n");
    clipboard_holds(room_text("Quick"));
    // The paste names the room after its title in the folder of loadsave_path, which gives the
    // path of the file written above.
    action_item = MAPED_CMD_FROM_CLIPBOARD;
    process_action_item();
    ASSERT_EQ(std::string(puzzle->filename), (dir / "Quick").string());
    maped_mode = MAPED_EDIT;
    hold_ctrl_and('s');
    EXPECT_EQ(maped_mode, MAPED_SAVE);
    EXPECT_EQ(read(dir / "Quick"), "someone else's file\n");
    // Once saved through the browser, Ctrl+S writes to that file.
    open_browser(MAPED_SAVE, dir);
    set_name("q.txt");
    process_filename();
    ASSERT_EQ(maped_mode2, MAPED_MSG_SAVED);
    // Puts the "saved" dialog away by hand, so that the next Ctrl+S is pressed on the board.
    maped_mode = maped_mode2 = 0;
    std::snprintf(puzzle->title, sizeof puzzle->title, "Quick");
    // Set to 1 so that the 0 checked below proves that Ctrl+S really saved.
    unsaved_changes_exist = 1;
    hold_ctrl_and('s');
    EXPECT_EQ(maped_mode, MAPED_DIALOG);
    EXPECT_EQ(maped_mode2, MAPED_MSG_SAVED);
    EXPECT_NE(read(dir / "q.txt").find("Title: Quick\n"), std::string::npos);
    EXPECT_EQ(unsaved_changes_exist, 0);
    // Ctrl+O opens the load browser, Ctrl+Z undoes, F1 shows help; no letter reaches a field.
    maped_mode = maped_mode2 = 0;
    hold_ctrl_and('o');
    EXPECT_EQ(maped_mode, MAPED_LOAD);
    maped_mode = MAPED_EDIT;
    // The mode was changed by hand, so the board's elements must be rebuilt to replace those of
    // the load browser.
    maped_generate_interface();
    clear_layers();
    stroke(CODE_WALL, {{7, 7}});
    hold_ctrl_and('z');
    EXPECT_EQ(layer_get(puzzle, 0, 7, 7), CODE_EMPTY);
    press_key_code(282);
    EXPECT_EQ(maped_mode, MAPED_HELP);
    // The same key closes the help again. press_key_code lets the key go in between, so this
    // counts as a new press.
    press_key_code(282);
    EXPECT_EQ(maped_mode, MAPED_EDIT);
}

// The palette shows each piece as the game draws it: the eraser as the room's floor, in the
// floor style of the room, and the chosen piece framed in colour 255.
TEST_F(Editor, ThePaletteDrawsThePiecesOfTheRoomsStyles)
{
    // Drawing goes to ruko_back_page, so a page owned by this test takes its place and the former
    // one is put back at the end.
    ruko_bitmap *saved_page = ruko_back_page;
    ruko_back_page = ruko_create_bitmap(640, 480, 8);
    // The interface is rebuilt on each draw, so that it follows the floor style and chosen piece
    // set just before.
    auto draw = [] {
        maped_mode = MAPED_EDIT;
        maped_generate_interface();
        ruko_gui_broadcast(GUI_DRAW, 0);
    };
    for (int floor : {0, 3}) {
        SCOPED_TRACE("floor " + std::to_string(floor));
        puzzle->floor = floor;
        selected_piece = CODE_WALL;
        draw();
        // Each floor style is two entries further on, starting at 8: style 0 uses entry 8 and
        // style 3 uses entry 14.
        ruko_bitmap *texture = pod_bitmap(POD_FLOORS, 8 + 2 * floor);
        ASSERT_NE(texture, nullptr);
        // The eraser's first cell is the palette room's cell (1, 1), plain floor.
        int differ = 0;
        // Compares the inner 24 by 24 pixels and leaves four at each edge out. The texture repeats
        // across the room, so cell (1,1) begins 32 pixels into it each way, and the remainder
        // wraps it at the texture's size.
        for (int y = 4; y < 28; y++)
            for (int x = 4; x < 28; x++)
                differ += ruko_getpixel(ruko_back_page, 444 + x, 184 + y) !=
                          ruko_getpixel(texture, (32 + x) % texture->w, (32 + y) % texture->h);
        EXPECT_EQ(differ, 0);
        // The wall button (the chosen one) is framed; the eraser is not.
        EXPECT_EQ(ruko_getpixel(ruko_back_page, 520, 180), 255);
        // With the check above, this covers two opposite corners of the frame, from (520,180) to
        // (599,219): a button 80 wide and 40 high.
        EXPECT_EQ(ruko_getpixel(ruko_back_page, 599, 219), 255);
        EXPECT_NE(ruko_getpixel(ruko_back_page, 440, 180), 255);
    }
    selected_piece = CODE_SNAKE;
    draw();
    EXPECT_EQ(ruko_getpixel(ruko_back_page, 440, 340), 255) << "the snake button, three wide";
    EXPECT_EQ(ruko_getpixel(ruko_back_page, 559, 379), 255);
    // The wall button was framed before, so this shows that the frame moves with the choice.
    EXPECT_NE(ruko_getpixel(ruko_back_page, 520, 180), 255);
    // The elements go first, then the test's page, and only then does the former page return.
    ruko_gui_clear();
    ruko_destroy_bitmap(ruko_back_page);
    ruko_back_page = saved_page;
}
