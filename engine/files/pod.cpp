// Pod files and pod sets: the chunked resource archive, read and written field by field.
#include "engine/files/pod.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/audio/sound.h"
#include "engine/core/config.h"
#include "engine/core/log.h"
#include "engine/files/file.h"
#include "engine/gfx/bitmap.h"

// Turns a stream of tagged chunks into the items of a cpod, and back, with little-endian numbers
// whatever the host. Loading copies the file into memory where it can, then ruko_load_pod_file
// reads each tag and length and read_item_chunk picks the reader for the type; saving walks the
// slots through matching write functions. A failed check sets a lasting flag in the shared reader
// or writer, so callers test once after several steps. A pod set is a run of pods in one stream,
// with CNOP for an empty slot. The header comes first, because ruko_pod_version decides how
// animations are read.
int ruko_pod_version = -1;
// Both hooks are optional. While they are null, chunks with unknown tags are skipped by their
// length and user-typed slots are left out of the saved pod.
ruko_load_item_hook ruko_load_item_func = nullptr;
ruko_save_item_hook ruko_save_item_func = nullptr;

// The hook is tried only for tags read_item_chunk does not know, with the stream just past the tag
// and length. Returning 0 means it consumed the chunk. After any other result the reader skips the
// chunk's length from the current position, so a hook that declines must leave the stream where it
// found it.
void ruko_set_load_item_func(ruko_load_item_hook hook)
{
    ruko_load_item_func = hook;
}
// The hook is called for slots whose type is CPOD_USER or above. Nothing has been written for the
// slot by then, so the hook has to write the tag and length itself for a later load to step over
// or recognise the chunk.
void ruko_set_save_item_func(ruko_save_item_hook hook)
{
    ruko_save_item_func = hook;
}

