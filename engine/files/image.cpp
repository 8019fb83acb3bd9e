// Reading and writing uncompressed TGA images (screenshots, test pictures).
#include "engine/files/image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/log.h"
#include "engine/files/file.h"
#include "engine/gfx/bitmap.h"

namespace {

// Larger pictures are refused rather than allocated on a header's word.
constexpr int max_side = 8192;

// Gives 0 when the stream has nothing left. An empty file therefore reads as image type 0 and is
// refused by ruko_read_tga.
uint8_t read_byte(ruko_file *f)
{
    uint8_t b = 0;
    ruko_fread(&b, 1, 1, f);
    return b;
}

} // namespace

ruko_bitmap *ruko_load_tga(const char *path, int frisky)
{
    if (!path) return nullptr;
    ruko_debugf("ruko_load_tga %s ", path);
    ruko_file *f = frisky ? ruko_fopen_frisky(path, "rb") : ruko_fopen(path, "rb");
    if (!f) {
        ruko_debug("not found\n");
        return nullptr;
    }
    ruko_bitmap *bmp = ruko_read_tga(f);
    // ruko_read_tga leaves the stream open on success and failure alike, so it is closed here in
    // both cases.
    ruko_fclose(f);
    return bmp;
}

// Reads from the current position, so a picture may sit inside a larger stream. The 18 header
// bytes are taken field by field in file order; fields that are not used still have to be read to
// reach the next one.
ruko_bitmap *ruko_read_tga(ruko_file *f)
{
    if (!f) return nullptr;
    const int id_length = read_byte(f);
    const int map_type = read_byte(f);
    const int image_type = read_byte(f);
    ruko_debugf("[%d %d]", image_type, map_type);
    // In the TGA format 1 is uncompressed colour-mapped and 2 uncompressed true colour. Run-length
    // types have other numbers and stop here.
    if (image_type != 1 && image_type != 2) {
        ruko_debug("failed\n");
        return nullptr;
    }
    ruko_fread_uint16(f); // first colour map entry: entries are stored from 0
    const int map_length = ruko_fread_uint16(f);
    const int map_bits = read_byte(f);
    ruko_fread_uint16(f); // origin
    ruko_fread_uint16(f);
    const int w = ruko_fread_uint16(f);
    const int h = ruko_fread_uint16(f);
    const int bpp = read_byte(f);
    const int descriptor = read_byte(f);
    // The optional identification text lies between the header and the colour map.
    if (id_length) ruko_fseek(f, id_length, 1);
    // The size fields can hold up to 65535, so they are checked before the bitmap is created. At
    // most 256 map entries keeps the highest palette index below at 255 * 3 + 2 = 767.
    if ((bpp != 8 && bpp != 32) || w < 1 || h < 1 || w > max_side || h > max_side ||
        map_length > 256) {
        ruko_debug("failed\n");
        return nullptr;
    }
    ruko_bitmap *bmp = ruko_create_bitmap(w, h, bpp);
    if (!bmp) {
        ruko_debug("failed\n");
        return nullptr;
    }

    // The file stores blue first and the palette red first, hence the swap. Entries are read even
    // when ruko_tga_palette is null, to reach the pixels. A map of another depth is skipped in
    // whole bytes per entry: 15 bits count as 2.
    if (map_bits == 24) {
        for (int i = 0; i < map_length; i++) {
            uint8_t bgr[3] = {0, 0, 0};
            ruko_fread(bgr, 1, 3, f);
            if (ruko_tga_palette) {
                ruko_tga_palette[i * 3] = bgr[2];
                ruko_tga_palette[i * 3 + 1] = bgr[1];
                ruko_tga_palette[i * 3 + 2] = bgr[0];
            }
        }
    } else if (map_length > 0 && map_bits > 0) {
        // A map we cannot use is stepped over so the pixels are read from their place.
        ruko_fseek(f, map_length * ((map_bits + 7) / 8), 1);
    }

    const bool top_down = descriptor & 32;
    const int row_bytes = w * (bpp / 8);
    std::vector<uint8_t> row((size_t)row_bytes);
    for (int r = 0; r < h; r++) {
        const int y = top_down ? r : h - 1 - r;
        // A short file leaves the rest of the picture cleared.
        int got;
        if (bpp == 8) {
            got = ruko_fread(bmp->line[y], 1, w, f);
        } else {
            // Cleared for each row, so a row cut short ends in zero pixels instead of repeating
            // those of the row before.
            std::fill(row.begin(), row.end(), 0);
            got = ruko_fread(row.data(), 1, row_bytes, f);
            uint32_t *out = (uint32_t *)bmp->line[y];
            for (int x = 0; x < w; x++) {
                const uint8_t *p = &row[(size_t)x * 4];
                // Built by shifts so that machine byte order does not matter: file bytes 10 20 30
                // FF (hex) become 0xFF302010.
                out[x] =
                    ((uint32_t)p[3] << 24) | ((uint32_t)p[2] << 16) | ((uint32_t)p[1] << 8) | p[0];
            }
        }
        // The picture is still returned, with the rows read so far.
        if (got < row_bytes) break;
    }
    ruko_debug("ok\n");
    return bmp;
}

