// Reading a readable music score into an XM module whose instruments the synthesiser makes.
#include "score.h"

#include <cmath>
#include <map>

#include "recipe.h"

// Compiles a text score into an XM module with synthesised instruments. read_score runs a
// score_reader, whose read_file goes through the lines, follows includes and passes blocks to
// read_instrument and read_pattern; these move the shared line index to their "end" line. Names
// are looked up as lines are read, so an instrument must be defined before the patterns that use
// it, and a pattern before the order line. One reader serves the whole tree of includes, which
// makes names from an included file known to the lines after it. The first error ends the reading,
// and xmw_check judges the finished module.
int xm_note_of_midi(int midi)
{
    // XM notes count from 1 at C0: MIDI 12 gives 1, 60 gives 49 and 107 (B7) gives 96. The result
    // 0 means out of range.
    int n = midi - 11;
    return n >= 1 && n <= 96 ? n : 0;
}

namespace {

// The player plays a sample at its own rate when note + relative note is this.
constexpr int xm_unity_note = 66;

// Writes straight into the caller's module and error text through references, so both must outlive
// the reader.
struct score_reader {
    score_reader(xmw_module &mod, std::string &e) : m(mod), err(e) {}
    xmw_module &m;
    std::string &err;
    std::map<std::string, int> instruments; // name -> 1-based number
    // Name -> index from 0 into m.patterns, the form the order list stores; instrument numbers
    // start at 1 instead, leaving 0 free for "none".
    std::map<std::string, int> patterns;
    // Runs parallel to m.instruments, so instrument number k has its base at k - 1.
    std::vector<int> instrument_base; // XM note of each instrument's base pitch
    bool have_order = false;
    int depth = 0;

    // Returns false so that a caller can report and leave in one statement.
    bool fail(const std::string &where, const std::string &what)
    {
        err = where + ": " + what;
        return false;
    }

    static bool hex2(const std::string &s, size_t at, int &v)
    {
        // Needs both digits to be there: "46" gives 4 * 16 + 6 = 70, while a single digit at the
        // end of the text is refused.
        if (at + 2 > s.size()) return false;
        v = 0;
        for (size_t i = at; i < at + 2; i++) {
            char c = s[i] | 0x20;
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0) return false;
            v = v * 16 + d;
        }
        return true;
    }

    // Splits "f#4..." into the note and the rest; false when it does not start with a note.
    static bool note_prefix(const std::string &s, int &midi, size_t &used)
    {
        // Skips the letter unchecked; parse_note_name judges it at the end. A 'b' counts as a flat
        // only before a digit or minus. For "f#4v40" `used` becomes 3, leaving "v40" for the
        // modifiers.
        size_t i = 1;
        if (s.empty()) return false;
        if (i < s.size() &&
            (s[i] == '#' || (s[i] == 'b' && i + 1 < s.size() &&
                             (isdigit((unsigned char)s[i + 1]) || s[i + 1] == '-'))))
            i++;
        if (i < s.size() && s[i] == '-') i++;
        if (i >= s.size() || !isdigit((unsigned char)s[i])) return false;
        used = i + 1;
        return parse_note_name(s.substr(0, used), midi);
    }