namespace {

// Nothing the reader makes may be larger than this, whatever a header claims.
constexpr int64_t MAX_BLOCK = int64_t(1) << 28;
// At this limit a 32-bit bitmap would take 2^32 bytes and a voxmap cube 2^45. Both overflow an
// int, so the products are formed in int64_t and then held to MAX_BLOCK.
constexpr int MAX_SIDE = 32768;
// Deflate cannot expand by more than about 1032 to 1, so a compressed block that claims
// more than this much output per input byte cannot be genuine.
constexpr int64_t MAX_INFLATE_RATIO = 1040;

// Compares exactly four bytes, so a tag straight from the stream needs no terminator. Case
// matters: a leading lower-case c marks the deflated form of a bitmap or voxmap.
bool is_id(const char *id, const char *want)
{
    return memcmp(id, want, 4) == 0;
}

// ---- reading -------------------------------------------------------------------------

struct reader {
    // Borrowed: the reader moves its position but does not close it.
    ruko_file *f;
    bool bad = false; // a check failed; the pod ends here
};

// Bytes the stream still holds after its position.
int64_t remaining(ruko_file *f)
{
    // A position at or past the end counts as nothing left, not as a negative amount.
    if (f->kind == RUKO_FILE_MEMORY) return f->pos < f->size ? int64_t(f->size) - f->pos : 0;
    // Other kinds of stream, and disk streams that cannot seek, report 0, so a read of one or more
    // bytes from them fails its check.
    if (f->kind != RUKO_FILE_DISK || !f->fp) return 0;
    long here = ftell(f->fp);
    if (here < 0 || fseek(f->fp, 0, SEEK_END) != 0) return 0;
    long end = ftell(f->fp);
    // The measurement must not disturb the parse, so the position goes back to where the next
    // field starts.
    fseek(f->fp, here, SEEK_SET);
    return end > here ? int64_t(end) - here : 0;
}

// Fails the chunk unless n bytes are left to read.
bool need(reader &r, int64_t n)
{
    // The flag is only ever set here, never cleared, so once one check has failed the later ones
    // fail too, even if enough bytes remain.
    if (r.bad || n < 0 || n > remaining(r.f)) r.bad = true;
    return !r.bad;
}

// The length is checked before the read, so a chunk that claims too much fails without touching
// dst. A count of 0 succeeds and reads nothing.
bool read_bytes(reader &r, void *dst, int64_t n)
{
    if (!need(r, n)) return false;
    if (n > 0 && ruko_fread(dst, 1, (int)n, r.f) != (int)n) r.bad = true;
    return !r.bad;
}

// Gives 0 on failure, which is also a valid value, so callers must look at r.bad before they trust
// a group of fields. Several calls in one declaration are safe in order, because declarators are
// evaluated left to right.
int32_t rd32(reader &r)
{
    uint8_t b[4] = {0, 0, 0, 0};
    if (!read_bytes(r, b, 4)) return 0;
    // The bytes are widened to unsigned first, so that shifting the top one by 24 cannot run into
    // a sign bit. Bytes E8 03 00 00 give 1000.
    return (int32_t)(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                     uint32_t(b[3]) << 24);
}

// Signed like rd32, with the same 0 on failure. A caller that wants the range 0 to 65535 has to
// cast the result.
int16_t rd16(reader &r)
{
    uint8_t b[2] = {0, 0};
    if (!read_bytes(r, b, 2)) return 0;
    return (int16_t)(uint16_t(b[0]) | uint16_t(b[1]) << 8);
}

// A length below zero or beyond the end marks the chunk bad instead of moving the stream.
void skip(reader &r, int64_t n)
{
    if (need(r, n) && n > 0) ruko_fseek(r.f, (int)n, 1);
}

// Little-endian 32-bit words in place.
void words_from_le(void *p, int64_t count)
{
    // Going through bytes and memcpy makes this independent of the host's byte order and of
    // alignment. On a little-endian host the values stay as they are.
    uint8_t *b = (uint8_t *)p;
    for (int64_t i = 0; i < count; i++, b += 4) {
        uint32_t v =
            uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        memcpy(b, &v, 4);
    }
}

// The counterpart of words_from_le, but into a separate buffer, so the item being saved is left
// unchanged.
void words_to_le(const void *src, uint8_t *dst, int64_t count)
{
    const uint8_t *s = (const uint8_t *)src;
    for (int64_t i = 0; i < count; i++, s += 4, dst += 4) {
        uint32_t v;
        memcpy(&v, s, 4);
        dst[0] = uint8_t(v);
        dst[1] = uint8_t(v >> 8);
        dst[2] = uint8_t(v >> 16);
        dst[3] = uint8_t(v >> 24);
    }
}

// The same conversion for 16-bit sound samples.
void halves_from_le(void *p, int64_t count)
{
    uint8_t *b = (uint8_t *)p;
    for (int64_t i = 0; i < count; i++, b += 2) {
        uint16_t v = uint16_t(b[0] | b[1] << 8);
        memcpy(b, &v, 2);
    }
}

// Reads the words of a 32-bit table from the file's byte order.
bool read_words(reader &r, int32_t *dst, int64_t count)
{
    // The bytes land in dst in file order and are swapped in place. A failed read returns before
    // the swap.
    if (!read_bytes(r, dst, count * 4)) return false;
    words_from_le(dst, count);
    return true;
}

// Inflates exactly `size` bytes into dst. A stream with more output than that fails the
// chunk; a stream that is itself broken leaves whatever it produced and the rest cleared.
bool inflate_into(reader &r, uint8_t *dst, int64_t size, const std::vector<uint8_t> &src,
                  uLong *produced)
{
    z_stream z{};
    *produced = 0;
    // A decoder that cannot start is treated like a broken stream: the chunk is kept with no data
    // produced, and r.bad stays clear.
    if (inflateInit(&z) != Z_OK) return true;
    z.next_in = (Bytef *)src.data();
    z.avail_in = (uInt)src.size();
    z.next_out = dst;
    z.avail_out = (uInt)size;
    // Z_FINISH asks for the whole stream in one call, which works because all the input and the
    // full output size are there from the start.
    int rc = inflate(&z, Z_FINISH);
    *produced = z.total_out;
    // A full output block does not yet prove excess data, since the decoder may only have the end
    // of the stream left to process. One spare byte settles it: if that gets filled, the stream
    // really is too long.
    if (rc == Z_BUF_ERROR && z.avail_out == 0) {
        // The block is full; any further output means the stream is larger than the bitmap.
        uint8_t extra;
        z.next_out = &extra;
        z.avail_out = 1;
        rc = inflate(&z, Z_FINISH);
        if (z.avail_out == 0) r.bad = true;
    }
    // Reached on every path after a successful inflateInit, since the decoder's own memory is
    // freed here.
    inflateEnd(&z);
    return !r.bad;
}

// Zero sides pass and give a size of 0. For scale, 8192 x 8192 at 4 bytes is exactly 2^28 and
// still fits, while one more row does not.
bool pixel_block_ok(int w, int h, int bytes_per, int64_t *size)
{
    if (w < 0 || h < 0 || w > MAX_SIDE || h > MAX_SIDE) return false;
    *size = int64_t(w) * h * bytes_per;
    return *size <= MAX_BLOCK;
}

// Reads the packed block that CBMP/CVMP store raw and cBMP/cVMP store deflated.
bool read_block(reader &r, uint8_t *dst, int64_t size, bool compressed, bool log_sizes)
{
    // Raw data has no length word of its own, so the size worked out from the header is the whole
    // block.
    if (!compressed) return read_bytes(r, dst, size);
    int32_t c = rd32(r);
    // The packed length must fit in what is left of the stream and be able to produce the claimed
    // size. With 10 packed bytes the limit is 1040 * 10 + 64 = 10464 bytes of output.
    if (r.bad || c < 0 || !need(r, c) || size > MAX_INFLATE_RATIO * c + 64) {
        r.bad = true;
        return false;
    }
    if (log_sizes) ruko_debugf("complen %d\n", c);
    std::vector<uint8_t> packed((size_t)c);
    if (!read_bytes(r, packed.data(), c)) return false;
    uLong produced = 0;
    if (!inflate_into(r, dst, size, packed, &produced)) return false;
    if (log_sizes) ruko_debugf("destlen %d\n", (int)produced);
    return true;
}

// The header is five words: width, height, depth, flags and one that is read and dropped. Returns
// null with r.bad set on failure, and the bitmap made so far is destroyed.
ruko_bitmap *read_bitmap(reader &r, bool compressed)
{
    int32_t w = rd32(r), h = rd32(r), d = rd32(r), flags = rd32(r);
    rd32(r);
    int64_t size;
    if (r.bad || (d != 8 && d != 32) || !pixel_block_ok(w, h, d / 8, &size)) {
        r.bad = true;
        return nullptr;
    }
    // For raw pixels the stream must hold the whole block before anything is allocated, so a false
    // header costs no memory.
    if (!compressed && !need(r, size)) return nullptr;
    ruko_bitmap *bmp = ruko_create_bitmap(w, h, d);
    if (!bmp) {
        r.bad = true;
        return nullptr;
    }
    bmp->flags = flags;
    // Rows are read into one packed block and copied through the line table.
    std::vector<uint8_t> block((size_t)size);
    if (!read_block(r, block.data(), size, compressed, true)) {
        ruko_destroy_bitmap(bmp);
        return nullptr;
    }
    // A 32-bit pixel is one little-endian word in the file and a native word in memory. 8-bit
    // pixels need no conversion.
    if (d == 32) words_from_le(block.data(), size / 4);
    size_t row = (size_t)w * (size_t)(d / 8);
    // Rows go through bmp->line because the bitmap's own rows need not lie one after another. With
    // a width of 0 the row size is 0 and nothing is copied.
    for (int y = 0; y < h && row; y++) memcpy(bmp->line[y], block.data() + (size_t)y * row, row);
    return bmp;
}

// Same header layout as a bitmap, with depth as a third dimension of one-byte cells. The data is
// read straight into map->data, with no row table and no byte swapping.
ruko_voxmap *read_voxmap(reader &r, bool compressed)
{
    int32_t w = rd32(r), h = rd32(r), d = rd32(r), flags = rd32(r);
    rd32(r);
    // Three sides of at most 2^15 multiply to at most 2^45, so the product cannot overflow int64_t
    // before it is compared with MAX_BLOCK.
    if (r.bad || w < 0 || h < 0 || d < 0 || w > MAX_SIDE || h > MAX_SIDE || d > MAX_SIDE ||
        int64_t(w) * h * d > MAX_BLOCK) {
        r.bad = true;
        return nullptr;
    }
    int64_t size = int64_t(w) * h * d;
    if (!compressed && !need(r, size)) return nullptr;
    ruko_voxmap *map = ruko_create_voxmap(w, h, d);
    map->flags = flags;
    if (!read_block(r, map->data, size, compressed, false)) {
        ruko_destroy_voxmap(map);
        return nullptr;
    }
    return map;
}

// There is no header of its own: the chunk is exactly RUKO_PALETTE_BYTES, checked before the
// palette is created.
uint8_t *read_palette(reader &r)
{
    if (!need(r, RUKO_PALETTE_BYTES)) return nullptr;
    uint8_t *pal = ruko_create_palette();
    read_bytes(r, pal, RUKO_PALETTE_BYTES);
    return pal;
}

ruko_material *read_material(reader &r)
{
    if (!need(r, sizeof(ruko_material::data))) return nullptr;
    ruko_material *mat = ruko_create_material();
    read_bytes(r, mat->data, sizeof mat->data);
    return mat;
}

// Layout: three counts, then the vertices, the polygons with their corners and, only if there are
// bones, one link record per vertex. The counts are checked against the bytes left before the
// arrays are made.
ruko_model *read_model(reader &r)
{
    int32_t nv = rd32(r), np = rd32(r), nb = rd32(r);
    // Each vertex takes 12 bytes, each polygon at least 6, each bone link 8.
    if (r.bad || nv < 0 || np < 0 || nb < 0 ||
        int64_t(nv) * 12 + int64_t(np) * 6 > remaining(r.f)) {
        r.bad = true;
        return nullptr;
    }
    ruko_model *m = ruko_create_model(nv, np, nb);
    read_words(r, m->verts, int64_t(nv) * 3);
    for (int i = 0; i < np && !r.bad; i++) {
        ruko_model_polygon &p = m->polys[i];
        int16_t k = rd16(r);
        p.attr[0] = rd16(r);
        p.attr[1] = rd16(r);
        // The corner count is checked before it is stored or used for an allocation. Each corner
        // is three words, so 5 corners need 60 bytes.
        if (k < 0 || !need(r, int64_t(k) * 12)) {
            r.bad = true;
            break;
        }
        p.nverts = k;
        // The extra element keeps the request above zero bytes for a polygon without corners,
        // where calloc could otherwise return null.
        p.corners = (int32_t *)calloc((size_t)k * 3 + 1, sizeof(int32_t));
        read_words(r, p.corners, int64_t(k) * 3);
    }
    if (!r.bad && nb > 0 && need(r, int64_t(nv) * 8)) {
        for (int i = 0; i < nv; i++) {
            for (int j = 0; j < 2; j++) {
                // The index is stored unsigned, so the cast turns a negative rd16 result into
                // 32768 to 65535 before the range check.
                int b = (uint16_t)rd16(r);
                // An index past the last bone is pulled back to it, so later lookups stay in
                // range: with 3 bones, 7 becomes 2.
                m->bone_links[i].bone[j] = (uint16_t)(b < nb ? b : nb - 1);
            }
            m->bone_links[i].value = rd32(r);
        }
    }
    if (r.bad) {
        ruko_destroy_model(m);
        return nullptr;
    }
    return m;
}

// An actor's fixed part is 100 bytes, and it has at least four channels of 4 bytes each.
constexpr int ACTOR_MIN_BYTES = 100 + 4 * 4;

// A channel is a count m, then m states of the given number of words, then two arrays of m values.
// With 4 words a state costs 4 * 4 + 8 = 24 bytes, so 10 states need 240 bytes left.
bool read_channel(reader &r, ruko_anim_channel &c, int words)
{
    int32_t m = rd32(r);
    if (r.bad || m < 0 || !need(r, int64_t(m) * (words * 4 + 8))) {
        r.bad = true;
        return false;
    }
    c.state_words = words;
    c.nstates = m;
    // The spare element again keeps an empty channel's arrays from being zero-byte requests.
    c.states = (int32_t *)calloc((size_t)m * words + 1, sizeof(int32_t));
    c.values_a = (int32_t *)calloc((size_t)m + 1, sizeof(int32_t));
    c.values_b = (int32_t *)calloc((size_t)m + 1, sizeof(int32_t));
    read_words(r, c.states, int64_t(m) * words);
    read_words(r, c.values_a, m);
    read_words(r, c.values_b, m);
    return !r.bad;
}

ruko_anim *read_anim(reader &r)
{
    // Version 0 animations are not parsed. The stream moves on to the next known tag and an empty
    // animation takes the slot, so the items after it keep their positions in the pod.
    if (ruko_pod_version == 0) {
        skip_to_next_label(r.f);
        return ruko_create_anim(0);
    }
    int32_t na = rd32(r);
    int32_t f0 = rd32(r), f1 = rd32(r);
    skip(r, 5 * 4);
    // A bound on the actor count before allocating: each actor takes at least 116 bytes, so 1000
    // bytes can hold 8 at most.
    if (r.bad || na < 0 || int64_t(na) * ACTOR_MIN_BYTES > remaining(r.f)) {
        r.bad = true;
        return nullptr;
    }
    ruko_anim *a = ruko_create_anim(na);
    a->fields[0] = f0;
    a->fields[1] = f1;
    for (int i = 0; i < na && !r.bad; i++) {
        ruko_anim_actor &act = a->actors[i];
        read_bytes(r, act.name, 32);
        read_bytes(r, act.name2, 32);
        // Two names of 32 bytes, six words and the three skipped below make up the 100 fixed
        // bytes.
        read_words(r, act.fields, 6);
        skip(r, 3 * 4);
        // This field counts the channels beyond the four that each actor has. Each channel needs
        // at least its 4-byte count, which is what the check below allows for.
        int32_t extra = act.fields[4];
        if (r.bad || extra < 0 || (int64_t(extra) + 4) * 4 > remaining(r.f)) {
            r.bad = true;
            break;
        }
        int n = extra + 4;
        act.channels = (ruko_anim_channel *)calloc((size_t)n, sizeof(ruko_anim_channel));
        act.nchannels = n;
        // The state width follows from the channel's place: the first three have 3 words, the
        // extra ones 4 and the last 6. With extra = 2 there are 6 channels of 3, 3, 3, 4, 4 and 6
        // words. write_anim must use the same rule.
        for (int c = 0; c < n && !r.bad; c++)
            read_channel(r, act.channels[c], c < 3 ? 3 : c < 3 + extra ? 4 : 6);
    }
    if (r.bad) {
        ruko_destroy_anim(a);
        return nullptr;
    }
    return a;
}

// Node, name and entry counts are held to the fixed array sizes of ruko_synth before anything is
// read into them, because those arrays cannot grow.
ruko_synth *read_synth(reader &r)
{
    int32_t fa = rd32(r), fb = rd32(r), format = rd32(r);
    rd32(r);
    int32_t n = rd32(r);
    if (r.bad || n < 0 || n > RUKO_SYNTH_NODES) {
        r.bad = true;
        return nullptr;
    }
    ruko_synth *s = ruko_create_synth();
    // Format 0 holds this field at twice its value, so a stored 8 becomes 4. write_synth writes
    // format 1, and a saved synth is therefore not halved again on its next load.
    s->field_a = format == 0 ? fa / 2 : fa;
    s->field_b = fb;
    s->nnodes = n;
    for (int i = 0; i < n && !r.bad; i++) {
        ruko_synth_node &node = s->nodes[i];
        read_words(r, node.fields, 4);
        int32_t len = rd32(r);
        if (r.bad || len < 0 || len > RUKO_SYNTH_NAME) {
            r.bad = true;
            break;
        }
        node.name_len = len;
        read_bytes(r, node.name, len);
        int32_t m = rd32(r);
        if (r.bad || m < 0 || m > RUKO_SYNTH_ENTRIES) {
            r.bad = true;
            break;
        }
        node.nentries = m;
        // The entries are rows of three words, read as one flat run from the first.
        read_words(r, &node.entries[0][0], int64_t(m) * 3);
    }
    if (r.bad) {
        ruko_destroy_synth(s);
        return nullptr;
    }
    return s;
}

// The size word is followed by a 64-byte name and then the data, which is why the length check
// adds 64.
ruko_file *read_embedded_file(reader &r)
{
    int32_t size = rd32(r);
    if (r.bad || size < 0 || !need(r, int64_t(size) + 64)) {
        r.bad = true;
        return nullptr;
    }
    ruko_file *buf = size <= MAX_BLOCK ? ruko_create_buffer(size) : nullptr;
    if (!buf) {
        r.bad = true;
        return nullptr;
    }
    read_bytes(r, buf->name, 64);
    // The name fills its field in the file and may lack a terminator, so the last byte is forced
    // to zero.
    buf->name[63] = 0;
    read_bytes(r, buf->data, size);
    buf->size = size;
    // Rewound so that the first read of the embedded file starts at its beginning.
    buf->pos = 0;
    return buf;
}

// Sounds that cannot be created (a sample size the mixer does not play, no memory) are
// skipped by the chunk length, as unknown content is; damaged ones end the pod.
csound *read_sound(reader &r, int32_t length, bool *skipped)
{
    int32_t n = rd32(r), bits = rd32(r);
    // The two words already read count towards length, so a shorter chunk could not be skipped
    // properly by the code below.
    if (r.bad || n < 0 || length < 8) {
        r.bad = true;
        return nullptr;
    }
    // This needs the chunk's length, because the data size cannot be worked out for a sample width
    // that is not supported.
    if (bits != 8 && bits != 16) {
        if (!need(r, int64_t(length) - 8)) {
            r.bad = true;
            return nullptr;
        }
        ruko_debugf("ruko_load_pod_file: a sound of %d bits per sample is skipped\n", bits);
        *skipped = true;
        skip(r, int64_t(length) - 8);
        return nullptr;
    }
    // The 16 bytes are the four words after n and bits: frequency, user value and two that are
    // skipped.
    if (int64_t(n) * (bits / 8) > MAX_BLOCK || !need(r, 16 + int64_t(n) * (bits / 8))) {
        r.bad = true;
        return nullptr;
    }
    csound *snd = ruko_create_sound(n, bits);
    // Only the first two words have been consumed here, so skipping length - 8 lands on the next
    // chunk.
    if (!snd) {
        *skipped = true;
        skip(r, int64_t(length) - 8);
        return nullptr;
    }
    int32_t freq = rd32(r);
    snd->freq = freq;
    snd->user = rd32(r);
    skip(r, 8);
    void *data = ruko_sound_lock(snd);
    // Samples go directly into the locked sound buffer. 16-bit ones are then swapped in place,
    // before the buffer is released.
    read_bytes(r, data, int64_t(n) * (bits / 8));
    if (bits == 16) halves_from_le(data, n);
    ruko_sound_release(snd);
    csound_set_frequency(snd, freq);
    return snd;
}

// After damage: moves on to the next pod header so a pod set can go on from there.
void resync(ruko_file *f)
{
    // A sliding window of the last four bytes finds a header at any offset, since damage can leave
    // the stream out of step with the chunks.
    char win[4] = {0, 0, 0, 0};
    int have = 0;
    while (!ruko_feof(f)) {
        uint8_t c;
        if (ruko_fread(&c, 1, 1, f) != 1) return;
        memmove(win, win + 1, 3);
        win[3] = (char)c;
        if (++have >= 4 && (is_id(win, "CPOD") || is_id(win, "CNOP"))) {
            // Steps back over the tag so that the next ruko_load_pod_file call reads it as its
            // first chunk.
            ruko_fseek(f, -4, 1);
            return;
        }
    }
}

void printable_id(const char *id, char out[5])
{
    // Keeps a damaged tag from putting control bytes into the log. Where char is signed, bytes
    // above 127 are negative and fail the first test.
    for (int i = 0; i < 4; i++) out[i] = (id[i] >= 32 && id[i] < 127) ? id[i] : '?';
    out[4] = 0;
}

// Reads one item chunk by its id. Returns false when the chunk failed its checks.
bool read_item_chunk(reader &r, cpod *pod, const char *id, int32_t length)
{
    void *item = nullptr;
    int type = 0;
    if (is_id(id, "CBMP") || is_id(id, "cBMP")) {
        // The case of the first letter tells packed from raw, so one reader serves both forms.
        item = read_bitmap(r, id[0] == 'c');
        type = CPOD_BITMAP;
    } else if (is_id(id, "CVMP") || is_id(id, "cVMP")) {
        item = read_voxmap(r, id[0] == 'c');
        type = CPOD_VOXMAP;
    } else if (is_id(id, "CPAL")) {
        item = read_palette(r);
        type = CPOD_PALETTE;
    } else if (is_id(id, "CMOD")) {
        item = read_model(r);
        type = CPOD_MODEL;
    } else if (is_id(id, "CMAT")) {
        item = read_material(r);
        type = CPOD_MATERIAL;
    } else if (is_id(id, "CANI")) {
        item = read_anim(r);
        type = CPOD_ANIM;
    } else if (is_id(id, "CSND")) {
        bool skipped = false;
        item = read_sound(r, length, &skipped);
        type = CPOD_SOUND;
        // A skipped sound adds nothing to the pod, but loading goes on with the next chunk.
        if (skipped) return !r.bad;
    } else if (is_id(id, "CSYN")) {
        item = read_synth(r);
        type = CPOD_SYNTH;
    } else if (is_id(id, "CFIL")) {
        item = read_embedded_file(r);
        type = CPOD_FILE;
    } else {
        char name[5] = {id[0], id[1], id[2], id[3], 0};
        if (ruko_load_item_func && ruko_load_item_func(r.f, pod, name) == 0) return true;
        ruko_debug("ruko_load_pod_file: Unknown Chunk!\n");
        // The stored length matters only here and for sounds. The other readers find their end
        // from their own counts, so length can be 0 in the chunks they handle.
        skip(r, length);
        return !r.bad;
    }
    // A null item without r.bad also returns false, but the caller looks only at r.bad and so goes
    // on to the next chunk.
    if (r.bad || !item) return false;
    cpod_add_item(pod, type, item);
    return true;
}

// ---- writing -------------------------------------------------------------------------

struct writer {
    ruko_file *f;
    // Cleared by the first failed write and not set again. Writing carries on regardless, and the
    // result is reported once at the end.
    bool ok = true;
};

// A count of zero or less writes nothing, so p may be null for an empty array.
void put(writer &w, const void *p, int64_t n)
{
    if (n <= 0) return;
    if (ruko_fwrite(p, 1, (int)n, w.f) != (int)n) w.ok = false;
}

// Written byte by byte, so the file is the same on every host: 68 becomes 44 00 00 00 in
// hexadecimal.
void put32(writer &w, int32_t v)
{
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    put(w, b, 4);
}

void put16(writer &w, int v)
{
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    put(w, b, 2);
}

// Fills fields that the readers skip or drop, in pieces of up to 64 bytes.
void put_zeros(writer &w, int n)
{
    static const uint8_t zeros[64] = {};
    while (n > 0) {
        int k = n < 64 ? n : 64;
        put(w, zeros, k);
        n -= k;
    }
}

// Converts into a temporary buffer and writes it in one call instead of one per word.
void put_words(writer &w, const int32_t *p, int64_t count)
{
    std::vector<uint8_t> b((size_t)count * 4);
    words_to_le(p, b.data(), count);
    put(w, b.data(), (int64_t)b.size());
}

void chunk_header(writer &w, const char *id, int32_t length)
{
    put(w, id, 4);
    put32(w, length);
}

// Writes the packed block raw or deflated; `cid`/`rid` are the compressed and raw ids.
void write_block(writer &w, const char *cid, const char *rid, const char *logfmt,
                 const int32_t head[4], const uint8_t *block, int64_t size)
{
    if (cconfig.compress_pods) {
        uint8_t *packed = nullptr;
        int32_t packed_len = 0;
        // Compression is optional: if it fails, the block is written raw under the other tag,
        // which the reader accepts just as well.
        if (ruko_compress(block, (int32_t)size, &packed, &packed_len) == 0) {
            ruko_debugf(logfmt, (int)size, packed_len);
            chunk_header(w, cid, (int32_t)(20 + size));
            for (int i = 0; i < 4; i++) put32(w, head[i]);
            put32(w, 0);
            put32(w, packed_len);
            put(w, packed, packed_len);
            free(packed);
            return;
        }
        free(packed);
    }
    // The 20 is the four head words and the zero word. A 64 x 64 bitmap at 8 bits therefore gets
    // 20 + 4096 = 4116.
    chunk_header(w, rid, (int32_t)(20 + size));
    for (int i = 0; i < 4; i++) put32(w, head[i]);
    put32(w, 0);
    put(w, block, size);
}

// Gathers the rows into one packed block, the layout read_bitmap expects, whatever the spacing of
// rows in memory. 32-bit pixels are turned into little-endian words on the way.
void write_bitmap(writer &w, const ruko_bitmap *bmp)
{
    int bpp = bmp->depth / 8;
    int64_t row = int64_t(bmp->w) * bpp;
    std::vector<uint8_t> block((size_t)(row * bmp->h));
    for (int y = 0; y < bmp->h && row > 0; y++) {
        uint8_t *dst = block.data() + y * row;
        if (bpp == 4) words_to_le(bmp->line[y], dst, bmp->w);
        else memcpy(dst, bmp->line[y], (size_t)row);
    }
    const int32_t head[4] = {bmp->w, bmp->h, bmp->depth, bmp->flags};
    write_block(w, "cBMP", "CBMP", "cBMP %d -> %d\n", head, block.data(), (int64_t)block.size());
}

void write_voxmap(writer &w, const ruko_voxmap *map)
{
    int64_t size = int64_t(map->w) * map->h * map->d;
    const int32_t head[4] = {map->w, map->h, map->d, map->flags};
    write_block(w, "cVMP", "CVMP", "vBMP %d -> %d\n", head, map->data, size);
}

void write_model(writer &w, const ruko_model *m)
{
    bool links = m->bone_links != nullptr;
    if ((m->nbones > 0) != links) {
        ruko_debug("\nAssertion failed: Error: bad bone_vertex syncronisation!\n\n");
        // Without a table behind it the bone count would make the file unreadable.
        links = false;
    }
    // The length stays 0 because read_model finds the end of the chunk from the counts. The same
    // goes for animations, synths and embedded files.
    chunk_header(w, "CMOD", 0);
    put32(w, m->nverts);
    put32(w, m->npolys);
    // This count also tells the reader whether link records follow the polygons, so it must be 0
    // whenever they are not written.
    put32(w, links ? m->nbones : 0);
    put_words(w, m->verts, int64_t(m->nverts) * 3);
    for (int i = 0; i < m->npolys; i++) {
        const ruko_model_polygon &p = m->polys[i];
        // A polygon without a corner array is written with no corners, so the count matches the
        // data behind it.
        int k = p.corners ? p.nverts : 0;
        put16(w, k);
        put16(w, p.attr[0]);
        put16(w, p.attr[1]);
        put_words(w, p.corners, int64_t(k) * 3);
    }
    if (links) {
        for (int i = 0; i < m->nverts; i++) {
            put16(w, m->bone_links[i].bone[0]);
            put16(w, m->bone_links[i].bone[1]);
            put32(w, m->bone_links[i].value);
        }
    }
}

void write_anim(writer &w, const ruko_anim *a)
{
    chunk_header(w, "CANI", 0);
    put32(w, a->nactors);
    put32(w, a->fields[0]);
    put32(w, a->fields[1]);
    put_zeros(w, 5 * 4);
    for (int i = 0; i < a->nactors; i++) {
        const ruko_anim_actor &act = a->actors[i];
        // Fewer than four channels cannot be expressed in the file, so such an actor is saved as
        // having four empty ones.
        int n = act.channels && act.nchannels >= 4 ? act.nchannels : 0;
        put(w, act.name, 32);
        put(w, act.name2, 32);
        int32_t fields[6];
        memcpy(fields, act.fields, sizeof fields);
        fields[4] = n > 0 ? n - 4 : 0; // the reader takes the channel count from here
        put_words(w, fields, 6);
        put_zeros(w, 3 * 4);
        for (int c = 0; c < (n > 0 ? n : 4); c++) {
            if (n == 0) {
                // A channel with no states is just its count of 0.
                put32(w, 0);
                continue;
            }
            const ruko_anim_channel &ch = act.channels[c];
            int words = c < 3 ? 3 : c < n - 1 ? 4 : 6;
            // States of an unexpected width would put the reader out of step, so that channel is
            // written empty.
            int m = ch.states && ch.state_words == words ? ch.nstates : 0;
            put32(w, m);
            put_words(w, ch.states, int64_t(m) * words);
            put_words(w, ch.values_a, m);
            put_words(w, ch.values_b, m);
        }
    }
}

// Writes the full node and entry tables, used or not, so the counts are the array sizes that
// read_synth accepts as its maximum.
void write_synth(writer &w, const ruko_synth *s)
{
    chunk_header(w, "CSYN", 0);
    put32(w, s->field_a);
    put32(w, s->field_b);
    put32(w, 1);
    put32(w, 0);
    put32(w, RUKO_SYNTH_NODES);
    for (int i = 0; i < RUKO_SYNTH_NODES; i++) {
        const ruko_synth_node &node = s->nodes[i];
        put_words(w, node.fields, 4);
        // The length is clamped to the name array, which keeps both the write here and the check
        // in read_synth within range.
        int len = node.name_len < 0                 ? 0
                  : node.name_len > RUKO_SYNTH_NAME ? RUKO_SYNTH_NAME
                                                    : node.name_len;
        put32(w, len);
        put(w, node.name, len);
        put32(w, RUKO_SYNTH_ENTRIES);
        put_words(w, &node.entries[0][0], RUKO_SYNTH_ENTRIES * 3);
    }
}

void write_sound(writer &w, csound *snd)
{
    int bytes = snd->bits / 8;
    int64_t size = int64_t(snd->length) * bytes;
    // The 24 is the six words before the samples. read_sound relies on this length when it has to
    // skip the sound.
    chunk_header(w, "CSND", (int32_t)(24 + size));
    put32(w, snd->length);
    put32(w, snd->bits);
    put32(w, snd->freq);
    put32(w, snd->user);
    put32(w, 0);
    put32(w, 0);
    const uint8_t *data = (const uint8_t *)ruko_sound_lock(snd);
    if (bytes == 2) {
        // 16-bit samples are swapped in a copy, so the sound itself is not changed by saving it.
        std::vector<uint8_t> b((size_t)size);
        for (int64_t i = 0; i < snd->length; i++) {
            uint16_t v;
            memcpy(&v, data + i * 2, 2);
            b[i * 2] = uint8_t(v);
            b[i * 2 + 1] = uint8_t(v >> 8);
        }
        put(w, b.data(), size);
    } else {
        put(w, data, size);
    }
    ruko_sound_release(snd);
}

// A growable buffer's written length is its position; any other memory stream holds `size`.
int32_t embedded_length(const ruko_file *f)
{
    if (f->kind != RUKO_FILE_MEMORY) return 0;
    if (f->capacity != 0 && f->size == f->capacity) return f->pos;
    return f->size;
}

void write_embedded_file(writer &w, const ruko_file *f)
{
    // A stream that is not in memory has length 0, so only its name is kept.
    int32_t size = embedded_length(f);
    chunk_header(w, "CFIL", 0);
    put32(w, size);
    char name[64] = {};
    memcpy(name, f->name, sizeof name);
    name[63] = 0;
    put(w, name, 64);
    put(w, f->data, size);
}

} // namespace

