// String-table sources: strict parsing, Latin-1 conversion and format checks.
#include "tools/podbuild/lang.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// Turns a UTF-8 string table into Latin-1 bytes and a list of keyed texts, refusing input that
// breaks the format. The converter splits the source into lines, decodes each one, and only then
// parses it, tracking whether an entry is open. Errors carry the source name and line, and the
// first one stops the work, so the outputs count only after a true result. A separate scanner
// pulls the printf-style conversions out of a text.
bool is_key_char(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::string where(const std::string &name, int line)
{
    return name + ":" + std::to_string(line) + ": ";
}

// Decodes one UTF-8 line into Latin-1 bytes.
bool line_to_latin1(const std::string &in, std::string &out, std::string &reason)
{
    out.clear();
    for (size_t i = 0; i < in.size();) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        unsigned cp;
        size_t n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if ((c & 0xe0) == 0xc0) {
            // The lead byte gives the length and the top bits; each following byte adds six. C3 A9
            // gives 3, then 3 * 64 + 0x29 = 0xE9.
            cp = c & 0x1f;
            n = 2;
        } else if ((c & 0xf0) == 0xe0) {
            cp = c & 0x0f;
            n = 3;
        } else if ((c & 0xf8) == 0xf0) {
            cp = c & 0x07;
            n = 4;
        } else {
            reason = "not valid UTF-8";
            return false;
        }
        // Checked before the continuation bytes are read, so a sequence cut off by the line end is
        // refused without reading past it.
        if (i + n > in.size()) {
            reason = "not valid UTF-8";
            return false;
        }
        for (size_t k = 1; k < n; ++k) {
            unsigned char cc = static_cast<unsigned char>(in[i + k]);
            if ((cc & 0xc0) != 0x80) {
                reason = "not valid UTF-8";
                return false;
            }
            cp = (cp << 6) | (cc & 0x3f);
        }
        // Overlong forms would smuggle ASCII quotes and braces past the checks.
        if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000)) {
            reason = "not valid UTF-8";
            return false;
        }
        if (cp > 0xff) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "character U+%04X is not in Latin-1", cp);
            reason = buf;
            return false;
        }
        // The fonts draw nothing for control codes, and a tab would not line up.
        if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "control character U+%04X", cp);
            reason = buf;
            return false;
        }
        out.push_back(static_cast<char>(cp));
        i += n;
    }
    return true;
}

} // namespace

