// The room file browser: the room files of a folder with their thumbnails, its sub-folders,
// the name field, and rooms through the clipboard.
#pragma once
#include <cstdint>

struct guie;
struct ruko_bitmap;

#define BROWSER_MAX_DIRS 256
#define BROWSER_MAX_FILES 1024

extern char loadsave_path_backup[512];
extern char loadsave_filename[256];
extern char current_filename[512];
extern char dir_name[BROWSER_MAX_DIRS][256];
extern int32_t ndirectories;
extern char file_name[BROWSER_MAX_FILES][256];
extern int32_t nfiles0, nfiles, validation_index;
extern int32_t file_state[BROWSER_MAX_FILES];
extern int32_t text_field_index;
// The file the room in hand was last opened from or saved to through the browser (empty for
// a new room or one from the clipboard): Ctrl+S writes there without asking.
extern char room_file_in_hand[512];

// Lists loadsave_path: folders first, then files, each in a file manager's order.
void get_file_list();
// Checks the next file of the scan: a room joins the list with its thumbnail.
void update_filelist();
void vhand_filelist(guie *e, int x, int y, int buttons, int message);
// Opens or saves the name in the name field (or walks into the folder it names).
void process_filename();
// Saves over the existing file after the player said yes.
void save_over_existing_file();
void set_default_loadsave_path();
void open_from_clipboard();
void save_to_clipboard();
// Marks both lists for a new scan.
void browser_rescan();
// The browser screen's elements for load (mode 1) or save (mode 2).
void browser_generate_interface(int mode);
void browser_draw(ruko_bitmap *page, int mode);
// Orders names as a file manager does: letter case ignored, digit runs by their value.
int natural_compare(const char *a, const char *b);