// ---- public --------------------------------------------------------------------------

void skip_to_next_label(ruko_file *f)
{
    // Looks at whole 4-byte words counted from the current position, so a label at another offset
    // is passed over. On success the stream stands on the label; otherwise it has run to the end.
    static const char *const ids[] = {"CBMP", "cBMP", "CVMP", "cVMP", "CPAL", "CMAT",
                                      "CMOD", "CANI", "CSND", "CSYN", "CFIL"};
    if (!f) return;
    while (!ruko_feof(f)) {
        char word[4];
        if (ruko_fread(word, 1, 4, f) != 4) return;
        for (const char *id : ids) {
            if (is_id(word, id)) {
                ruko_fseek(f, -4, 1);
                return;
            }
        }
    }
}

// Reads one pod and leaves the stream at the next header, so repeated calls walk through a set.
// Null means no pod, an empty one, or a first tag other than CPOD. The caller owns the result.
cpod *ruko_load_pod_file(const char *, ruko_file *f)
{
    if (!f) return nullptr;
    cpod *pod = ruko_create_pod(0);
    reader r{f};
    bool first = true;
    while (!ruko_feof(f)) {
        char id[4] = {0, 0, 0, 0};
        int got = ruko_fread(id, 1, 4, f);
        // Four zero bytes end the pod as the end of the stream does, so zero padding after the
        // last chunk is harmless.
        if (got <= 0 || (id[0] | id[1] | id[2] | id[3]) == 0) break;
        int32_t length = rd32(r);
        if (got < 4 || r.bad) {
            r.bad = true;
        } else if (first) {
            first = false;
            // A CNOP slot ends here. Its 8 bytes are consumed and null is returned, so the next
            // call starts at the following pod.
            if (!is_id(id, "CPOD")) {
                ruko_destroy_pod(pod);
                return nullptr;
            }
            // The 68 bytes of the header are the version, a 32-byte name, the item count and 28
            // skipped bytes. The count is ignored: items are read until the pod ends.
            ruko_pod_version = rd32(r);
            read_bytes(r, pod->name, 32);
            pod->name[31] = 0;
            rd32(r);
            skip(r, 28);
            if (r.bad) {
                ruko_destroy_pod(pod);
                return nullptr;
            }
            continue;
        } else if (is_id(id, "CPOD") || is_id(id, "CNOP")) {
            // This tag belongs to the next pod, so the tag and length are handed back for the next
            // call to read.
            ruko_fseek(f, -8, 1);
            break;
        } else {
            read_item_chunk(r, pod, id, length);
        }
        if (r.bad) {
            char shown[5];
            printable_id(id, shown);
            ruko_debugf("ruko_load_pod_file: damaged %s chunk, pod ends here\n", shown);
            // Items read before the damage are kept. Moving to the next header keeps the later
            // pods of a set in their own slots.
            resync(f);
            break;
        }
    }
    if (first || pod->count == 0) {
        ruko_destroy_pod(pod);
        return nullptr;
    }
    return pod;
}

