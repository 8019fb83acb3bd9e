// Desktop tools run by argument vector: clipboard, downloads, the document opener; threads.
#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/system.h"
#include "engine/gfx/video.h"

extern char **environ;

// Tools left running (a clipboard owner serving its selection) are reaped on later calls.
static std::vector<pid_t> running_tools;

static void reap_finished_tools()
{
    for (size_t i = 0; i < running_tools.size();) {
        int status;
        if (waitpid(running_tools[i], &status, WNOHANG) != 0)
            running_tools.erase(running_tools.begin() + (long)i);
        else i++;
    }
}

int ruko_run_tool(const char *const *argv, const char *stdin_path, const char *stdout_path,
                  int timeout_ms, bool kill_on_timeout)
{
    if (!argv || !argv[0]) return -1;
    reap_finished_tools();
    int in = open(stdin_path ? stdin_path : "/dev/null", O_RDONLY | O_CLOEXEC);
    int out = stdout_path ? open(stdout_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                          : open("/dev/null", O_WRONLY | O_CLOEXEC);
    int err = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (in < 0 || out < 0 || err < 0) {
        if (in >= 0) close(in);
        if (out >= 0) close(out);
        if (err >= 0) close(err);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    // Its own process group, so that a tool that hangs is ended with whatever it started.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid;
    int spawned =
        posix_spawnp(&pid, argv[0], &actions, &attr, const_cast<char *const *>(argv), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    close(in);
    close(out);
    close(err);
    if (spawned != 0) return -1;
    int status = 0;
    for (int waited = 0;; waited += 5) {
        pid_t r = waitpid(pid, &status, timeout_ms < 0 ? 0 : WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) return -1;
        if (timeout_ms >= 0 && waited >= timeout_ms) {
            if (kill_on_timeout) {
                kill(-pid, SIGKILL);
                waitpid(pid, &status, 0);
            } else {
                running_tools.push_back(pid);
            }
            return -2;
        }
        if (r == 0) usleep(5000);
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return -1;
}

// Is there an executable of that name on PATH?
static bool on_path(const char *tool)
{
    const char *path = std::getenv("PATH");
    if (!path) return false;
    std::string all = path;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string folder = all.substr(start, end - start);
        if (folder.empty()) folder = ".";
        if (access((folder + "/" + tool).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

struct clip_tool {
    const char *copy[5];
    const char *paste[5];
};

static const clip_tool wayland_tools[] = {
    {{"wl-copy", nullptr}, {"wl-paste", "--no-newline", nullptr}},
};
static const clip_tool x11_tools[] = {
    {{"xclip", "-selection", "clipboard", nullptr},
     {"xclip", "-selection", "clipboard", "-o", nullptr}},
    {{"xsel", "--clipboard", "--input", nullptr}, {"xsel", "--clipboard", "--output", nullptr}},
};

// The clipboard tools in the order to try them: the window's own backend first, then the
// session the environment names, then the other family.
static std::vector<const clip_tool *> clipboard_tools()
{
    char driver[64] = "";
    if (!SDL_VideoDriverName(driver, sizeof driver)) driver[0] = 0;
    bool wayland_first;
    if (std::strcmp(driver, "wayland") == 0) wayland_first = true;
    else if (std::strcmp(driver, "x11") == 0) wayland_first = false;
    else {
        const char *wl = std::getenv("WAYLAND_DISPLAY");
        const char *x = std::getenv("DISPLAY");
        wayland_first = (wl && wl[0]) || !(x && x[0]);
    }
    std::vector<const clip_tool *> order;
    auto add_wayland = [&] {
        for (const clip_tool &t : wayland_tools) order.push_back(&t);
    };
    auto add_x11 = [&] {
        for (const clip_tool &t : x11_tools) order.push_back(&t);
    };
    if (wayland_first) {
        add_wayland();
        add_x11();
    } else {
        add_x11();
        add_wayland();
    }
    return order;
}

// How long a clipboard tool may take before the game goes on without it.
static const int clipboard_timeout_ms = 2000;

int ruko_load_clipboard_from_file(const char *path)
{
    if (!path) return -1;
    bool any = false;
    for (const clip_tool *t : clipboard_tools()) {
        if (!on_path(t->copy[0])) continue;
        any = true;
        int r = ruko_run_tool(t->copy, path, nullptr, clipboard_timeout_ms, false);
        // Still running after the wait: it owns the selection and serves it.
        if (r == 0 || r == -2) return 0;
    }
    ruko_debug(
        any ? "ruko_load_clipboard_from_file: the clipboard tool failed\n"
            : "ruko_load_clipboard_from_file: no clipboard tool found (wl-copy, xclip or xsel)\n");
    return -1;
}

static long file_size(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 ? (long)st.st_size : -1;
}

int ruko_save_clipboard_to_file(const char *path)
{
    if (!path) return -1;
    // The paste goes to a temporary file beside path that replaces it whole, as every file
    // the game rewrites: a reader never sees half a paste.
    std::string temp = path;
    size_t slash = temp.rfind('/');
    temp.insert(slash == std::string::npos ? 0 : slash + 1, ".");
    temp += ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        ruko_debugf("ruko_save_clipboard_to_file: cannot create %s: %s\n", temp.c_str(),
                    std::strerror(errno));
        return -1;
    }
    close(fd);
    bool any = false, pasted = false;
    for (const clip_tool *t : clipboard_tools()) {
        if (!on_path(t->paste[0])) continue;
        any = true;
        int r = ruko_run_tool(t->paste, nullptr, temp.c_str(), clipboard_timeout_ms, true);
        if (r == 0 && file_size(temp.c_str()) > 0) {
            pasted = true;
            break;
        }
        // xsel says 0 with nothing; xclip and wl-paste say 1 on an empty clipboard, which we
        // cannot tell from a failure, so the next tool gets its chance.
        if (r == 0) break;
    }
    // A failed or empty paste leaves the file empty.
    if (!pasted) truncate(temp.c_str(), 0);
    if (std::rename(temp.c_str(), path) != 0) {
        ruko_debugf("ruko_save_clipboard_to_file: cannot replace %s: %s\n", path,
                    std::strerror(errno));
        unlink(temp.c_str());
        return -1;
    }
    if (pasted) return 0;
    ruko_debug(
        any ? "ruko_save_clipboard_to_file: nothing to paste\n"
            : "ruko_save_clipboard_to_file: no clipboard tool found (wl-paste, xclip or xsel)\n");
    return any ? 1 : -1;
}

int ruko_wget(const char *address, const char *path)
{
    if (!address || !path) return -1;
    const char *argv[] = {"curl", "-f", "-s", "-S", "-L", "-o", path, "--url", address, nullptr};
    return ruko_run_tool(argv, nullptr, nullptr, -1, false);
}

// The opener reads a leading '-' as an option; a path that starts so is made relative.
static std::string opener_argument(const char *text)
{
    if (text[0] == '-') return std::string("./") + text;
    return text;
}

static int run_opener(const std::string &what)
{
    const char *argv[] = {"xdg-open", what.c_str(), nullptr};
    // xdg-open may stay with the program it started; it is reaped later.
    int r = ruko_run_tool(argv, nullptr, nullptr, clipboard_timeout_ms, false);
    return r == -2 ? 0 : r;
}

int ruko_open(const char *path)
{
    if (!path) return -1;
    ruko_debugf("ruko_open: [%s] ", path);
    int r = run_opener(opener_argument(path));
    ruko_debug("ok\n");
    return r;
}

int ruko_launch_html(const char *text)
{
    if (!text) return -1;
    if (ruko_get_windowed() == 0) ruko_set_windowed(1);
    std::string what;
    if (std::strncmp(text, "http:", 5) == 0) {
        char escaped[1024];
        ruko_create_osx_launch_html_string(text, escaped, sizeof escaped);
        what = escaped;
    } else {
        what = opener_argument(text);
    }
    ruko_debugf("launch: [%s] ", what.c_str());
    int r = run_opener(what);
    ruko_debugf("result: %d\n", r);
    return r;
}

ruko_thread *ruko_create_thread(int (*function)(void *))
{
    if (!function) return nullptr;
    auto *t = static_cast<ruko_thread *>(std::calloc(1, sizeof(ruko_thread)));
    if (!t) return nullptr;
    t->thread = SDL_CreateThread(function, nullptr);
    if (!t->thread) {
        std::free(t);
        return nullptr;
    }
    return t;
}

void ruko_destroy_thread(ruko_thread *thread)
{
    if (!thread) return;
    if (thread->thread) SDL_WaitThread(thread->thread, nullptr);
    std::free(thread);
}
