// Writing the picture pods as pod files through the engine's pod writer.
#include "pods_out.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "engine/files/container.h"
#include "engine/files/pod.h"
#include "engine/gfx/bitmap.h"

namespace picgen {

// Turns each pod of the art into an engine pod and saves it under dir. Slots are filled in order
// from 0 to the highest number used by a picture or palette, because the position is the item's
// number. Pods with neither are skipped.
void write_pod_files(const Art &art, const std::string &dir)
{
    std::filesystem::create_directories(dir);
    for (const auto &[n, pics] : art.pods) {
        int last = -1;
        if (!pics.items.empty()) last = std::max(last, pics.items.rbegin()->first);
        if (!pics.palettes.empty()) last = std::max(last, pics.palettes.rbegin()->first);
        if (last < 0) continue;
        cpod *pod = ruko_create_pod(last + 1);
        std::strncpy(pod->name, pics.name.c_str(), sizeof pod->name - 1);
        for (int i = 0; i <= last; ++i) {
            // A palette wins over a picture with the same number.
            auto pal = pics.palettes.find(i);
            if (pal != pics.palettes.end()) {
                uint8_t *p = ruko_create_palette();
                std::memcpy(p, pal->second.rgb.data(), RUKO_PALETTE_BYTES);
                cpod_add_item(pod, CPOD_PALETTE, p);
                continue;
            }
            auto it = pics.items.find(i);
            // Items are addressed by position, so unnamed slots hold a 1 x 1 filler bitmap.
            const Pic filler(1, 1);
            const Pic &pic = it != pics.items.end() ? it->second : filler;
            ruko_bitmap *b = ruko_create_bitmap(pic.w, pic.h, 8);
            // Rows are copied one by one through the bitmap's line pointers, while px holds them
            // packed at pic.w bytes each.
            for (int y = 0; y < pic.h; ++y)
                std::memcpy(b->line[y], pic.px.data() + size_t(y) * pic.w, size_t(pic.w));
            cpod_add_item(pod, CPOD_BITMAP, b);
        }
        char name[32];
        std::snprintf(name, sizeof name, "/pod%03d.pod", n);
        std::string path = dir + name;
        int rc = ruko_save_pod(path.c_str(), pod);
        // The pod is destroyed before rc is checked, so a failed save releases it too.
        ruko_destroy_pod(pod);
        if (rc != 0) throw std::runtime_error(path + ": cannot write the pod file");
    }
}

} // namespace picgen