// Gives 0 on success and 1 on failure. It neither closes the stream nor takes the pod.
int ruko_save_pod_file(const char *, cpod *pod, ruko_file *f)
{
    if (!f) return 1;
    writer w{f};
    // A null pod still writes a chunk, because a slot in a set is known only by its order in the
    // file.
    if (!pod) {
        chunk_header(w, "CNOP", 0);
        return w.ok ? 0 : 1;
    }
    chunk_header(w, "CPOD", 68);
    put32(w, 1);
    char name[32] = {};
    memcpy(name, pod->name, sizeof name);
    name[31] = 0;
    put(w, name, 32);
    put32(w, pod->count);
    put_zeros(w, 28);
    for (int slot = 0; slot < pod->count; slot++) {
        void *item = pod->items[slot];
        int type = pod->types[slot];
        // Empty slots of these types write no chunk, so the items after them move up when the pod
        // is loaded again. User types go on to the hook even with a null item.
        if (!item && type != 0 && type < CPOD_USER) continue;
        switch (type) {
        case CPOD_BITMAP: write_bitmap(w, (ruko_bitmap *)item); break;
        case CPOD_VOXMAP: write_voxmap(w, (ruko_voxmap *)item); break;
        case CPOD_PALETTE:
            chunk_header(w, "CPAL", RUKO_PALETTE_BYTES);
            put(w, item, RUKO_PALETTE_BYTES);
            break;
        case CPOD_MODEL: write_model(w, (ruko_model *)item); break;
        case CPOD_MATERIAL:
            chunk_header(w, "CMAT", 96);
            put(w, ((ruko_material *)item)->data, 96);
            break;
        case CPOD_ANIM: write_anim(w, (ruko_anim *)item); break;
        case CPOD_SOUND: write_sound(w, (csound *)item); break;
        case CPOD_SYNTH: write_synth(w, (ruko_synth *)item); break;
        case CPOD_FILE: write_embedded_file(w, (ruko_file *)item); break;
        default:
            if (type >= CPOD_USER && ruko_save_item_func) ruko_save_item_func(f, pod, slot);
            break;
        }
    }
    return w.ok ? 0 : 1;
}

