// The room file browser and the clipboard: lists checked two files a frame, names typed or
// chosen, folders walked into and out of, and room text through the desktop's clipboard.
#include "game/editor/browser.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ruko.h"
#include "game/editor/editor.h"
#include "game/editor/thumbnails.h"
#include "game/play/colours.h"
#include "game/play/startup.h"
#include "game/rules/puzzle.h"
#include "game/rules/roomtext.h"

// Runs the editor's load and save browser and moves rooms through the clipboard. get_file_list
// reads a folder into the name lists, update_filelist then tests one file per call and keeps those
// that load, and vhand_filelist draws the lists and turns presses into names. process_filename
// acts on the chosen or typed name: it enters a folder, or loads or saves a room according to
// maped_mode. Negative counts mean that the lists must be read again. loadsave_path has to end in
// a slash, because names are appended to it directly.
char loadsave_path_backup[512];
// The text field edits this buffer in place; its own character count is separate, see
// set_name_field.
char loadsave_filename[256];
char current_filename[512];
char dir_name[BROWSER_MAX_DIRS][256];
int32_t ndirectories = -1;
char file_name[BROWSER_MAX_FILES][256];
// nfiles0 counts the names found, validation_index is the next one to test and nfiles counts those
// accepted. During the checks nfiles <= validation_index <= nfiles0.
int32_t nfiles0 = -1, nfiles = -1, validation_index = 0;
int32_t file_state[BROWSER_MAX_FILES];
// -1 until a field exists; ruko_get_gui_element then returns null.
int32_t text_field_index = -1;
char room_file_in_hand[512];

