// Closing streams, and replacing files atomically so a crash or full disk never leaves half a file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/log.h"
#include "engine/core/system.h"
#include "engine/files/file.h"

// Gives a save its all-or-nothing behaviour and releases every kind of stream. A replacing stream
// writes to a temporary file beside its target; ruko_fclose then passes it to commit_replacement,
// which renames it into place, while ruko_fabandon deletes it. Either call frees the record, so a
// stream gets exactly one of them and is not used afterwards. The steps share this countdown,
// which lets a test fail a chosen one.
int ruko_replace_fail_countdown = 0;

static bool injected_failure()
{
    // With 3, two calls pass and the third fails; the counter then rests at 0 and later steps run
    // normally. errno is set so that the log line reads like a real disk error.
    if (ruko_replace_fail_countdown > 0 && --ruko_replace_fail_countdown == 0) {
        errno = EIO;
        return true;
    }
    return false;
}

// "a/b.txt" gives "a", "/b.txt" gives "/" and a bare "b.txt" gives ".", so the result can always
// be opened as a folder.
static std::string folder_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

ruko_file *ruko_fopen_replace(const char *path)
{
    if (!path || !path[0]) return nullptr;
    std::string target = path;
    size_t slash = target.rfind('/');
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // A path ending in '/' names no file. The temporary name for "saves/a.dat" is
    // "saves/.a.dat.XXXXXX"; it stays in the target's folder because rename cannot cross file
    // systems.
    if (base.empty()) return nullptr;
    std::string temp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
                       "." + base + ".XXXXXX";
    if (injected_failure()) return nullptr;
    // mkostemp creates the file exclusively with mode 0600.
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    FILE *fp = fdopen(fd, "wb");
    auto *f = static_cast<ruko_file *>(std::calloc(1, sizeof(ruko_file)));
    // Copied only now, because mkostemp has replaced the X's in temp with the real name.
    char *t1 = strdup(target.c_str()), *t2 = strdup(temp.c_str());
    if (!fp || !f || !t1 || !t2) {
        // fclose closes the descriptor as well, so close is needed only when fdopen failed.
        if (fp) std::fclose(fp);
        else close(fd);
        unlink(temp.c_str());
        std::free(f);
        std::free(t1);
        std::free(t2);
        return nullptr;
    }
    f->kind = RUKO_FILE_DISK;
    f->fp = fp;
    f->replace_target = t1;
    f->replace_temp = t2;
    return f;
}

// A temporary file still being written matches the pattern too, so run this while no replacing
// stream is open on the folder.
int ruko_remove_stale_temporaries(const char *folder)
{
    DIR *dir = folder ? opendir(folder) : nullptr;
    if (!dir) return 0;
    int removed = 0;
    while (dirent *e = readdir(dir)) {
        std::string n = e->d_name;
        // ".NAME.XXXXXX": a dot, the name, a dot and six characters of mkostemp's alphabet.
        if (n.size() < 13 || n[0] != '.' || n[n.size() - 7] != '.') continue;
        // ".a.txt.Ab12Cd" has 13 characters, the shortest that can match: the dot at index 6
        // splits it, leaving "a.txt".
        std::string base = n.substr(1, n.size() - 8);
        if (!base.ends_with(".txt") && !base.ends_with(".dat")) continue;
        bool suffix = true;
        for (size_t i = n.size() - 6; i < n.size(); i++)
            suffix = suffix && (std::isalnum(static_cast<unsigned char>(n[i])) != 0);
        if (!suffix) continue;
        std::string path = std::string(folder) + "/" + n;
        struct stat st;
        // lstat does not follow links, so symbolic links and folders with a matching name are left
        // alone.
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (unlink(path.c_str()) == 0) {
            ruko_debugf("removed %s, left by an interrupted save\n", path.c_str());
            removed++;
        }
    }
    closedir(dir);
    return removed;
}