namespace {

// Closes a replacing stream, which puts the new file in place only when every write,
// the flush and the rename succeeded; false when the old file was kept.
bool close_written(ruko_file *f)
{
    // Must be called after failed writes too, since closing is also what decides whether the old
    // file stays.
    return ruko_fclose(f) == 0;
}

// The rest of a disk stream as a memory stream over a block of its own (*block, to free
// after closing it), so the reader's length checks cost nothing: one read of the whole file
// instead of a seek to the end and back for each. The disk stream itself, at the place it was,
// when it cannot be read whole (too large, no memory, a short read): parsing it directly then
// gives what it always gave.
ruko_file *whole_in_memory(ruko_file *f, uint8_t **block)
{
    *block = nullptr;
    if (!f || f->kind != RUKO_FILE_DISK || !f->fp) return f;
    const long start = ftell(f->fp);
    if (start < 0 || fseek(f->fp, 0, SEEK_END) != 0) return f;
    const long end = ftell(f->fp);
    // The position is restored before the size is judged, so returning f leaves it ready to be
    // parsed directly.
    if (fseek(f->fp, start, SEEK_SET) != 0 || end < start || end - start > INT32_MAX) return f;
    const size_t n = size_t(end - start);
    // An empty file still asks for one byte, because malloc(0) may return null and look like a
    // lack of memory.
    auto *bytes = static_cast<uint8_t *>(malloc(n ? n : 1));
    ruko_file *m = nullptr;
    if (bytes && fread(bytes, 1, n, f->fp) == n) m = ruko_fopen_memory(bytes, int32_t(n));
    if (!m) {
        free(bytes);
        // A short read can leave the end-of-file or error mark set. It is cleared before the
        // direct parse starts over from the same place.
        clearerr(f->fp);
        fseek(f->fp, start, SEEK_SET);
        return f;
    }
    *block = bytes;
    return m;
}

// Closes what whole_in_memory gave for f, and f.
void close_whole(ruko_file *f, ruko_file *source, uint8_t *block)
{
    // The memory stream reads from block, so it is closed before block is freed. When no copy was
    // made, source is f itself and must be closed only once.
    if (source != f) ruko_fclose(source);
    free(block);
    ruko_fclose(f);
}

cpod *load_pod_from(ruko_file *f)
{
    if (!f) return nullptr;
    uint8_t *block;
    ruko_file *source = whole_in_memory(f, &block);
    cpod *pod = ruko_load_pod_file(nullptr, source);
    close_whole(f, source, block);
    return pod;
}

// A file that cannot be opened is a failed save (1), like a failed write.
int save_pod_to(ruko_file *f, cpod *pod)
{
    // A null path arrives here as a null stream, so it too counts as a failed save.
    if (!f) return 1;
    int result = ruko_save_pod_file(nullptr, pod, f);
    if (!close_written(f)) result = 1;
    return result;
}

} // namespace

