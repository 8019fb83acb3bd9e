// Reading sound recipes: line-based text files of layered synthesiser voices.
#include "recipe.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Reads line-based text and turns its words into range-checked settings for the synthesiser.
// read_text_lines strips comments and blank lines, read_sound_recipe goes through the remaining
// lines by their first word, and parse_voice fills one layer from key=value words; the note and
// number parsers sit below both, and the score reader shares them. Failures of the readers return
// false with a message in `err` that names the file, and the line where one is to blame. An output
// may be partly filled by then, so a caller should use it only after true.
bool read_text_lines(const std::string &path, std::vector<text_line> &out, std::string &err)
{
    std::ifstream in(path);
    if (!in) {
        err = path + ": cannot be read";
        return false;
    }
    out.clear();
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank lines are dropped, so messages give the line number an editor
        // shows.
        number++;
        // A comment starts with a word that begins with '#', so sharps such as "f#4" stay notes.
        for (size_t i = 0; i < line.size(); i++)
            if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
                line.erase(i);
                break;
            }
        // Extraction splits at any white space, so the carriage return of a CR LF line ending
        // disappears as well.
        std::istringstream words(line);
        text_line tl;
        tl.number = number;
        std::string w;
        while (words >> w) tl.words.push_back(w);
        // Lines without words are dropped, which lets callers read words[0] without a check.
        if (!tl.words.empty()) out.push_back(std::move(tl));
    }
    return true;
}

// Accepts a letter a to g in either case, one optional accidental, an optional minus and exactly
// one octave digit. "A4" gives (4 + 1) * 12 + 9 = 69 and "C-1" gives 0.
bool parse_note_name(const std::string &text, int &midi)
{
    static const int steps[7] = {9, 11, 0, 2, 4, 5, 7}; // a b c d e f g
    if (text.size() < 2) return false;
    char letter = text[0] | 0x20;
    if (letter < 'a' || letter > 'g') return false;
    int semis = steps[letter - 'a'];
    size_t i = 1;
    if (text[i] == '#') semis++, i++;
    else if (text[i] == 'b' && i + 1 < text.size()) semis--, i++;
    // Catches a name that ends after its accidental, such as "C#".
    if (i >= text.size()) return false;
    bool neg = text[i] == '-';
    if (neg) i++;
    if (i + 1 != text.size() || text[i] < '0' || text[i] > '9') return false;
    int octave = (text[i] - '0') * (neg ? -1 : 1);
    // The accidental is added after the octave, so it may cross into the next one: "Cb4" is 60 - 1
    // = 59, the same as "B3".
    midi = (octave + 1) * 12 + semis;
    return true;
}

double midi_freq(double midi)
{
    // Equal temperament around A4: 69 gives 440 Hz, and 12 steps more double it, so 81 gives 880.
    return 440.0 * std::pow(2.0, (midi - 69) / 12);
}

bool parse_number(const std::string &text, double &out)
{
    if (text.empty()) return false;
    char *end = nullptr;
    out = std::strtod(text.c_str(), &end);
    // The parse must stop at the terminating zero, which refuses "3x", and the result must be
    // finite, which refuses "inf", "nan" and overflow such as "1e999". `out` is written even when
    // this returns false.
    return end && *end == 0 && std::isfinite(out);
}

namespace {

bool parse_freq(const std::string &text, double &out)
{
    // Notes are tried first. The two forms cannot clash, as no number starts with a letter from a
    // to g.
    int midi;
    if (parse_note_name(text, midi)) {
        out = midi_freq(midi);
        return true;
    }
    return parse_number(text, out) && out > 0;
}

// "rate:depth" pairs of vibrato, tremolo and FM.
bool parse_pair(const std::string &text, double &a, double &b)
{
    // Splits at the first colon: "5:0.3" gives 5 and 0.3. A second colon lands in the right half,
    // where parse_number refuses it.
    size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    return parse_number(text.substr(0, colon), a) && parse_number(text.substr(colon + 1), b);
}

} // namespace

