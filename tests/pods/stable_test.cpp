// String tables: the table format, the colon format and lookup.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/files/container.h"
#include "engine/files/file.h"
#include "engine/files/stable.h"

namespace {

// Parses table-format text through an in-memory stream and expects the loader to have read that
// stream to its end. The check is a non-fatal EXPECT, so the stream is still closed when it fails.
// The caller owns the returned table and must pass it to ruko_destroy_stable.
stable *table_from(const std::string &text)
{
    ruko_file *f = ruko_fopen_memory(text.data(), (int32_t)text.size());
    stable *t = ruko_load_stable_from_file(f);
    EXPECT_TRUE(ruko_feof(f));
    ruko_fclose(f);
    return t;
}

// Colon-format counterpart of table_from, without the end-of-stream check. The caller destroys the
// table here too.
stable *colon_from(const std::string &text)
{
    ruko_file *f = ruko_fopen_memory(text.data(), (int32_t)text.size());
    stable *t = ruko_load_stable_from_file_config(f);
    ruko_fclose(f);
    return t;
}

// Collects the lines under a key by asking for the count first and then fetching each index. The
// strings are copied, so the result outlives the table. A missing key has a count of 0 and gives
// an empty vector, just like a key with no lines, so an expected {} cannot tell the two apart.
std::vector<std::string> lines_of(stable *t, const char *key)
{
    std::vector<std::string> out;
    for (int i = 0; i < cdict_entries(t, key); i++) out.push_back(ruko_sts(t, key, i));
    return out;
}

using Lines = std::vector<std::string>;

} // namespace