cpod *ruko_load_pod(const char *path)
{
    cpod *pod = load_pod_from(path ? ruko_fopen(path, "rb") : nullptr);
    ruko_debugf("ruko_load_pod: %.900s %s \n", path ? path : "", pod ? "ok" : "failed");
    return pod;
}

int ruko_save_pod(const char *path, cpod *pod)
{
    int result = save_pod_to(path ? ruko_fopen_replace(path) : nullptr, pod);
    ruko_debugf("ruko_save_pod: %.900s %d \n", path ? path : "", result);
    return result;
}

cpod *ruko_load_pod_frisky(const char *path)
{
    return load_pod_from(path ? ruko_fopen_frisky(path, "rb") : nullptr);
}

int ruko_save_pod_frisky(const char *path, cpod *pod)
{
    int result = save_pod_to(path ? ruko_fopen_frisky_replace(path) : nullptr, pod);
    ruko_debugf("ruko_save_pod_f: %.900s %d \n", path ? path : "", result);
    return result;
}

static void load_set_from(ruko_file *f, cpod **set, const char *name)
{
    // Fills every slot. Once the stream has run out, the remaining calls return null, so a short
    // file leaves the last slots empty.
    for (int i = 0; i < 256; i++) set[i] = ruko_load_pod_file(name, f);
}

