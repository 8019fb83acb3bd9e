// Loading the built archive and measuring texts in its fonts, for the data tests.
#include "tests/data/archive_util.h"

#include "engine/files/pod.h"
#include "engine/gfx/text.h"

std::string source_path(const std::string &relative)
{
    return std::string(QM_SOURCE_DIR) + "/" + relative;
}
std::string binary_path(const std::string &relative)
{
    return std::string(QM_BINARY_DIR) + "/" + relative;
}

cpod **built_archive()
{
    static cpod *set[256];
    static bool loaded = false;
    if (!loaded) {
        cpod_set_init(set);
        ruko_load_pod_set(binary_path("bin/brix.dat").c_str(), set);
        loaded = true;
    }
    return set;
}

int text_width(int font_pod, const std::string &text)
{
    cpod *font = built_archive()[font_pod];
    if (!font) return 1 << 20;
    // The pages and buttons measure with the default spacing of one pixel.
    int spacing = ruko_get_text_spacing();
    ruko_set_text_spacing(1);
    int w = ruko_get_text_width(text.c_str(), font);
    ruko_set_text_spacing(spacing);
    return w;
}