// Each case is parsed alone and only one key is looked up. The brace case shows an order of
// precedence: the } in "lost } text" closes K before that string is stored, and "after" then lies
// outside the entry, so K has no lines.
TEST(StringTable, EntriesInTheirDifferentShapes)
{
    struct Case {
        const char *what;
        std::string text;
        const char *key;
        Lines want;
    } cases[] = {
        {"two quoted strings on one line",
         "INTERFACE\n{\n\"a\" \"b\"\n}\n",
         "INTERFACE",
         {"a", "b"}},
        {"no brace line", "KEY\n\"one\"\n\"two\"\n}\n", "KEY", {"one", "two"}},
        {"key with brace on its line", "KEY {\n\"x\"\n}\n", "KEY", {"x"}},
        {"indented key after a blank and a comment",
         "\n// note\n   KEY_2 // tail\n{\n\"v\"\n}\n",
         "KEY_2",
         {"v"}},
        {"empty quotes give an empty line", "K\n{\n\"\"\n\"z\"\n}\n", "K", {"", "z"}},
        {"unclosed quote ends at the line end",
         "K\n{\n\"open text\n\"n\"\n}\n",
         "K",
         {"open text", "n"}},
        {"comment lines inside an entry", "K\n{\n// \"not this\"\n\"yes\"\n}\n", "K", {"yes"}},
        {"text after a closing quote that starts a comment",
         "K\n{\n\"a\"// \"b\"\n}\n",
         "K",
         {"a"}},
        {"closing brace inside quotes ends the entry",
         "K\n{\n\"lost } text\"\n\"after\"\n}\n",
         "K",
         {}},
        {"carriage returns", "K\r\n{\r\n\"a\"\r\n\"b\"\r\n}\r\n", "K", {"a", "b"}},
        {"a key without lines", "EMPTY\n{\n}\nNEXT\n{\n\"n\"\n}\n", "EMPTY", {}},
        {"a key line starting with a slash is a comment",
         "/KEY\nREAL\n{\n\"r\"\n}\n",
         "REAL",
         {"r"}},
        {"lines outside entries are not text", "K\n{\n\"k\"\n}\n\"stray\"\n", "K", {"k"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The counter is compared with its own earlier value, not with zero, so items still alive
        // from elsewhere don't matter. Loading, closing the stream and destroying the table must
        // together bring it back to this value.
        int before = ruko_items_created;
        stable *t = table_from(c.text);
        EXPECT_EQ(lines_of(t, c.key), c.want);
        ruko_destroy_stable(t);
        EXPECT_EQ(ruko_items_created, before);
    }
}

// Failed lookups are compared by pointer: they must return the shared ruko_no_stable_string
// itself, not merely equal text. Callers therefore get a printable string instead of null.
TEST(StringTable, MissingKeysAndLinesGiveOneBlank)
{
    stable *t = table_from("INTERFACE\n{\n\"a\" \"b\"\n}\nOTHER\n{\n\"c\"\n}\n");
    EXPECT_STREQ(ruko_sts(t, "INTERFACE", 1), "b");
    EXPECT_EQ(cdict_entries(t, "INTERFACE"), 2);
    // Line 2 of the first key is not line 0 of the next one.
    EXPECT_EQ(ruko_sts(t, "INTERFACE", 2), ruko_no_stable_string);
    // The fallback is a single space, which keeps it distinct from the empty line that "" produces
    // in a table.
    EXPECT_STREQ(ruko_no_stable_string, " ");
    EXPECT_STREQ(ruko_sts(t, "OTHER", 0), "c");
    EXPECT_EQ(ruko_sts(t, "OTHER", 1), ruko_no_stable_string);
    EXPECT_EQ(ruko_sts(t, "OTHER", -1), ruko_no_stable_string);
    // The largest 32-bit int: a range check that added the index to a key's starting position
    // could overflow here.
    EXPECT_EQ(ruko_sts(t, "OTHER", 0x7fffffff), ruko_no_stable_string);
    EXPECT_EQ(ruko_sts(t, "interface", 0), ruko_no_stable_string); // case matters
    EXPECT_EQ(ruko_sts(t, "MISSING", 0), ruko_no_stable_string);
    EXPECT_EQ(cdict_entries(t, "MISSING"), 0);
    // A null table counts as one without keys, and destroying null below must be harmless.
    EXPECT_EQ(ruko_sts(nullptr, "OTHER", 0), ruko_no_stable_string);
    ruko_destroy_stable(t);
    ruko_destroy_stable(nullptr);
}

TEST(StringTable, SameKeyTwiceInARowJoinsButWithAKeyBetweenTheFirstWins)
{
    stable *t = table_from("A\n{\n\"1\"\n}\nA\n{\n\"2\"\n}\n");
    EXPECT_EQ(t->nkeys, 1);
    EXPECT_EQ(lines_of(t, "A"), (Lines{"1", "2"}));
    ruko_destroy_stable(t);

    t = table_from("A\n{\n\"1\"\n}\nB\n{\n\"b\"\n}\nA\n{\n\"2\"\n}\n");
    // The second A is stored as a key of its own, hence 3, but lookup stops at the first, so "2"
    // can't be reached by name.
    EXPECT_EQ(t->nkeys, 3);
    EXPECT_EQ(lines_of(t, "A"), (Lines{"1"}));
    ruko_destroy_stable(t);
}

TEST(StringTable, LastLineOfAStreamKeepsAllItsStrings)
{
    // No line feed after the last line: the stream is at its end once it is read.
    stable *t = table_from("K\n{\n\"a\" \"b\" \"c\"");
    // End of stream is already reported while "b" and "c" are still waiting in the line, so a
    // loader that tested for it between strings would lose them.
    EXPECT_EQ(lines_of(t, "K"), (Lines{"a", "b", "c"}));
    ruko_destroy_stable(t);
    t = table_from("K\n{\n\"a\" \"b\"\n");
    EXPECT_EQ(lines_of(t, "K"), (Lines{"a", "b"}));
    ruko_destroy_stable(t);
    // A missing closing brace lets the entry run to the end.
    t = table_from("K\n{\n\"a\"\n\n\"b\"");
    // The blank line between the strings adds nothing; only an explicit "" makes an empty line.
    EXPECT_EQ(lines_of(t, "K"), (Lines{"a", "b"}));
    ruko_destroy_stable(t);
}

TEST(StringTable, LongLinesAndManyKeys)
{
    std::string text;
    for (int k = 0; k < 300; k++) {
        text += "KEY" + std::to_string(k) + "\n{\n";
        // Key k gets k % 5 + 1 lines, so neighbouring keys differ in length and a wrong starting
        // position shows up as wrong text.
        for (int l = 0; l <= k % 5; l++)
            text += "\"" + std::to_string(k) + "." + std::to_string(l) + "\"\n";
        text += "}\n";
    }
    std::string long_text(1500, 'x');
    text += "LONG\n{\n\"" + long_text + "\"\n}\n";
    stable *t = table_from(text);
    // Steps of 37 visit nine keys from 0 to 296 and meet every remainder of 5. For k = 37 the
    // remainder is 2: three lines, the last being "37.2".
    for (int k = 0; k < 300; k += 37) {
        std::string key = "KEY" + std::to_string(k);
        ASSERT_EQ(cdict_entries(t, key.c_str()), k % 5 + 1);
        EXPECT_EQ(std::string(ruko_sts(t, key.c_str(), k % 5)),
                  std::to_string(k) + "." + std::to_string(k % 5));
    }
    // A line longer than the reader's buffer is split; the string stops at the split.
    EXPECT_EQ(std::string(ruko_sts(t, "LONG", 0)), std::string(1021, 'x'));
    ruko_destroy_stable(t);
}

// A double colon stores each word as its own line, while a single colon stores the rest as one
// line with its inner blanks.
TEST(StringTable, ColonFormat)
{
    struct Case {
        const char *what;
        std::string text;
        const char *key;
        Lines want;
    } cases[] = {
        {"double colon splits words", "NAMES:: Ann Bob\n", "NAMES", {"Ann", "Bob"}},
        {"double colon with runs of blanks", "NAMES::  Ann   Bob  \n", "NAMES", {"Ann", "Bob"}},
        {"one colon keeps the text whole", "TITLE: A B\n", "TITLE", {"A B"}},
        {"blanks and colons after the key are skipped", "TITLE :  : A\n", "TITLE", {"A"}},
        {"nothing after the key", "BARE:\n", "BARE", {}},
        {"leading junk before the key", "  -- KEY: v\n", "KEY", {"v"}},
        {"comment lines", "// KEY: no\nKEY: yes\n", "KEY", {"yes"}},
        {"slash before any key character", "  / KEY: no\n", "KEY", {}},
        {"same key on consecutive lines", "K: one\nK: two\n", "K", {"one", "two"}},
        {"last line without a line feed", "K:: a b c", "K", {"a", "b", "c"}},
        {"carriage returns", "K: a\r\nL: b\r\n", "L", {"b"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        stable *t = colon_from(c.text);
        EXPECT_EQ(lines_of(t, c.key), c.want);
        ruko_destroy_stable(t);
    }
}

TEST(StringTable, FilesOnDisk)
{
    // The process id keeps test processes running at the same time from writing to the same file.
    std::string path = "/tmp/qm_stable_" + std::to_string(getpid()) + ".txt";
    {
        // The inner block closes the stream, which flushes the text to disk before the loader
        // opens the path.
        std::ofstream out(path);
        out << "BUTTON_NAME\n{\n\"Play\" \"Quit\"\n}\n";
    }
    stable *t = ruko_load_stable(path.c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(lines_of(t, "BUTTON_NAME"), (Lines{"Play", "Quit"}));
    ruko_destroy_stable(t);
    {
        // Opening the path again truncates it, so none of the table-format text is left for the
        // colon loader.
        std::ofstream out(path);
        out << "lang: en\nfonts:: small big\n";
    }
    t = ruko_load_stable_config(path.c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(ruko_sts(t, "lang", 0), "en");
    EXPECT_STREQ(ruko_sts(t, "fonts", 1), "big");
    ruko_destroy_stable(t);
    remove(path.c_str());
    // The same path loaded a moment ago, so null here comes from the file being gone.
    EXPECT_EQ(ruko_load_stable(path.c_str()), nullptr);
    EXPECT_EQ(ruko_load_stable_config(path.c_str()), nullptr);
}

TEST(StringTable, AddKeyBuildsTablesByHand)
{
    stable *t = ruko_create_stable();
    add_key(t, "A");
    stable_add_line(t, "first", 5);
    // A is still the latest key, so adding it again continues its entry, as with repeated keys in
    // parsed text. Lines go to the key added last, and their lengths leave out the terminator: 5
    // for "first", 6 for "second".
    add_key(t, "A");
    stable_add_line(t, "second", 6);
    add_key(t, "B");
    EXPECT_EQ(lines_of(t, "A"), (Lines{"first", "second"}));
    EXPECT_EQ(cdict_entries(t, "B"), 0);
    ruko_destroy_stable(t);
}