bool read_whole_file(const std::string &path, std::string &out)
{
    // Binary mode keeps carriage returns and bytes as they are on disk. An empty file yields an
    // empty string and true.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

bool convert_table_source(const std::string &name, const std::string &utf8, std::string &latin1,
                          std::vector<table_entry> &entries, std::string &err)
{
    latin1.clear();
    entries.clear();
    std::set<std::string> seen;
    bool inside = false;
    int n = 0;
    size_t start = 0;
    // Left in, the mark would decode to U+FEFF and be refused as outside Latin-1.
    if (utf8.size() >= 3 && utf8.compare(0, 3, "\xef\xbb\xbf") == 0) start = 3; // byte-order mark
    while (start < utf8.size()) {
        size_t end = utf8.find('\n', start);
        // A last line without a newline runs to the end of the source. start then passes the size,
        // which ends the loop.
        if (end == std::string::npos) end = utf8.size();
        std::string raw = utf8.substr(start, end - start);
        start = end + 1;
        ++n;
        // Must come before decoding, which refuses control characters and would reject each line
        // of a CRLF file.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string line, reason;
        if (!line_to_latin1(raw, line, reason)) {
            err = where(name, n) + reason;
            return false;
        }
        // The game reads lines into a buffer of 1023 bytes.
        if (line.size() > 1022) {
            err = where(name, n) + "line longer than 1022 characters";
            return false;
        }
        // Comments and blank lines are copied too, so line numbers in the output match the source.
        // Each line ends in a bare newline, even the last.
        latin1 += line;
        latin1 += '\n';

        // Looking for spaces alone is enough here, because decoding has already refused tabs.
        size_t a = line.find_first_not_of(' ');
        if (a == std::string::npos) continue;
        std::string t = line.substr(a);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        if (t[0] == '/') {
            // An indented comment is still scanned for quotes and braces by the game's reader.
            if (a > 0 && t.find_first_of("\"}") != std::string::npos) {
                err =
                    where(name, n) + "an indented comment may not hold a quote or a closing brace";
                return false;
            }
            continue;
        }
        // Outside an entry only a key is accepted, optionally followed by an opening brace: both
        // KEY and KEY { pass, while KEY "text" fails.
        if (!inside) {
            size_t k = 0;
            while (k < t.size() && is_key_char(static_cast<unsigned char>(t[k]))) ++k;
            std::string rest = t.substr(k);
            size_t r = rest.find_first_not_of(' ');
            rest = r == std::string::npos ? "" : rest.substr(r);
            if (k == 0 || (!rest.empty() && rest != "{")) {
                err = where(name, n) + "expected a key (letters, digits and _) on its own line";
                return false;
            }
            std::string key = t.substr(0, k);
            // insert reports false for a key already in the set, so a repeat is caught at its
            // second appearance.
            if (!seen.insert(key).second) {
                err = where(name, n) + "key " + key + " appears twice";
                return false;
            }
            // From here until the closing brace, entries.back() is the open entry; the branches
            // below rely on that and on the list not being empty.
            entries.push_back(table_entry{key, n, {}});
            inside = true;
            continue;
        }
        if (t == "{") {
            if (!entries.back().lines.empty()) {
                err = where(name, n) + "opening brace after the texts of " + entries.back().key;
                return false;
            }
            continue;
        }
        // The closing brace has to stand alone on its line; after a text it reaches the loop below
        // and is refused.
        if (t == "}") {
            inside = false;
            continue;
        }
        // One or more quoted texts, blanks between them.
        size_t i = 0;
        while (i < t.size()) {
            if (t[i] == ' ') {
                ++i;
                continue;
            }
            if (t[i] != '"') {
                err = where(name, n) + "expected a quoted text, a brace or a comment";
                return false;
            }
            // A backslash does not escape a quote: the next quote always closes the text. In "ab"
            // "c" the first close is at 3, so two characters are taken and the scan resumes at 4.
            // An empty pair adds an empty text.
            size_t close = t.find('"', i + 1);
            if (close == std::string::npos) {
                err = where(name, n) + "text is not closed by a quote";
                return false;
            }
            std::string text = t.substr(i + 1, close - i - 1);
            // The game's reader ends the entry at a closing brace anywhere on the line.
            if (text.find('}') != std::string::npos) {
                err = where(name, n) + "a text may not hold a closing brace";
                return false;
            }
            entries.back().lines.push_back(text);
            i = close + 1;
        }
    }
    if (inside) {
        // Reports the line of the key, since the end of the source says little about which entry
        // was left open.
        err = where(name, entries.back().line) + "entry " + entries.back().key +
              " is not closed by a brace";
        return false;
    }
    if (entries.empty()) {
        err = where(name, n) + "holds no key";
        return false;
    }
    return true;
}

bool format_conversions(const std::string &text, std::vector<std::string> &out)
{
    // Gathers directives in order, without the percent sign: "%-5d of %s, 100%%" gives "-5d" and
    // "s".
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        // A doubled percent prints a literal one and takes no argument, so both characters are
        // skipped.
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        std::string directive;
        while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == '-'))
            directive += text[j++];
        // Only d and s are accepted, after digits and minus signs; "%.2f", "%ld" and a percent at
        // the end all return false, with out holding just the directives found before.
        if (j >= text.size() || (text[j] != 'd' && text[j] != 's')) return false;
        directive += text[j];
        out.push_back(directive);
        i = j;
    }
    return true;
}