namespace {

// A file row must hold the 15-pixel thumbnail, which is drawn 2 pixels below the row's top.
constexpr int FILE_ROW = 20, DIR_ROW = 12;
constexpr int MODE_FOLDER = 0x4000, MODE_FILE = 0x8000;

cpod *font(int n)
{
    return gfx_pod[n];
}

// Cuts text that is too long, terminates the result and treats null as empty. Source and
// destination must not overlap.
void copy_text(char *dst, size_t size, const char *src)
{
    std::snprintf(dst, size, "%s", src ? src : "");
}

// Reads one folder into the lists; false when it cannot be listed.
bool scan_folder()
{
    ruko_find_data fd;
    std::memset(&fd, 0, sizeof fd);
    if (!loadsave_path[0] || ruko_find_first(loadsave_path, "*", &fd, -1) != 0) {
        ruko_find_close(&fd);
        return false;
    }
    do {
        // Only folders and plain files: a pipe or a device named like a room is never opened.
        if (fd.attrib & MODE_FOLDER) {
            // Appends at the current count, so the caller sets both counts to zero first. Names
            // beyond the array's size are left out while the walk goes on.
            if (ndirectories < BROWSER_MAX_DIRS) copy_text(dir_name[ndirectories++], 256, fd.name);
        } else if (fd.attrib & MODE_FILE) {
            if (nfiles0 < BROWSER_MAX_FILES) copy_text(file_name[nfiles0++], 256, fd.name);
        }
    } while (ruko_find_next(&fd) == 0);
    ruko_find_close(&fd);
    return true;
}

void sort_names(char (*names)[256], int count)
{
    std::vector<std::string> v(names, names + count);
    // Names that compare equal, such as two that differ only in case, keep the order in which the
    // folder listed them.
    std::stable_sort(v.begin(), v.end(), [](const std::string &a, const std::string &b) {
        return natural_compare(a.c_str(), b.c_str()) < 0;
    });
    for (int i = 0; i < count; i++) copy_text(names[i], 256, v[i].c_str());
}

bool is_plain_file(const char *path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a regular file is accepted and a link to a pipe is
    // not.
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

guie *name_field()
{
    guie *g = ruko_get_gui_element(text_field_index);
    // The index can outlive its element once the screen is rebuilt, so the type is checked before
    // use.
    return g && g->type == GUI_TYPE_TEXTFIELD ? g : nullptr;
}

void set_name_field(const char *name)
{
    copy_text(loadsave_filename, sizeof loadsave_filename, name);
    // 57 is the maximum given to the text field in browser_generate_interface; the two must agree.
    if (std::strlen(loadsave_filename) > 57) loadsave_filename[57] = 0;
    // Without this the field would go on typing and deleting at the length of its former text.
    if (guie *g = name_field()) g->data[0] = static_cast<intptr_t>(std::strlen(loadsave_filename));
}

// Returns a pointer into path, not a copy: "rooms/a.txt" gives "a.txt", and a path ending in a
// slash gives an empty string.
const char *last_part(const char *path)
{
    const char *r = path;
    for (const char *c = path; *c; c++)
        if (*c == '/' || *c == '\\') r = c + 1;
    return r;
}

// A button of the browser: the editor's command buttons.
void add_button(int x, int y, int w, int command)
{
    int e = ruko_add_guie(ruko_back_page, x, y, w, 15, 0, vhand_maped_button);
    // data[3] carries the command for vhand_maped_button.
    if (guie *g = ruko_get_gui_element(e)) g->data[3] = command;
}

// Only a successful save gives the room its new file name and clears the unsaved mark; after a
// failure both stay as they were. Either way a dialog reports the result.
void save_outcome(int result)
{
    if (result == 0) {
        copy_text(puzzle->filename, sizeof puzzle->filename, current_filename);
        copy_text(room_file_in_hand, sizeof room_file_in_hand, current_filename);
        unsaved_changes_exist = 0;
        maped_mode2 = MAPED_MSG_SAVED;
    } else {
        maped_mode2 = MAPED_MSG_NOT_SAVED;
    }
    maped_mode = MAPED_DIALOG;
}

} // namespace

// Orders names as people count: "room2" comes before "room10", because runs of digits are compared
// by value and other characters without regard to case. Returns -1, 0 or 1.
int natural_compare(const char *a, const char *b)
{
    while (*a && *b) {
        unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (std::isdigit(ca) && std::isdigit(cb)) {
            const char *sa = a, *sb = b;
            while (*sa == '0') sa++;
            while (*sb == '0') sb++;
            const char *ea = sa, *eb = sb;
            while (std::isdigit(static_cast<unsigned char>(*ea))) ea++;
            while (std::isdigit(static_cast<unsigned char>(*eb))) eb++;
            // With leading zeros skipped, the longer run is the larger number: "10" has two digits
            // against one in "2". Nothing is converted to an integer, so a long run cannot
            // overflow.
            if (ea - sa != eb - sb) return ea - sa < eb - sb ? -1 : 1;
            for (; sa < ea; sa++, sb++)
                if (*sa != *sb) return *sa < *sb ? -1 : 1;
            // Equal values: fewer leading zeros first, then go on after the digits.
            const char *da = a, *db = b;
            while (std::isdigit(static_cast<unsigned char>(*da))) da++;
            while (std::isdigit(static_cast<unsigned char>(*db))) db++;
            // "7" and "07" have equal values; the shorter run, "7", goes first.
            if (da - a != db - b) return da - a < db - b ? -1 : 1;
            a = da;
            b = db;
            continue;
        }
        int la = std::tolower(ca), lb = std::tolower(cb);
        if (la != lb) return la < lb ? -1 : 1;
        a++;
        b++;
    }
    // One name is the beginning of the other, and the shorter one goes first.
    if (*a || *b) return *a ? 1 : -1;
    return 0;
}

void set_default_loadsave_path()
{
    char path[512];
    ruko_prefix_with_appdata_path("rooms/", path);
    copy_text(loadsave_path, sizeof loadsave_path, path);
    // The folder is made the first time the editor needs it.
    if (!ruko_directory_exists(loadsave_path)) ruko_mkdir(loadsave_path);
    ruko_debugf("set default room_path: %s\n", loadsave_path);
}

void browser_rescan()
{
    // Only marks the lists as stale. The next message to vhand_filelist reads the folder, and
    // update_filelist does nothing until then.
    nfiles = ndirectories = -1;
}

// Tries the current folder, then the default one, then the default one again after creating it. If
// that fails too, both lists stay empty.
void get_file_list()
{
    ndirectories = nfiles0 = nfiles = validation_index = 0;
    if (!scan_folder()) {
        ndirectories = nfiles0 = 0;
        set_default_loadsave_path();
        copy_text(puzzle->filename, sizeof puzzle->filename, loadsave_path);
        if (!scan_folder()) {
            ndirectories = nfiles0 = 0;
            char path[512];
            ruko_prefix_with_appdata_path("rooms", path);
            ruko_mkdir(path);
            ruko_prefix_with_appdata_path("rooms/", path);
            copy_text(loadsave_path, sizeof loadsave_path, path);
            copy_text(puzzle->filename, sizeof puzzle->filename, loadsave_path);
            if (!scan_folder()) ndirectories = nfiles0 = 0;
        }
    }
    sort_names(dir_name, ndirectories);
    // Sorted before any file is tested; update_filelist keeps this order as it closes the gaps.
    sort_names(file_name, nfiles0);
}

void update_filelist()
{
    if (nfiles < 0 || validation_index >= nfiles0) return;
    char path[1024];
    std::snprintf(path, sizeof path, "%s%s", loadsave_path, file_name[validation_index]);
    // Loaded into temp_puzzle, so testing files does not disturb the room being edited.
    if (load_room(temp_puzzle, path) == 0 && nfiles < BROWSER_MAX_FILES) {
        // Accepted names move down over rejected ones: if the second of three files fails, the
        // third moves from index 2 to 1. Since nfiles never passes validation_index, no untested
        // name is overwritten.
        if (nfiles != validation_index)
            std::memmove(file_name[nfiles], file_name[validation_index], 256);
        char solution[1100];
        std::snprintf(solution, sizeof solution, "%s_solution.txt", path);
        file_state[nfiles] = ruko_file_exists(solution) ? 1 : 0;
        // The thumbnail slot equals the file's final row, which vhand_filelist relies on when it
        // draws.
        generate_thumbnail(temp_puzzle, nfiles, 80);
        nfiles++;
    }
    validation_index++;
}

// Serves both lists; data[8] is 0 for files and 1 for folders. Any message that finds stale lists
// reads the folder first.
void vhand_filelist(guie *e, int x, int y, int, int message)
{
    if (!e) return;
    if (nfiles < 0 || ndirectories < 0) get_file_list();
    int list = static_cast<int>(e->data[8]);
    int row = list == 0 ? FILE_ROW : DIR_ROW;
    int count = list == 0 ? nfiles : ndirectories;
    int height = count * row;
    // Updated at each message because the file list grows while files are being tested; the scroll
    // bar takes the content height from here.
    e->data[1] = height;
    // A list shorter than the view makes this negative, which the next line turns into 0.
    if (e->data[0] > height - e->h) e->data[0] = height - e->h;
    if (e->data[0] < 0) e->data[0] = 0;
    int offset = static_cast<int>(e->data[0]);

    if (message == GUI_PRESS) {
        // With offset 30 and the pointer 15 pixels below the top, 45 / 20 selects row 2.
        int r = (offset + y - e->y) / row;
        // The y test is needed because division rounds towards zero: 5 pixels above the list would
        // otherwise count as row 0.
        if (y < e->y || r < 0 || r >= count) return;
        const char *name = list == 0 ? file_name[r] : dir_name[r];
        // The first press puts the name in the text field; pressing a name that is already there
        // opens it.
        if (std::strcmp(name, loadsave_filename) != 0) set_name_field(name);
        else process_filename();
    } else if (message == GUI_DRAW) {
        ruko_bitmap *page = e->bmp;
        if (!page) return;
        ruko_set_clip(page, e->x, e->y, e->x + e->w, e->y + e->h);
        ruko_rectfill(page, e->x, e->y, e->x + e->w - 1, e->y + e->h - 1, 0);
        bool inside = x >= e->x && x < e->x + e->w && y >= e->y && y < e->y + e->h;
        if (inside) {
            int r = (offset + y - e->y) / row;
            if (r < count) {
                int top = e->y + r * row - offset;
                ruko_rectfill(page, e->x, top, e->x + e->w - 1, top + row - 1, 73);
            }
        }
        // Starts at the row that contains the offset; the clip cuts off the part of it above the
        // view.
        int first = offset / row;
        for (int r = first; r < count; r++) {
            int top = e->y + r * row - offset;
            if (top >= e->y + e->h) break;
            if (list == 1) {
                ruko_draw_text(page, dir_name[r], font(POD_FONT_EDITOR), e->x + 10, top + 1);
                if (std::strncmp(dir_name[r], "..", 2) == 0)
                    if (ruko_bitmap *arrow = pod_bitmap(POD_EDITOR, 4))
                        ruko_draw_sprite(arrow, page, 0, 0, e->x + 20, top, arrow->w, arrow->h);
            } else {
                // Rows beyond THUMB_SLOTS have no thumbnail and show only their name.
                if (thumbs_bmp && r < THUMB_SLOTS)
                    ruko_blit(thumbs_bmp, page, 0, 15 * r, e->x + 10, top + 2, 15, 15);
                ruko_draw_text_ex(page, file_name[r], font(POD_FONT_EDITOR), e->x + 30, top + 5,
                                  RUKO_TEXT_COLOUR, 255);
                if (file_state[r]) ruko_rectfill(page, e->x + 3, top + 7, e->x + 6, top + 10, 47);
            }
        }
        ruko_reset_clip(page);
    }
}

void process_filename()
{
    char name[512];
    copy_text(name, sizeof name, loadsave_filename);
    for (char *c = name; *c; c++)
        if (*c == '\\') *c = '/';
    // A name that starts at the root or with a drive letter replaces the folder and is not
    // appended to it.
    if (name[0] == '/' || (name[0] && name[1] == ':')) loadsave_path[0] = 0;
    char joined[1100], fullpath[1024];
    std::snprintf(joined, sizeof joined, "%s%s", loadsave_path, name);
    ruko_unroll_filename(joined, fullpath, sizeof fullpath);
    size_t n = std::strlen(fullpath);
    // The slash is added for the folder test and stays if the path becomes the new loadsave_path.
    // The bound leaves room for the slash and the terminating zero.
    if (n && fullpath[n - 1] != '/' && n < 1023) {
        fullpath[n] = '/';
        fullpath[n + 1] = 0;
    }
    if (ruko_directory_exists(fullpath)) {
        loadsave_filename[0] = 0;
        copy_text(loadsave_path, sizeof loadsave_path, fullpath);
    } else {
        n = std::strlen(fullpath);
        // It is not a folder, so the slash comes off again to give a file name.
        if (n && fullpath[n - 1] == '/') fullpath[n - 1] = 0;
        copy_text(current_filename, sizeof current_filename, fullpath);
        copy_text(loadsave_path, sizeof loadsave_path, fullpath);
        // Leaves the folder of the named file, so the browser follows a typed path even when
        // loading or saving fails.
        strip_last_part(loadsave_path);
        if (maped_mode == MAPED_LOAD) {
            // The load goes straight into puzzle, so the backup is what restores the edited room
            // if it fails.
            copy_puzzle(backup_puzzle, puzzle);
            // Only a plain file is read: a pipe named like a room would wait for ever.
            if (is_plain_file(current_filename) && load_room(puzzle, current_filename) == 0) {
                copy_text(puzzle->filename, sizeof puzzle->filename, current_filename);
                copy_text(room_file_in_hand, sizeof room_file_in_hand, current_filename);
                maped_mode = MAPED_EDIT;
                unsaved_changes_exist = 0;
                if (snake_bmp) ruko_clear_bitmap(snake_bmp);
            } else {
                copy_puzzle(puzzle, backup_puzzle);
            }
        } else if (maped_mode == MAPED_SAVE) {
            // An existing file is not written here: the dialog asks first, and
            // save_over_existing_file finishes the job with current_filename.
            if (ruko_file_exists(current_filename)) {
                maped_mode = MAPED_DIALOG;
                maped_mode2 = MAPED_MSG_EXISTS;
            } else {
                save_outcome(save_room(puzzle, current_filename));
            }
        }
    }
    browser_rescan();
    // The folder or the mode may have changed, so the interface has to be built again, whichever
    // branch ran.
    action_item = MAPED_CMD_REBUILD;
}

// Relies on current_filename as process_filename left it.
void save_over_existing_file()
{
    save_outcome(save_room(puzzle, current_filename));
}

void save_to_clipboard()
{
    char path[512];
    ruko_prefix_with_appdata_path("cliptemp.txt", path);
    ruko_debugf("save_to_clipboard: %s\n", path);
    // The room's own standing is kept: its file name and whether it has unsaved changes.
    int32_t validation = puzzle->validation;
    int r = save_room(puzzle, path);
    // Put back before the result is examined, so a failed save keeps the old value too.
    puzzle->validation = validation;
    // The clipboard is filled only if the file was written, so an older cliptemp.txt is not copied
    // by mistake.
    if (r == 0 && ruko_load_clipboard_from_file(path) == 0) {
        maped_mode = maped_mode2 = 0;
    } else {
        maped_mode = MAPED_DIALOG;
        maped_mode2 = MAPED_MSG_NO_CLIPBOARD;
    }
}

void open_from_clipboard()
{
    char path[512];
    ruko_prefix_with_appdata_path("cliptemp.txt", path);
    ruko_debugf("open_from_clipboard: %s\n", path);
    ruko_save_clipboard_to_file(path);
    copy_puzzle(backup_puzzle, puzzle);
    if (load_room(puzzle, path) != 0) {
        // On a failed load the edited room comes back and the mode is unchanged, so the browser
        // stays open.
        copy_puzzle(puzzle, backup_puzzle);
        return;
    }
    // The title is the sender's text: it names a file in the folder, never a path elsewhere.
    char title[256];
    copy_text(title, sizeof title, puzzle->title);
    // A title "a/b" becomes "a_b".
    for (char *c = title; *c; c++)
        if (*c == '/' || *c == '\\' || static_cast<unsigned char>(*c) < 32) *c = '_';
    // These two would name a folder; an empty title leaves only the folder's path as the file
    // name.
    if (std::strcmp(title, ".") == 0 || std::strcmp(title, "..") == 0) title[0] = 0;
    // A name that does not fit is no name: a cut path could point at another file.
    int n = std::snprintf(puzzle->filename, sizeof puzzle->filename, "%s%s", loadsave_path, title);
    // snprintf returns the length it wanted to write, so a value equal to the buffer's size
    // already means that the text was cut.
    if (n < 0 || n >= static_cast<int>(sizeof puzzle->filename)) puzzle->filename[0] = 0;
    if (snake_bmp) ruko_clear_bitmap(snake_bmp);
    maped_mode = maped_mode2 = 0;
}

void browser_generate_interface(int mode)
{
    copy_text(loadsave_path_backup, sizeof loadsave_path_backup, loadsave_path);
    // The height of -1 is only a start value; vhand_filelist writes the real one at its first
    // message.
    int files = ruko_gui_add_scroll_box(ruko_back_page, 120, 120, 240, 190, vhand_filelist, -1, 224,
                                        228, 231);
    // data[8] is free for the content handler, as the scroll box uses only entries 0 to 4 and 6.
    if (guie *g = ruko_get_gui_element(files)) g->data[8] = 0;
    int dirs = ruko_gui_add_scroll_box(ruko_back_page, 380, 120, 140, 190, vhand_filelist, -1, 224,
                                       228, 231);
    if (guie *g = ruko_get_gui_element(dirs)) g->data[8] = 1;
    add_button(440, 370, 80, MAPED_CMD_CANCEL);
    add_button(340, 370, 80, mode == MAPED_LOAD ? MAPED_CMD_OPEN_NAME : MAPED_CMD_SAVE_NAME);
    add_button(120, 370, 200,
               mode == MAPED_LOAD ? MAPED_CMD_FROM_CLIPBOARD : MAPED_CMD_TO_CLIPBOARD);
    // Creating the field empties loadsave_filename, so the name for saving can only be filled in
    // afterwards.
    text_field_index = ruko_gui_add_text_field(ruko_back_page, 170, 343, 345, 15, loadsave_filename,
                                               font(POD_FONT_EDITOR), 57);
    if (mode == MAPED_SAVE) {
        // Changes the separators in the room's own file name, not in a copy.
        for (char *c = puzzle->filename; *c; c++)
            if (*c == '\\') *c = '/';
        set_name_field(last_part(puzzle->filename));
    }
}

void browser_draw(ruko_bitmap *page, int mode)
{
    // The editor's screen, darkened, behind the browser's frame.
    if (ruko_bitmap *bg = pod_bitmap(POD_EDITOR, 2)) {
        ruko_blit(bg, page, 0, 0, 0, 0, 640, 480);
        for (int y = 0; y < 480; y++) {
            uint8_t *row = page->line[y];
            // dark_col3 maps each palette index to a darker one, so this works on an 8-bit page of
            // at least 640x480.
            for (int x = 0; x < 640; x++) row[x] = dark_col3[row[x]];
        }
    } else {
        ruko_clear_bitmap(page);
    }
    if (ruko_bitmap *frame = pod_bitmap(POD_EDITOR, 3))
        ruko_draw_sprite(frame, page, 0, 0, 90, 70, frame->w, frame->h);
    cpod *f = font(POD_FONT_EDITOR);
    ruko_draw_text(page, maped_text("EDITOR_INTERFACE", mode == MAPED_LOAD ? 10 : 11), f, 120, 100);
    ruko_draw_text(page, maped_text("EDITOR_INTERFACE", 12), f, 380, 100);
    ruko_draw_text_ex(page, maped_text("EDITOR_INTERFACE", 15), f, 155, 323, RUKO_TEXT_RIGHT, 0);
    // Keeps a long folder path inside the frame.
    ruko_set_clip(page, 160, 80, 520, 400);
    ruko_draw_text_ex(page, loadsave_path, f, 160, 323, RUKO_TEXT_TRUNCATE, 0);
    ruko_reset_clip(page);
    ruko_draw_text_ex(page, maped_text("EDITOR_INTERFACE", 14), f, 155, 343, RUKO_TEXT_RIGHT, 0);
    // The background of the name field. vhand_textfield draws only text, so this must be on the
    // page before it.
    ruko_rectfill(page, 160, 340, 519, 354, 192);
    // The progress bar appears only for more than 40 files, which also rules out a division by
    // zero. nfiles >= 0 hides it while a rescan is pending and the other two counts are out of
    // date.
    if (nfiles0 > 40 && nfiles >= 0 && validation_index < nfiles0) {
        ruko_draw_text(page, maped_text("EDITOR_INTERFACE", 13), f, 250, 100);
        ruko_rect(page, 300, 104, 340, 108, 255);
        // 100 files tested out of 200 fill 40 * 100 / 200 = 20 of the 40 pixels.
        ruko_rectfill(page, 300, 104, 300 + 40 * validation_index / nfiles0, 108, 255);
    }
}
