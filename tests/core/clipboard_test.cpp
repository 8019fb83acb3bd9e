// Clipboard transfers through stand-in tools on PATH: bytes come back equal, arguments are fixed,
// no shell reads the text, and missing, empty or lingering tools are handled.
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>

#include "core_fixture.h"
#include "engine/core/system.h"

namespace {

// One script under every tool name: it logs its name and arguments, then copies standard
// input into the store, or prints the store (failing on an empty one, as xclip does).
const char *stand_in =
    "#!/bin/sh\n"
    "name=$(basename \"$0\")\n"
    "{ printf '%s' \"$name\"; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; echo; } >> "
    "\"$CLIP_DIR/argv.log\"\n"
    "case \"$name $*\" in\n"
    "  *-o*|*--output*|wl-paste*) [ -s \"$CLIP_DIR/store\" ] || exit 1; cat \"$CLIP_DIR/store\" "
    ";;\n"
    "  *) cat > \"$CLIP_DIR/store\"; [ -n \"$CLIP_LINGER\" ] && sleep \"$CLIP_LINGER\" ;;\n"
    "esac\n"
    "exit 0\n";

// Only logs its name and arguments.
const char *logging_tool = "#!/bin/sh\n"
                           "{ printf '%s' \"$(basename \"$0\")\"; for a in \"$@\"; do printf ' "
                           "[%s]' \"$a\"; done; echo; } >> \"$CLIP_DIR/argv.log\"\n";

} // namespace

// Each test works in its own scratch folder: bin holds the tools it installs, store plays the
// clipboard, argv.log collects the tool calls, and file is what the engine loads from and saves
// to.
class Clipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = make_scratch_folder("clip");
        bin = dir + "/bin";
        ruko_mkdir(bin.c_str());
        std::string path = bin + ":/usr/bin:/bin";
        path_env = std::make_unique<env_override>("PATH", path.c_str());
        clip_env = std::make_unique<env_override>("CLIP_DIR", dir.c_str());
        // An X display and no Wayland one is the starting point for every test, whatever session
        // the tests are run from.
        display_env = std::make_unique<env_override>("DISPLAY", ":42");
        wayland_env = std::make_unique<env_override>("WAYLAND_DISPLAY", nullptr);
        file = dir + "/cliptemp.txt";
    }
    void TearDown() override
    {
        path_env.reset();
        clip_env.reset();
        display_env.reset();
        wayland_env.reset();
        remove_folder(dir);
    }
    // Every tool installed with the default script shares one store, so what one call copies in, a
    // later call can paste. The mode matters: a freshly written file has no execute bit and could
    // not be run.
    void install(const char *tool, const char *script = stand_in)
    {
        std::string p = bin + "/" + tool;
        write_whole_file(p, script);
        chmod(p.c_str(), 0755);
    }
    // The scripts append, so the log has one line per run in the order of the runs, with each
    // argument in its own brackets.
    std::string argv_log() { return read_whole_file(dir + "/argv.log"); }

    std::string dir, bin, file;
    std::unique_ptr<env_override> path_env, clip_env, display_env, wayland_env;
};

TEST_F(Clipboard, TextsComeBackByteForByteWithoutAShell)
{
    install("xclip");
    std::string marker = dir + "/shell-ran";
    std::string megabyte;
    // Stops at the first line that reaches 1048576 bytes. That is more than a Linux pipe holds by
    // default (64 KiB), so a transfer that fits in one pipe buffer is not enough to pass.
    for (int i = 0; megabyte.size() < (1 << 20); i++)
        megabyte += "line " + std::to_string(i) + " \"q\" 'a' \\ $x\n";
    const std::string texts[] = {
        "plain",
        "double \" and single ' quotes",
        "$(touch " + marker + ")",
        "`touch " + marker + "`; touch " + marker,
        "-o --help",
        "first\nsecond\r\n\nlast",
        megabyte,
    };
    for (const std::string &text : texts) {
        write_whole_file(file, text);
        ASSERT_EQ(ruko_load_clipboard_from_file(file.c_str()), 0);
        // Overwrites the text just loaded; otherwise a save that did nothing would still leave the
        // right bytes in the file.
        write_whole_file(file, "stale");
        ASSERT_EQ(ruko_save_clipboard_to_file(file.c_str()), 0);
        // Compared inside EXPECT_TRUE so that a mismatch prints the first 40 bytes, not the whole
        // megabyte twice.
        EXPECT_TRUE(read_whole_file(file) == text) << text.substr(0, 40);
    }
    // The marker can only appear if a shell expanded one of the touch texts.
    EXPECT_FALSE(ruko_file_exists(marker.c_str()));
    std::string log = argv_log();
    // The first log line belongs to the first load; the + 1 keeps its newline, so a further
    // argument would make the comparison fail.
    EXPECT_EQ(log.substr(0, log.find('\n') + 1), "xclip [-selection] [clipboard]\n");
    EXPECT_NE(log.find("xclip [-selection] [clipboard] [-o]\n"), std::string::npos);
    EXPECT_EQ(log.find(file), std::string::npos); // the file name is never an argument
}

TEST_F(Clipboard, WaylandSessionUsesWlClipboardWithoutFileArguments)
{
    install("wl-copy");
    install("wl-paste");
    // xclip is there as a decoy: it could serve the request too, but must not be picked while
    // WAYLAND_DISPLAY is set.
    install("xclip");
    env_override wl("WAYLAND_DISPLAY", "wayland-0");
    write_whole_file(file, "-x $(y)");
    ASSERT_EQ(ruko_load_clipboard_from_file(file.c_str()), 0);
    ASSERT_EQ(ruko_save_clipboard_to_file(file.c_str()), 0);
    EXPECT_EQ(read_whole_file(file), "-x $(y)");
    // The whole log is compared, which also proves that xclip never ran and that each tool ran
    // once.
    EXPECT_EQ(argv_log(), "wl-copy\nwl-paste [--no-newline]\n");
}