// Later words override earlier ones with the same key. The ratios are collected in the loop and
// applied after it, so `ratio=` works the same before or after `freq=`.
bool parse_voice(const std::vector<std::string> &words, size_t first, double base, voice &v,
                 const std::string &where, std::string &err)
{
    v = voice();
    // A base of 0 means that the caller has no pitch to offer, as with sound recipes; the voice
    // then starts from 440 Hz.
    v.freq = base > 0 ? base : 440;
    double ratio = 1, ratio_to = 0;
    for (size_t i = first; i < words.size(); i++) {
        const std::string &w = words[i];
        size_t eq = w.find('=');
        if (eq == std::string::npos || eq == 0) {
            err = where + ": expected key=value, found \"" + w + "\"";
            return false;
        }
        std::string key = w.substr(0, eq), val = w.substr(eq + 1);
        double num = 0;
        bool ok = true;
        // Stores the value only when it lies within both limits, and leaves the verdict in `ok`
        // for the shared check after the chain of keys.
        auto number = [&](double &field, double lo, double hi) {
            ok = parse_number(val, num) && num >= lo && num <= hi;
            if (ok) field = num;
        };
        if (key == "wave") {
            static const std::pair<const char *, wave_kind> kinds[] = {
                {"sine", wave_kind::sine},   {"triangle", wave_kind::triangle},
                {"saw", wave_kind::saw},     {"square", wave_kind::square},
                {"pulse", wave_kind::pulse}, {"noise", wave_kind::noise}};
            ok = false;
            for (auto &k : kinds)
                if (val == k.first) v.wave = k.second, ok = true;
        } else if (key == "freq") {
            ok = parse_freq(val, v.freq);
        } else if (key == "to") {
            ok = parse_freq(val, v.freq_to);
        } else if (key == "ratio") {
            number(ratio, 0.001, 64);
        } else if (key == "ratio_to") {
            number(ratio_to, 0.001, 64);
        } else if (key == "glide") {
            ok = val == "linear" || val == "pitch";
            v.glide_linear = val == "linear";
        } else if (key == "start") {
            number(v.start, 0, 60);
        } else if (key == "dur") {
            number(v.dur, 0.0005, 60);
        } else if (key == "gain") {
            number(v.gain_db, -96, 24);
        } else if (key == "attack") {
            number(v.attack, 0.0001, 60);
        } else if (key == "decay") {
            number(v.decay, 0, 60);
        } else if (key == "sustain") {
            number(v.sustain, 0, 1);
        } else if (key == "release") {
            number(v.release, 0, 60);
        } else if (key == "vibrato") {
            ok = parse_pair(val, v.vib_rate, v.vib_depth) && v.vib_rate >= 0;
        } else if (key == "tremolo") {
            ok = parse_pair(val, v.trem_rate, v.trem_depth) && v.trem_depth >= 0 &&
                 v.trem_depth <= 1;
        } else if (key == "duty") {
            number(v.duty, 0.01, 0.99);
        } else if (key == "fm") {
            ok = parse_pair(val, v.fm_ratio, v.fm_index) && v.fm_ratio > 0;
        } else if (key == "fm_decay") {
            number(v.fm_decay, 0, 60);
        } else if (key == "lowpass") {
            number(v.lowpass, 10, 11000);
        } else if (key == "lowpass_to") {
            number(v.lowpass_to, 10, 11000);
        } else if (key == "q") {
            number(v.resonance, 0.1, 20);
        } else if (key == "highpass") {
            number(v.highpass, 10, 11000);
        } else if (key == "unison") {
            double u = 1;
            number(u, 1, 8);
            v.unison = (int)u;
            // The cast drops a fraction, so comparing back refuses it: 2.5 becomes 2, which
            // differs from 2.5. `ok` is kept in the test because a value out of range leaves u at
            // 1, which would compare equal.
            ok = ok && u == v.unison;
        } else if (key == "detune") {
            number(v.detune, 0, 100);
        } else if (key == "seed") {
            double s = 1;
            // The upper limit is the largest 32-bit unsigned value, which keeps the cast below
            // defined.
            number(s, 1, 4294967295.0);
            v.seed = (uint32_t)s;
        } else {
            err = where + ": unknown voice setting \"" + key + "\"";
            return false;
        }
        if (!ok) {
            err = where + ": bad value in \"" + w + "\"";
            return false;
        }
    }
    v.freq *= ratio;
    // 0 stands for "not given", as accepted values start at 0.001. The end pitch is measured from
    // the base or, without one, from the frequency before `ratio`: freq=200 ratio=2 ratio_to=3
    // starts at 400 Hz and ends at 400 / 2 * 3 = 600 Hz. This replaces a pitch set with `to=`.
    if (ratio_to > 0) v.freq_to = (base > 0 ? base : v.freq / ratio) * ratio_to;
    return true;
}

// Settings may come in any order. A repeated setting replaces the earlier one, while voice lines
// add up as layers.
bool read_sound_recipe(const std::string &path, sound_recipe &out, std::string &err)
{
    std::vector<text_line> lines;
    if (!read_text_lines(path, lines, err)) return false;
    out = sound_recipe();
    for (const text_line &l : lines) {
        std::string where = path + ":" + std::to_string(l.number);
        const std::string &key = l.words[0];
        size_t n = l.words.size();
        double a = 0, b = 0;
        // Checks for exactly `count` values after the key and reads them into a and b, so extra
        // words on a line are an error too.
        auto numbers = [&](size_t count) {
            if (n != count + 1) return false;
            if (!parse_number(l.words[1], a)) return false;
            return count < 2 || parse_number(l.words[2], b);
        };
        if (key == "sound") {
            if (!numbers(1) || a < 0 || a > 4095 || a != std::floor(a)) {
                err = where + ": expected \"sound N\" with a whole item number";
                return false;
            }
            out.number = (int)a;
        } else if (key == "peak") {
            if (!numbers(1) || a > 0 || a < -60) {
                err = where + ": expected \"peak DB\" between -60 and 0";
                return false;
            }
            out.p.peak_db = a;
        } else if (key == "length") {
            if (!numbers(1) || a <= 0 || a > 30) {
                err = where + ": expected \"length SECONDS\" up to 30";
                return false;
            }
            out.p.length = a;
        } else if (key == "loop") {
            if (!numbers(2) || a < 0 || b < 0.05 || a + b > 30) {
                err = where + ": expected \"loop START LENGTH\" in seconds (length at least 0.05)";
                return false;
            }
            out.p.loop_start = a;
            out.p.loop_length = b;
        } else if (key == "fade") {
            if (!numbers(2) || a < 0 || b < 0 || a > 1 || b > 1) {
                err = where + ": expected \"fade IN OUT\" in seconds";
                return false;
            }
            out.p.fade_in = a;
            out.p.fade_out = b;
        } else if (key == "voice") {
            voice v;
            // Starts at word 1 to skip "voice" itself.
            if (!parse_voice(l.words, 1, 0, v, where, err)) return false;
            out.p.voices.push_back(v);
        } else {
            err = where + ": unknown line \"" + key + "\"";
            return false;
        }
    }
    // The number starts at -1 and accepted ones are 0 or more, so a negative value here means that
    // no line set it.
    if (out.number < 0) {
        err = path + ": no \"sound N\" line";
        return false;
    }
    if (out.p.voices.empty()) {
        err = path + ": no voice";
        return false;
    }
    return true;
}