    // Enters with i on the "instrument" line and leaves it on "end", which the loop in read_file
    // then steps past. Rendering waits until the block is complete, because a setting may follow
    // the voices it affects.
    bool read_instrument(const std::string &path, const std::vector<text_line> &lines, size_t &i)
    {
        const text_line &head = lines[i];
        std::string where = path + ":" + std::to_string(head.number);
        if (head.words.size() != 2) return fail(where, "expected \"instrument NAME\"");
        std::string name = head.words[1];
        if (instruments.count(name)) return fail(where, "instrument " + name + " defined twice");
        // These names would clash with pattern syntax: "-" and "." are tokens there, and a colon
        // starts a row count.
        if (name == "-" || name == "." || name.find(':') != std::string::npos)
            return fail(where, "bad instrument name");
        xmw_instrument in;
        in.name = name;
        patch p;
        p.peak_db = -1;
        int base_midi = 60;
        double length = 0;
        std::vector<std::vector<std::string>> voice_lines;
        std::vector<std::string> voice_where;
        for (i++; i < lines.size(); i++) {
            const text_line &l = lines[i];
            where = path + ":" + std::to_string(l.number);
            const std::string &key = l.words[0];
            size_t n = l.words.size();
            double a = 0, b = 0;
            if (key == "end") break;
            if (key == "base") {
                // A valid note name outside the XM range gives 0 from xm_note_of_midi and is
                // refused here as well.
                if (n != 2 || !parse_note_name(l.words[1], base_midi) ||
                    !xm_note_of_midi(base_midi))
                    return fail(where, "expected \"base NOTE\" (C0 to B7)");
            } else if (key == "volume") {
                if (n != 2 || !parse_number(l.words[1], a) || a < 0 || a > 64 || a != std::floor(a))
                    return fail(where, "expected \"volume N\" with N 0..64");
                in.volume = (int)a;
            } else if (key == "envelope") {
                // A second envelope line replaces the first instead of adding to it.
                in.envelope.clear();
                for (size_t w = 1; w < n; w++) {
                    size_t colon = l.words[w].find(':');
                    if (colon == std::string::npos ||
                        !parse_number(l.words[w].substr(0, colon), a) ||
                        !parse_number(l.words[w].substr(colon + 1), b) || a != std::floor(a) ||
                        b != std::floor(b))
                        return fail(where, "expected envelope points TICK:LEVEL");
                    in.envelope.push_back({(int)a, (int)b});
                }
            } else if (key == "loop") {
                if (n != 3 || !parse_number(l.words[1], a) || !parse_number(l.words[2], b) ||
                    a < 0 || b < 0.05 || a + b > 10)
                    return fail(where, "expected \"loop START LENGTH\" in seconds");
                p.loop_start = a;
                p.loop_length = b;
            } else if (key == "length") {
                if (n != 2 || !parse_number(l.words[1], length) || length <= 0 || length > 10)
                    return fail(where, "expected \"length SECONDS\" up to 10");
            } else if (key == "peak") {
                if (n != 2 || !parse_number(l.words[1], a) || a > 0 || a < -40)
                    return fail(where, "expected \"peak DB\" between -40 and 0");
                p.peak_db = a;
            } else if (key == "voice") {
                // Kept as words for now, since the voices take their pitch from "base", which may
                // come later in the block. The line's place is kept alongside for error messages.
                voice_lines.push_back(l.words);
                voice_where.push_back(where);
            } else {
                return fail(where, "unknown instrument line \"" + key + "\"");
            }
        }
        // The lines ran out before an "end", so the message points at the head of the block.
        if (i >= lines.size())
            return fail(path + ":" + std::to_string(head.number), "instrument without \"end\"");
        if (voice_lines.empty())
            return fail(path + ":" + std::to_string(head.number), "instrument without a voice");
        for (size_t v = 0; v < voice_lines.size(); v++) {
            voice vo;
            // Passes the base pitch in Hz, so a voice without `freq=` follows the instrument's
            // base and `ratio=` multiplies it.
            if (!parse_voice(voice_lines[v], 1, midi_freq(base_midi), vo, voice_where[v], err))
                return false;
            p.voices.push_back(vo);
        }
        p.length = length;
        int ls = 0, ll = 0;
        in.sample = synth_render_16(p, &ls, &ll);
        in.loop_start = ls;
        in.loop_length = ll;
        int base = xm_note_of_midi(base_midi);
        // Makes the base note play the sample at its own rate: for C4 the XM note is 49, so the
        // relative note is 66 - 49 = 17. For A4 it is 66 - 58 = 8.
        in.relative_note = xm_unity_note - base;
        m.instruments.push_back(std::move(in));
        instrument_base.push_back(base);
        // Taken after the push, so the first instrument gets number 1.
        instruments[name] = (int)m.instruments.size();
        return true;
    }