ruko_file *ruko_fopen_frisky_replace(const char *path)
{
    if (!path) return nullptr;
    // The path is tried as given unless force_frisky confines relative paths to the per-user
    // folder. If no temporary file can be made there, the per-user folder is the fallback.
    if (!force_frisky || path[0] == '/' || path[0] == '\\' || path[0] == '~') {
        if (ruko_file *f = ruko_fopen_replace(path)) return f;
    }
    char full[512];
    ruko_prefix_with_appdata_path(path, full);
    return ruko_fopen_replace(full);
}

// The permissions the new file should end with: the old file's, else the usual ones.
static mode_t final_mode(const char *target)
{
    struct stat st;
    if (stat(target, &st) == 0) return st.st_mode & 07777;
    // umask can be read only by setting it, so the old value is put straight back. A mask of 022
    // gives 0666 & ~022 = 0644.
    mode_t mask = umask(022);
    umask(mask);
    return 0666 & ~mask;
}

// Flushes, syncs and renames the temporary file into place. Returns 0 when the new bytes
// are in place.
static int commit_replacement(ruko_file *f)
{
    const char *target = f->replace_target, *temp = f->replace_temp;
    int fd = fileno(f->fp);
    // Once ok is false the later steps are skipped and no longer count down. With the countdown
    // set to 4 just before closing, flush, fsync and close pass and the rename fails; with 5 the
    // folder sync fails and the result is 1.
    bool ok = !f->failed;
    if (ok && (injected_failure() || std::fflush(f->fp) != 0 || std::ferror(f->fp))) ok = false;
    // The data must reach the disk before the rename, or a power cut could leave the target's name
    // on an incomplete file.
    if (ok && (injected_failure() || fsync(fd) != 0)) ok = false;
    // Done before the rename, while the old file can still be asked for its mode and the target
    // never appears with the temporary 0600.
    if (ok) fchmod(fd, final_mode(target));
    // Closed even after a failure, so the descriptor is not leaked.
    int closed = std::fclose(f->fp);
    f->fp = nullptr;
    if (ok && (injected_failure() || closed != 0)) ok = false;
    if (ok && (injected_failure() || std::rename(temp, target) != 0)) ok = false;
    if (!ok) {
        ruko_debugf("ruko_fclose: could not save %s: %s\n", target, std::strerror(errno));
        unlink(temp);
        return -1;
    }
    // The rename itself only lasts a power cut once the folder is synced.
    int dir = open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool synced = dir >= 0 && !injected_failure() && fsync(dir) == 0;
    if (dir >= 0) close(dir);
    if (!synced) {
        ruko_debugf("ruko_fclose: %s saved but its folder could not be synced: %s\n", target,
                    std::strerror(errno));
        // Not -1, because the rename has happened and the target already holds the new bytes.
        return 1;
    }
    return 0;
}

// Frees the record and its two names, which are null for ordinary streams. fp and data must be
// dealt with first.
static void free_record(ruko_file *f)
{
    std::free(f->replace_target);
    std::free(f->replace_temp);
    std::free(f);
}

void ruko_fabandon(ruko_file *stream)
{
    if (!stream) return;
    if (!stream->replace_target) {
        ruko_fclose(stream);
        return;
    }
    // The result does not matter, since the file is deleted next.
    if (stream->fp) std::fclose(stream->fp);
    unlink(stream->replace_temp);
    free_record(stream);
}

int ruko_fclose(ruko_file *stream)
{
    if (!stream) return 0;
    int result = 0;
    if (stream->kind == RUKO_FILE_DISK && stream->fp) {
        if (stream->replace_target) result = commit_replacement(stream);
        else result = std::fclose(stream->fp) == 0 ? 0 : -1;
    } else if (stream->kind == RUKO_FILE_MEMORY && stream->capacity) {
        // Only a buffer with a capacity owns its block; a stream over the caller's memory has
        // capacity 0 and leaves it alone.
        std::free(stream->data);
    }
    // The record goes whatever the result was, so a failed close cannot be retried on the same
    // stream.
    free_record(stream);
    return result;
}
