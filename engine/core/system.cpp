// Operating-system services: dates, folder listing, file tests and the per-user paths.
#include "engine/core/system.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/log.h"
#include "engine/core/main.h"

// Wraps the system calls for local dates, folder listing and file tests, and builds paths in the
// user's folders. A listing is ruko_find_first, then ruko_find_next until it returns nonzero, then
// ruko_find_close, with the open folder held in ruko_find_data between calls. The path functions
// choose a folder from the environment, user-dirs.dirs or ruko_argv0 and write to a caller's
// buffer of at least 512 bytes. ruko_app_title names the data folder, so it must be set first.
// Dates are returned as one decimal number, such as 20240131, or 0 on failure.
int ruko_get_date(int *year, int *month, int *day)
{
    time_t now = std::time(nullptr);
    struct tm t;
    if (now == (time_t)-1 || !localtime_r(&now, &t)) {
        ruko_debug("warning: ruko_get_date failed\n");
        return 0;
    }
    if (year) *year = t.tm_year + 1900;
    if (month) *month = t.tm_mon + 1;
    if (day) *day = t.tm_mday;
    return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

// The buffer needs 32 bytes. It is emptied first, so a null or unconvertible time leaves an empty
// string.
void ruko_print_date(const time_t *time, char *output)
{
    if (!output) return;
    output[0] = 0;
    struct tm t;
    if (!time || !localtime_r(time, &t)) return;
    std::strftime(output, 32, "%Y-%m-%d %H:%M:%S", &t);
}

// Cuts the text to size - 1 characters and ends it with a zero; a null source counts as empty.
static void copy_text(char *dst, size_t size, const char *src)
{
    std::snprintf(dst, size, "%s", src ? src : "");
}

// Only a leading '*' is understood: "*.txt" keeps names ending in ".txt", and a pattern without
// the star matches every name. The folder can be open even when this returns 1, so ruko_find_close
// is still needed.
int ruko_find_first(const char *path, const char *pattern, ruko_find_data *find, int mask)
{
    if (!find) return 1;
    copy_text(find->path, sizeof find->path, path);
    if (pattern && pattern[0] == '*') copy_text(find->ext, sizeof find->ext, pattern + 1);
    else find->ext[0] = 0;
    find->ext_len = (int)std::strlen(find->ext);
    find->mask = mask;
    find->dir = path ? opendir(path) : nullptr;
    return ruko_find_next(find);
}

int ruko_find_next(ruko_find_data *find)
{
    if (!find || !find->dir) return 1;
    while (struct dirent *e = readdir(static_cast<DIR *>(find->dir))) {
        copy_text(find->name, sizeof find->name, e->d_name);
        std::string full = std::string(find->path) + "/" + find->name;
        struct stat st;
        if (stat(full.c_str(), &st) == 0) {
            find->attrib = (int)st.st_mode;
            find->size = (int)(uint32_t)st.st_size;
            find->time = (int)st.st_mtime;
        } else {
            // With no attributes the entry fails the mask test below and is passed over.
            find->attrib = find->size = find->time = 0;
        }
        int len = (int)std::strlen(find->name);
        // A name shorter than the ending would make the pointer below start before the name.
        if (len < find->ext_len) continue;
        if (find->ext_len && strcasecmp(find->name + len - find->ext_len, find->ext) != 0) continue;
        // One shared bit is enough for an entry to pass, and a mask of 0 lets nothing through.
        if ((find->attrib & find->mask) == 0) continue;
        return 0;
    }
    return 1;
}

int ruko_find_close(ruko_find_data *find)
{
    if (find && find->dir) {
        closedir(static_cast<DIR *>(find->dir));
        // Clearing the handle makes a second close harmless and ends any further ruko_find_next.
        find->dir = nullptr;
    }
    return 0;
}

// Tests by opening for reading, so a file the user may not read counts as missing.
int ruko_file_exists(const char *path)
{
    if (!path) return 0;
    FILE *f = std::fopen(path, "rb");
    if (!f) return 0;
    std::fclose(f);
    return 1;
}

int ruko_directory_exists(const char *path)
{
    ruko_find_data find;
    // Looks for an entry with the directory bit of st_mode; the folder's own "." has it, so an
    // empty folder is found too.
    int found = ruko_find_first(path, "", &find, 0x4000) == 0;
    ruko_find_close(&find);
    return found;
}

// Returns 0 when the folder was made and -1 otherwise, also when it already exists. The parent
// must exist.
int ruko_mkdir(const char *path)
{
    if (!path) return -1;
    return mkdir(path, 0755);
}

// Writes folder + "/" + name (or the name alone when folder is empty), cut to 511 characters.
static char *join_into(char *output, const std::string &folder, const char *name)
{
    if (!output) return output;
    std::string whole =
        folder.empty() ? std::string(name ? name : "") : folder + "/" + (name ? name : "");
    copy_text(output, 512, whole.c_str());
    return output;
}

static std::string home_folder()
{
    const char *home = std::getenv("HOME");
    return home ? home : "";
}

// An XDG variable counts only when it holds an absolute path.
static std::string xdg_folder(const char *variable, const std::string &fallback)
{
    const char *v = std::getenv(variable);
    if (v && v[0] == '/') return v;
    return fallback;
}

// Makes each parent in turn: "/a/b" tries "/a", then "/a/b". Starting at 1 skips the root, and
// failures for existing folders are ignored.
static void make_folders(const std::string &path)
{
    for (size_t i = 1; i <= path.size(); i++) {
        if (i == path.size() || path[i] == '/') ruko_mkdir(path.substr(0, i).c_str());
    }
}

// The per-user data folder, created when missing; empty without HOME.
static std::string appdata_folder()
{
    std::string home = home_folder();
    if (home.empty()) return "";
    std::string folder = xdg_folder("XDG_DATA_HOME", home + "/.local/share") + "/" + ruko_app_title;
    if (!ruko_directory_exists(folder.c_str())) make_folders(folder);
    return folder;
}

// Without HOME the name is written alone, so it is relative to the current folder.
char *ruko_prefix_with_appdata_path(const char *name, char *output)
{
    return join_into(output, appdata_folder(), name);
}

// One entry of user-dirs.dirs, such as XDG_DESKTOP_DIR="$HOME/Desktop"; empty when absent.
static std::string user_dir(const char *key, const std::string &home)
{
    std::string file = xdg_folder("XDG_CONFIG_HOME", home + "/.config") + "/user-dirs.dirs";
    FILE *f = std::fopen(file.c_str(), "r");
    if (!f) return "";
    std::string result;
    char line[1024];
    size_t key_len = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        // The '=' must follow the key directly, so a longer key with the same beginning does not
        // match.
        if (std::strncmp(line, key, key_len) != 0 || line[key_len] != '=') continue;
        std::string value = line + key_len + 1;
        while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // With a home of "/home/me", "$HOME/Desktop" becomes "/home/me/Desktop".
        if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
        while (value.size() > 1 && value.back() == '/') value.pop_back();
        // Relative values are dropped, and of several valid lines the last one counts.
        if (!value.empty() && value[0] == '/') result = value;
    }
    std::fclose(f);
    return result;
}