TEST_F(Clipboard, XselIsTheFallbackAndAnEmptyClipboardIsNothingToPaste)
{
    install("xsel");
    write_whole_file(file, "via xsel");
    ASSERT_EQ(ruko_load_clipboard_from_file(file.c_str()), 0);
    ASSERT_EQ(ruko_save_clipboard_to_file(file.c_str()), 0);
    EXPECT_EQ(read_whole_file(file), "via xsel");
    EXPECT_EQ(argv_log(), "xsel [--clipboard] [--input]\nxsel [--clipboard] [--output]\n");

    install("xclip");
    write_whole_file(dir + "/store", "");
    write_whole_file(file, "old text");
    log_capture log;
    EXPECT_NE(ruko_save_clipboard_to_file(file.c_str()), 0);
    // The failed save has to empty the file; otherwise "old text" would look like the clipboard's
    // content.
    EXPECT_EQ(read_whole_file(file), "");
    EXPECT_EQ(log.text(), "ruko_save_clipboard_to_file: nothing to paste\n");
}

TEST_F(Clipboard, MissingToolsAreOneLogLineAndAFailure)
{
    path_env = std::make_unique<env_override>("PATH", bin.c_str());
    write_whole_file(file, "text");
    log_capture log;
    EXPECT_NE(ruko_load_clipboard_from_file(file.c_str()), 0);
    EXPECT_NE(ruko_save_clipboard_to_file(file.c_str()), 0);
    EXPECT_EQ(read_whole_file(file), "");
    EXPECT_EQ(log.text(),
              "ruko_load_clipboard_from_file: no clipboard tool found (wl-copy, xclip or xsel)\n"
              "ruko_save_clipboard_to_file: no clipboard tool found (wl-paste, xclip or xsel)\n");
    // Comes after the log comparison, so anything this call logs does not count towards the exact
    // text above.
    EXPECT_NE(ruko_load_clipboard_from_file(nullptr), 0);
}

TEST_F(Clipboard, AToolThatStaysToServeTheSelectionDoesNotBlock)
{
    install("xclip");
    env_override linger("CLIP_LINGER", "20");
    write_whole_file(file, "served");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ruko_load_clipboard_from_file(file.c_str()), 0);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 10.0);
    // The text must have arrived by the time the load returns, although the tool is still running.
    EXPECT_EQ(read_whole_file(dir + "/store"), "served");
}

TEST_F(Clipboard, ToolsRunWithAnArgumentVector)
{
    // printf repeats its format for each argument left over, so every bar marks the end of one
    // argument: splitting "a b" at the blank would give "a|b|" at the start.
    const char *echo[] = {"printf", "%s|", "a b", "$(c)", "-d", nullptr};
    std::string out = dir + "/out.txt";
    EXPECT_EQ(ruko_run_tool(echo, nullptr, out.c_str(), -1, false), 0);
    EXPECT_EQ(read_whole_file(out), "a b|$(c)|-d|");
    // The results stay apart: -1 for a tool that cannot be found, -2 for one still running when
    // its wait ends, and otherwise the tool's own exit code, such as 3.
    const char *missing[] = {"no-such-tool-anywhere", nullptr};
    EXPECT_EQ(ruko_run_tool(missing, nullptr, nullptr, 1000, true), -1);
    const char *fails[] = {"sh", "-c", "exit 3", nullptr};
    EXPECT_EQ(ruko_run_tool(fails, nullptr, nullptr, -1, false), 3);
    const char *slow[] = {"sleep", "10", nullptr};
    EXPECT_EQ(ruko_run_tool(slow, nullptr, nullptr, 100, true), -2);
}

TEST_F(Clipboard, OpenerAndDownloaderGetTheirTextAsOneArgument)
{
    install("xdg-open", logging_tool);
    install("curl", logging_tool);
    log_capture log;
    EXPECT_EQ(ruko_launch_html("http://forum.example/q?a=b c\"d"), 0);
    EXPECT_EQ(ruko_open("-rf my file.txt"), 0);
    EXPECT_EQ(ruko_wget("-K http://x/$(y)", (dir + "/got").c_str()), 0);
    std::string log_text = log.text();
    std::string argv = argv_log();
    // The blank and the quote are escaped as %20 and %22, while the characters that give the
    // address its structure, such as ? and =, stay as they are.
    EXPECT_NE(argv.find("xdg-open [http://forum.example/q?a=b%20c%22d]\n"), std::string::npos)
        << argv;
    // The leading ./ keeps a file name that starts with a dash from being read as options.
    EXPECT_NE(argv.find("xdg-open [./-rf my file.txt]\n"), std::string::npos) << argv;
    // curl takes the argument after --url as its value, so the leading -K is not read as an
    // option.
    EXPECT_NE(
        argv.find("curl [-f] [-s] [-S] [-L] [-o] [" + dir + "/got] [--url] [-K http://x/$(y)]\n"),
        std::string::npos)
        << argv;
    EXPECT_NE(log_text.find("launch: [http://forum.example/q?a=b%20c%22d] result: 0\n"),
              std::string::npos);
    // The engine's log shows the name as the caller gave it, without the ./ that the tool
    // receives.
    EXPECT_NE(log_text.find("ruko_open: [-rf my file.txt] ok\n"), std::string::npos);
}