// Returns 0 when the file is saved and 1 otherwise; the bitmap stays with the caller.
int ruko_save_tga(const char *path, ruko_bitmap *bmp, int frisky)
{
    if (!path) return 1;
    ruko_debugf("ruko_save_tga %s\n", path);
    // Width and height each have 16 bits in the header, so larger values could not be stored.
    if (!bmp || !bmp->line || (bmp->depth != 8 && bmp->depth != 32) || bmp->w > 65535 ||
        bmp->h > 65535)
        return 1;
    // The picture replaces an older file only once it is completely written.
    ruko_file *f = frisky ? ruko_fopen_frisky_replace(path) : ruko_fopen_replace(path);
    if (!f) return 1;
    const bool mapped = bmp->depth == 8;
    // Bytes left at zero mean no identification text, origin 0 and, in the descriptor, bottom row
    // first, which the row loop below must match.
    uint8_t header[18] = {};
    header[1] = mapped ? 1 : 0;
    header[2] = mapped ? 1 : 2;
    header[5] = 0;
    header[6] = mapped ? 1 : 0; // 256 entries
    header[7] = mapped ? 24 : 0;
    // Low byte first: a width of 300 is stored as 44 and 1, since 1 * 256 + 44 = 300.
    header[12] = (uint8_t)(bmp->w & 255);
    header[13] = (uint8_t)(bmp->w >> 8);
    header[14] = (uint8_t)(bmp->h & 255);
    header[15] = (uint8_t)(bmp->h >> 8);
    header[16] = (uint8_t)bmp->depth;
    // Results of the writes are not checked one by one: a failed write marks the stream, and
    // ruko_fclose then reports it and keeps the old file.
    ruko_fwrite(header, 1, 18, f);
    if (mapped) {
        uint8_t map[768] = {};
        // Without a palette the map stays black, but its 768 bytes are still written because the
        // header announces 256 entries.
        for (int i = 0; i < 256 && ruko_palette; i++) {
            map[i * 3] = ruko_palette[i * 3 + 2];
            map[i * 3 + 1] = ruko_palette[i * 3 + 1];
            map[i * 3 + 2] = ruko_palette[i * 3];
        }
        ruko_fwrite(map, 1, 768, f);
    }
    std::vector<uint8_t> row((size_t)bmp->w * 4);
    for (int y = bmp->h - 1; y >= 0; y--) {
        if (mapped) {
            ruko_fwrite(bmp->line[y], 1, bmp->w, f);
            continue;
        }
        const uint32_t *in = (const uint32_t *)bmp->line[y];
        for (int x = 0; x < bmp->w; x++) {
            uint8_t *p = &row[(size_t)x * 4];
            // Lowest byte first, the reverse of ruko_read_tga, so a saved pixel loads back with
            // the same value.
            p[0] = (uint8_t)in[x];
            p[1] = (uint8_t)(in[x] >> 8);
            p[2] = (uint8_t)(in[x] >> 16);
            p[3] = (uint8_t)(in[x] >> 24);
        }
        ruko_fwrite(row.data(), 1, bmp->w * 4, f);
    }
    // Any non-zero result counts as failure, including the case where the new file is in place but
    // its folder could not be synced.
    if (ruko_fclose(f) != 0) return 1;
    ruko_debugf("saved %s\n", path);
    return 0;
}
