// soundgen: makes the archive's sound effects and music from the recipes and scores under data/.
// Usage: soundgen sounds [--pod FILE] [--wav DIR] RECIPE...   (the sounds pod, items by number)
//        soundgen music [--pod FILE] [--xm DIR] [--wav DIR] SCORE...   (item i = i-th score)
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/sound.h"
#include "engine/audio/xm.h"
#include "engine/files/container.h"
#include "engine/files/file.h"
#include "engine/files/pod.h"
#include "engine/gfx/bitmap.h"
#include "recipe.h"
#include "score.h"
#include "tools/common/wav.h"
#include "xm_writer.h"

namespace {

// Turns sound recipes or music scores into audio data, optionally packs the results into a pod,
// and prints a line of measurements per input. main reads the mode and options, then hands the
// inputs to make_sounds, which renders samples and files them by item number, or to make_music,
// which builds XM modules and keeps them in command-line order. Both finish the inputs before they
// build the pod, so a bad input stops the run with no pod written, though WAV or XM files of
// earlier inputs may already exist. Failed work exits with 1, a bad command line with 2.
int usage()
{
    std::fprintf(stderr, "usage: soundgen sounds [--pod FILE] [--wav DIR] RECIPE...\n"
                         "       soundgen music [--pod FILE] [--xm DIR] [--wav DIR] SCORE...\n");
    return 2;
}

bool write_file(const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and the result of closing counts too, since
    // buffered bytes may fail to reach the disk only at that point.
    return std::fclose(f) == 0 && ok;
}

std::string base_name(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stem(const std::string &path)
{
    // The directory is cut off before the dot is looked for, so "a.b/hit" gives "hit" and
    // "fx/hit.v2.txt" gives "hit.v2".
    std::string name = base_name(path);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

int fail(const std::string &what)
{
    std::fprintf(stderr, "soundgen: %s\n", what.c_str());
    return 1;
}

// Renders into maps keyed by item number, so recipes may be given in any order. `source` remembers
// which file made a number, for the message about duplicates. `inputs` must not be empty when a
// pod is wanted, because the highest number is read from the last map entry; main checks this.
int make_sounds(const std::vector<std::string> &inputs, const std::string &pod_path,
                const std::string &wav_dir)
{
    std::map<int, std::vector<int16_t>> sounds;
    std::map<int, std::string> source;
    std::string err;
    for (const std::string &in : inputs) {
        sound_recipe r;
        if (!read_sound_recipe(in, r, err)) return fail(err);
        if (sounds.count(r.number))
            return fail(in + ": sound " + std::to_string(r.number) + " is also made by " +
                        source[r.number]);
        std::vector<int16_t> s = synth_render_16(r.p);
        std::printf("sound %2d %-20s %6zu samples %5.2f s  peak %6.1f dB  rms %6.1f dB\n", r.number,
                    stem(in).c_str(), s.size(), s.size() / (double)synth_rate, synth_peak_db(s),
                    synth_rms_db(s));
        if (!wav_dir.empty() && !tool_write_wav(wav_dir + "/" + stem(in) + ".wav", s, synth_rate))
            return fail("cannot write into " + wav_dir);
        sounds[r.number] = std::move(s);
        source[r.number] = in;
    }
    if (pod_path.empty()) return 0;
    int last = sounds.rbegin()->first;
    // Numbers count from 0, so the pod needs the highest number plus one: sounds 0 and 3 ask for
    // four items, with fillers at 1 and 2.
    cpod *pod = ruko_create_pod(last + 1);
    std::snprintf(pod->name, sizeof pod->name, "sounds");
    for (int i = 0; i <= last; i++) {
        auto it = sounds.find(i);
        if (it == sounds.end()) {
            // Sounds are addressed by position; a slot no sound uses holds a 1 x 1 bitmap, which a
            // look-up for a sound reads as none.
            cpod_add_item(pod, CPOD_BITMAP, ruko_create_bitmap(1, 1, 8));
            continue;
        }
        csound *s = ruko_create_sound((int)it->second.size(), 16);
        if (!s) return fail("out of memory");
        // The count is in 16-bit samples and memcpy wants bytes, hence the factor 2.
        std::memcpy(ruko_sound_lock(s), it->second.data(), it->second.size() * 2);
        ruko_sound_release(s);
        csound_set_frequency(s, synth_rate);
        cpod_add_item(pod, CPOD_SOUND, s);
    }
    int rc = ruko_save_pod(pod_path.c_str(), pod);
    // The pod is destroyed before the result is looked at, so a failed save releases it as well.
    ruko_destroy_pod(pod);
    return rc ? fail("cannot write " + pod_path) : 0;
}

// One pass of the module through the game's player, for listening.
std::vector<int16_t> render_once(const std::vector<uint8_t> &bytes)
{
    // Stays empty when the module cannot be loaded.
    std::vector<int16_t> out;
    ruko_file *f = ruko_fopen_memory(bytes.data(), (int32_t)bytes.size());
    xm_module *m = f ? ruko_load_xm_from_file(f) : nullptr;
    if (f) ruko_fclose(f);
    if (!m) return out;
    // Being static, the player state stays off the stack; the init call below sets it up again for
    // each module.
    static xm_playstate state;
    ruko_mix_xm_init(m, &state, synth_rate);
    out.resize(ruko_calculate_xm_length(m));
    size_t at = 0;
    while (at < out.size()) {
        int n = (int)std::min<size_t>(4096, out.size() - at);
        // A short chunk ends the loop. The buffer already has its full length, so the samples not
        // reached stay zero, as silence.
        if (ruko_mix_xm_chunk(&state, out.data() + at, n) < n) break;
        at += n;
    }
    ruko_destroy_xm(m);
    return out;
}

int make_music(const std::vector<std::string> &inputs, const std::string &pod_path,
               const std::string &xm_dir, const std::string &wav_dir)
{
    std::vector<std::vector<uint8_t>> files;
    files.reserve(inputs.size()); // the pod's file items point into these blocks
    std::string err;
    for (const std::string &in : inputs) {
        xmw_module m;
        if (!read_score(in, m, err)) return fail(err);
        files.push_back(xmw_write(m));
        const std::vector<uint8_t> &bytes = files.back();
        // The game's own loader must take the module whole.
        ruko_file *f = ruko_fopen_memory(bytes.data(), (int32_t)bytes.size());
        xm_module *back = ruko_load_xm_from_file(f);
        // A load that succeeds but stops before the last byte also counts as a failure.
        bool whole = back && f->pos == (int32_t)bytes.size();
        ruko_fclose(f);
        ruko_destroy_xm(back);
        if (!whole) return fail(in + ": the game's XM loader does not read the module back");
        std::printf("music %-20s %zu positions, %.1f s, %zu bytes\n", m.name.c_str(),
                    m.order.size(), xmw_song_samples(m) / (double)synth_rate, bytes.size());
        if (!xm_dir.empty() && !write_file(xm_dir + "/" + stem(in) + ".xm", bytes))
            return fail("cannot write into " + xm_dir);
        if (!wav_dir.empty() &&
            !tool_write_wav(wav_dir + "/" + stem(in) + ".wav", render_once(bytes), synth_rate))
            return fail("cannot write into " + wav_dir);
    }
    if (pod_path.empty()) return 0;
    cpod *pod = ruko_create_pod((int)files.size());
    std::snprintf(pod->name, sizeof pod->name, "music");
    for (size_t i = 0; i < files.size(); i++) {
        // The memory file is made over the bytes in `files`, so that vector has to outlive the
        // pod, which it does until the function returns.
        ruko_file *f = ruko_fopen_memory(files[i].data(), (int32_t)files[i].size());
        std::snprintf(f->name, sizeof f->name, "%s.xm", stem(inputs[i]).c_str());
        cpod_add_item(pod, CPOD_FILE, f);
    }
    int rc = ruko_save_pod(pod_path.c_str(), pod);
    ruko_destroy_pod(pod);
    return rc ? fail("cannot write " + pod_path) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) return usage();
    std::string mode = argv[1];
    std::string pod_path, wav_dir, xm_dir;
    std::vector<std::string> inputs;
    for (int i = 2; i < argc; i++) {
        std::string a = argv[i];
        // An option given last, without its value, fails the `i + 1 < argc` test, falls through to
        // the '-' test and ends in the usage text. A lone "-" is taken as an input name.
        if (a == "--wav" && i + 1 < argc) wav_dir = argv[++i];
        else if (a == "--xm" && i + 1 < argc) xm_dir = argv[++i];
        else if (a == "--pod" && i + 1 < argc) pod_path = argv[++i];
        else if (a.size() > 1 && a[0] == '-') return usage();
        else inputs.push_back(a);
    }
    if (inputs.empty()) return usage();
    if (mode == "sounds") return make_sounds(inputs, pod_path, wav_dir);
    if (mode == "music") return make_music(inputs, pod_path, xm_dir, wav_dir);
    return usage();
}