// Returns 1 only for a null set or a file that cannot be opened. Damaged or absent pods show up as
// null or shortened entries, not as an error.
int ruko_load_pod_set(const char *path, cpod **set)
{
    if (!set) return 1;
    // Done before the file is opened, so the set is initialised even when the function returns 1.
    cpod_set_init(set);
    ruko_file *f = path ? ruko_fopen(path, "rb") : nullptr;
    if (!f) return 1;
    ruko_debugf("ruko_load_pod_set: %.900s ", path);
    uint8_t *block;
    ruko_file *source = whole_in_memory(f, &block);
    load_set_from(source, set, path);
    close_whole(f, source, block);
    ruko_debug("ok\n");
    return 0;
}

// The caller keeps ownership of the block. A null block or negative length is read as an empty
// stream, which gives 256 null entries.
int ruko_load_pod_set_from_memory(const void *block, int length, cpod **set)
{
    if (!set) return 0;
    if (!block || length < 0) length = 0;
    ruko_debugf("ruko_load_pod_set_from_memory  len %d ", length);
    static const uint8_t empty = 0;
    ruko_file *f = ruko_fopen_memory(block ? block : &empty, length);
    load_set_from(f, set, "MEM_POD");
    ruko_fclose(f);
    ruko_debug("ok\n");
    return 0;
}