    // Each line adds tokens to one channel, and a further line for that channel carries on at the
    // row where the last one stopped. As in read_instrument, i ends on the "end" line.
    bool read_pattern(const std::string &path, const std::vector<text_line> &lines, size_t &i)
    {
        const text_line &head = lines[i];
        std::string head_where = path + ":" + std::to_string(head.number);
        if (head.words.size() != 2) return fail(head_where, "expected \"pattern NAME\"");
        std::string name = head.words[1];
        if (patterns.count(name)) return fail(head_where, "pattern " + name + " defined twice");
        xmw_pattern pat;
        pat.name = name;
        // Cells lie row by row, with the channels of a row side by side, so the channel count must
        // be settled before this point.
        pat.cells.assign(xmw_rows * m.channels, xmw_cell());
        std::vector<int> filled(m.channels, -1); // rows written per channel; -1 = unused
        // Rows a token lasts when it gives no count of its own: 4 at first, then the latest count
        // used in that channel, also across lines.
        std::vector<int> last_rows(m.channels, 4);
        std::vector<int> channel_line(m.channels, 0);
        for (i++; i < lines.size(); i++) {
            const text_line &l = lines[i];
            std::string where = path + ":" + std::to_string(l.number);
            if (l.words[0] == "end") break;
            double chn = 0;
            if (l.words.size() < 3 || !parse_number(l.words[0], chn) || chn != std::floor(chn) ||
                chn < 1 || chn > m.channels)
                return fail(where, "expected \"CHANNEL INSTRUMENT TOKEN...\" with a channel 1.." +
                                       std::to_string(m.channels));
            int c = (int)chn - 1;
            int line_inst = 0;
            // A "-" leaves the line without an instrument, so plain notes are refused on it and
            // tokens must name their instrument.
            if (l.words[1] != "-") {
                auto it = instruments.find(l.words[1]);
                if (it == instruments.end()) return fail(where, "no instrument " + l.words[1]);
                line_inst = it->second;
            }
            // Marks the channel as used. From here on it has to fill the pattern, while a channel
            // without lines may stay empty.
            if (filled[c] < 0) filled[c] = 0;
            channel_line[c] = l.number;
            for (size_t w = 2; w < l.words.size(); w++) {
                const std::string &tok = l.words[w];
                if (tok == "|") {
                    // A bar is 16 rows, so "|" fits at rows 0, 16, 32, 48 and 64. It adds no rows
                    // and only checks the count.
                    if (filled[c] % 16)
                        return fail(where, "bar line at row " + std::to_string(filled[c]) +
                                               ", not at a bar's end");
                    continue;
                }
                std::string body = tok;
                int rows = last_rows[c];
                // "c4~46:8" splits into the body "c4~46" and 8 rows.
                size_t colon = tok.rfind(':');
                if (colon != std::string::npos) {
                    double r = 0;
                    if (!parse_number(tok.substr(colon + 1), r) || r != std::floor(r) || r < 1 ||
                        r > 64)
                        return fail(where, "bad row count in \"" + tok + "\"");
                    rows = (int)r;
                    body = tok.substr(0, colon);
                }
                // Set before the kind of token is known, so rests change the default length too.
                last_rows[c] = rows;
                if (filled[c] + rows > xmw_rows)
                    return fail(where, "channel " + std::to_string(c + 1) +
                                           " runs past row 64 at \"" + tok + "\"");
                int row0 = filled[c];
                filled[c] += rows;
                auto cell = [&](int r) -> xmw_cell & {
                    return pat.cells[(row0 + r) * m.channels + c];
                };
                // Leaves the rows empty, which in XM lets a sounding note go on.
                if (body == ".") continue;
                if (body == "-") {
                    // 0x10 in the XM volume column sets volume 0, so the channel falls silent
                    // without a key-off.
                    cell(0).volume = 0x10;
                    continue;
                }
                int inst = 0, note = 0;
                size_t used = 0;
                int midi = 0;
                // A whole-body match with an instrument name comes before the reading as a note,
                // so an instrument called "c4" hides that note.
                if (instruments.count(body)) {
                    inst = instruments[body];
                    used = body.size();
                } else if (line_inst && note_prefix(body, midi, used)) {
                    inst = line_inst;
                    note = xm_note_of_midi(midi);
                    if (!note) return fail(where, "note out of range in \"" + tok + "\"");
                } else {
                    // On a "-" line with instruments "kick" and "kick2", the body "kick2v40"
                    // starts with both names, and the longer one wins.
                    for (auto &[iname, inum] : instruments)
                        if (body.compare(0, iname.size(), iname) == 0 && iname.size() > used)
                            inst = inum, used = iname.size();
                    if (!inst)
                        return fail(where, "\"" + tok + "\" is neither a note nor an instrument");
                }
                // A token that names an instrument carries no pitch, so it plays the instrument's
                // base note.
                if (!note) note = instrument_base[inst - 1];
                xmw_cell &first = cell(0);
                first.note = note;
                first.instrument = inst;
                bool have_effect = false;
                // Modifiers follow one another without separators, and k moves past each as it is
                // read.
                for (size_t k = used; k < body.size();) {
                    char mod = body[k];
                    int v = 0;
                    if (mod == 'v') {
                        size_t e = k + 1;
                        while (e < body.size() && isdigit((unsigned char)body[e])) e++;
                        double vol = 0;
                        if (e == k + 1 || !parse_number(body.substr(k + 1, e - k - 1), vol) ||
                            vol > 64)
                            return fail(where, "bad volume in \"" + tok + "\"");
                        // The XM volume column holds 0x10 to 0x50 for volumes 0 to 64. The number
                        // is decimal, unlike the effect values: "v40" gives 16 + 40 = 56.
                        first.volume = 0x10 + (int)vol;
                        k = e;
                        continue;
                    }
                    if (!hex2(body, k + 1, v) ||
                        std::string("~^/ud").find(mod) == std::string::npos)
                        return fail(where, "bad modifier in \"" + tok + "\"");
                    // An XM cell has one effect column, so a second effect would overwrite the
                    // first. Volume uses its own column and may be combined with an effect.
                    if (have_effect) return fail(where, "one effect a token in \"" + tok + "\"");
                    have_effect = true;
                    // Arpeggio and tone portamento start on the note's own row; the latter needs
                    // this so that the note becomes the target of the slide instead of a new
                    // attack. The others start one row later, so on a token of one row they write
                    // nothing.
                    int from = (mod == '^' || mod == '/') ? 0 : 1;
                    uint8_t effect = mod == '~'   ? xmw_vibrato
                                     : mod == '^' ? xmw_arpeggio
                                     : mod == '/' ? xmw_tone_porta
                                     : mod == 'u' ? xmw_porta_up
                                                  : xmw_porta_down;
                    // An XM effect acts on the row it stands in, so it is repeated: "c4~46:4" puts
                    // vibrato 0x46 on the token's rows 1, 2 and 3.
                    for (int r = from; r < rows; r++) {
                        cell(r).effect = effect;
                        cell(r).param = (uint8_t)v;
                    }
                    // The modifier letter and its two hex digits.
                    k += 3;
                }
            }
        }
        if (i >= lines.size()) return fail(head_where, "pattern without \"end\"");
        // A channel that was begun must reach the last row exactly. The message points at the last
        // line that added to it.
        for (int c = 0; c < m.channels; c++)
            if (filled[c] >= 0 && filled[c] != xmw_rows)
                return fail(path + ":" + std::to_string(channel_line[c]),
                            "channel " + std::to_string(c + 1) + " of pattern " + name + " has " +
                                std::to_string(filled[c]) + " rows, not 64");
        m.patterns.push_back(std::move(pat));
        patterns[name] = (int)m.patterns.size() - 1;
        return true;
    }