// Tries the desktop, then the pictures folder, then the data folder. The first two are used only
// if they exist; only the last is created.
char *ruko_prefix_with_desktop_path(const char *name, char *output)
{
    std::string home = home_folder();
    if (home.empty()) return join_into(output, "", name);
    std::string desktop = user_dir("XDG_DESKTOP_DIR", home);
    if (desktop.empty()) desktop = home + "/Desktop";
    if (ruko_directory_exists(desktop.c_str())) return join_into(output, desktop, name);
    std::string pictures = user_dir("XDG_PICTURES_DIR", home);
    if (pictures.empty()) pictures = home + "/Pictures";
    if (ruko_directory_exists(pictures.c_str())) return join_into(output, pictures, name);
    return ruko_prefix_with_appdata_path(name, output);
}

// Replaces what follows the last slash of either kind: "/opt/game/run" and "a.dat" give
// "/opt/game/a.dat". Without a slash the name stands alone.
char *ruko_prefix_with_program_path(const char *name, char *output)
{
    if (!output) return output;
    const char *sep = nullptr;
    for (const char *p = ruko_argv0; *p; p++)
        if (*p == '/' || *p == '\\') sep = p;
    if (!sep) return join_into(output, "", name);
    std::string whole =
        std::string(ruko_argv0, (size_t)(sep - ruko_argv0)) + "/" + (name ? name : "");
    copy_text(output, 512, whole.c_str());
    return output;
}

void ruko_create_osx_launch_html_string(const char *address, char *output, int output_size)
{
    if (!output || output_size <= 0) return;
    output[0] = 0;
    if (!address) return;
    static const char hex[] = "0123456789abcdef";
    // One step writes up to three characters, so stopping ten short leaves room for the last step
    // and the closing zero. Buffers of ten bytes or less get an empty string.
    int n = 0, limit = output_size - 10;
    for (const unsigned char *p = (const unsigned char *)address; *p && n < limit; p++) {
        unsigned char c = *p;
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::strchr("/-.?&=_:", c) != nullptr;
        if (keep) {
            output[n++] = (char)c;
        } else {
            // Writes the byte as two hex digits, so a space becomes "%20". '%' itself is not kept,
            // so text already encoded is encoded again.
            output[n++] = '%';
            output[n++] = hex[c >> 4];
            output[n++] = hex[c & 15];
        }
    }
    output[n] = 0;
}