int ruko_save_pod_set(const char *path, cpod **set)
{
    if (!set) return 1;
    ruko_file *f = path ? ruko_fopen_replace(path) : nullptr;
    if (!f) return 1;
    int result = 0;
    // The loop does not stop at a failure: result gathers the errors of all 256 slots, and null
    // entries are written as CNOP.
    for (int i = 0; i < 256; i++) result |= ruko_save_pod_file(path, set[i], f);
    if (!close_written(f)) result = 1;
    return result;
}

// Each line of the list gives a slot number and the path of a pod file, as in "12 name.pod". The
// path ends at the first white space.
int ruko_load_pod_set_from_text_file(const char *path, cpod **set)
{
    ruko_file *list = path ? ruko_fopen(path, "r") : nullptr;
    if (!list || !set) {
        ruko_fclose(list);
        return 1;
    }
    cpod_set_init(set);
    char line[256];
    while (ruko_fgets(line, 255, list)) {
        // A leading slash marks a comment line. The length includes the line break if there is
        // one.
        if (line[0] == '/' || strlen(line) < 4) continue;
        int index = -1;
        char name[256];
        if (sscanf(line, "%d %255s", &index, name) != 2) continue;
        if (index < 0 || index > 255) {
            ruko_debugf("ruko_load_pod_set_from_text_file: index %d out of range\n", index);
            continue;
        }
        // ruko_load_pod logs "ok" or "failed" with the name.
        cpod *pod = ruko_load_pod(name);
        // The new pod is loaded first and stored even if it is null, so a later line that fails to
        // load empties the slot.
        ruko_destroy_pod(set[index]); // a later line with the same index replaces the entry
        set[index] = pod;
    }
    if (int err = ruko_ferror(list)) {
        // Half a list is not the list: the caller must not take the set for the archive.
        ruko_debugf("ruko_load_pod_set_from_text_file: %s: read error: %s\n", path, strerror(err));
        ruko_fclose(list);
        // Frees the pods loaded so far, so the caller gets an empty set together with the 1.
        cpod_set_clear(set);
        return 1;
    }
    ruko_fclose(list);
    return 0;
}