    // Calls itself for includes, with names, module and depth shared between the levels.
    bool read_file(const std::string &path)
    {
        // The top file counts as 1, so includes may go seven levels further down. This also stops
        // a file that includes itself.
        if (++depth > 8) return fail(path, "includes nested too deeply");
        std::vector<text_line> lines;
        if (!read_text_lines(path, lines, err)) return false;
        for (size_t i = 0; i < lines.size(); i++) {
            const text_line &l = lines[i];
            std::string where = path + ":" + std::to_string(l.number);
            const std::string &key = l.words[0];
            size_t n = l.words.size();
            double a = 0;
            if (key == "module") {
                std::string name;
                // Joins the words with single spaces, so runs of spaces in the score shrink to
                // one. The limit of 20 is the length of the XM name field.
                for (size_t w = 1; w < n; w++) name += (w > 1 ? " " : "") + l.words[w];
                if (name.empty() || name.size() > 20)
                    return fail(where, "a module name has 1 to 20 characters");
                m.name = name;
            } else if (key == "bpm" || key == "speed" || key == "channels") {
                if (n != 2 || !parse_number(l.words[1], a) || a != std::floor(a))
                    return fail(where, "expected \"" + key + " N\"");
                // Cells of finished patterns are laid out for the current channel count, so
                // changing it afterwards would misplace them.
                if (key == "channels" && (!m.patterns.empty() || a < 1 || a > xmw_max_channels))
                    return fail(where, "channels (1..8) must come before the patterns");
                (key == "bpm" ? m.bpm : key == "speed" ? m.speed : m.channels) = (int)a;
            } else if (key == "include") {
                if (n != 2) return fail(where, "expected \"include FILE\"");
                size_t slash = path.rfind('/');
                // Included names are relative to the including file: "x.txt" named in
                // "music/a.txt" opens "music/x.txt".
                std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
                if (!read_file(dir + l.words[1])) return false;
            } else if (key == "instrument") {
                if (!read_instrument(path, lines, i)) return false;
            } else if (key == "pattern") {
                if (!read_pattern(path, lines, i)) return false;
            } else if (key == "order") {
                // A later order line replaces the earlier one. A pattern may be listed several
                // times.
                m.order.clear();
                for (size_t w = 1; w < n; w++) {
                    auto it = patterns.find(l.words[w]);
                    if (it == patterns.end()) return fail(where, "no pattern " + l.words[w]);
                    m.order.push_back(it->second);
                }
                have_order = true;
            } else {
                return fail(where, "unknown line \"" + key + "\"");
            }
        }
        // Skipped on failure, which does no harm because an error ends the whole reading.
        depth--;
        return true;
    }
};

} // namespace

bool read_score(const std::string &path, xmw_module &out, std::string &err)
{
    out = xmw_module();
    score_reader r(out, err);
    if (!r.read_file(path)) return false;
    // A separate flag, since it tells a missing line from one that lists no patterns.
    if (!r.have_order) return r.fail(path, "no \"order\" line");
    std::string why;
    // The reason goes through a string of its own, so that fail can put the path in front of it.
    if (!xmw_check(out, why)) return r.fail(path, why);
    return true;
}
