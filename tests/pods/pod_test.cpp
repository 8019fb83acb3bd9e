// Pod files and pod sets: exact layouts, round trips, hooks and pods.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/audio/sound.h"
#include "engine/core/config.h"
#include "engine/files/file.h"
#include "engine/files/pod.h"
#include "engine/gfx/bitmap.h"
#include "pod_support.h"

namespace fs = std::filesystem;

namespace {

// Checks the pod file format from both sides: pods are written and compared with bytes built by
// hand, and such bytes are read and compared field by field. save_to_bytes and load_from_bytes
// carry most of these trips through memory, while temp_dir serves the tests that need real files.
// pod_of_every_kind supplies one pod with the storable kinds and expect_same_pod compares it with
// what came back. The compression flag, the item hooks and the pod version are global, so tests
// that change the flag or the hooks restore them.
std::vector<uint8_t> save_to_bytes(cpod *pod)
{
    cbuffer *buf = ruko_create_buffer(0);
    EXPECT_EQ(ruko_save_pod_file("t", pod, buf), 0);
    // pos is the number of bytes written, whereas the buffer itself may be larger; the copy has to
    // be made before the buffer is destroyed.
    std::vector<uint8_t> out(buf->data, buf->data + buf->pos);
    ruko_destroy_buffer(buf);
    return out;
}

// Closes the stream before returning. Callers also pass temporary vectors that are gone by the
// next statement, so a loaded pod must not point into the bytes.
cpod *load_from_bytes(const std::vector<uint8_t> &bytes)
{
    ruko_file *f = ruko_fopen_memory(bytes.data(), (int32_t)bytes.size());
    cpod *pod = ruko_load_pod_file("t", f);
    ruko_fclose(f);
    return pod;
}

fs::path temp_dir(const char *name)
{
    // Process id and test name together keep parallel runs and tests apart, and a folder left by
    // an earlier run is emptied first.
    fs::path p = fs::temp_directory_path() / ("qm_pods_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// The bitmap sits in slot 0 and belongs to the pod, so destroying the pod releases it.
cpod *pod_with_bitmap(int w, int h, int depth)
{
    cpod *pod = ruko_create_pod(0);
    cpod_add_item(pod, CPOD_BITMAP, ruko_create_bitmap(w, h, depth));
    return pod;
}

} // namespace

TEST(PodLayout, TwoByTwoBitmapPodIsCpodChunkThenCbmpChunk)
{
    cpod *pod = pod_with_bitmap(2, 2, 8);
    strcpy(pod->name, "tiles");
    ruko_bitmap *bmp = (ruko_bitmap *)cpod_get_item(pod, 0, CPOD_BITMAP);
    bmp->line[0][0] = 1;
    bmp->line[0][1] = 2;
    bmp->line[1][0] = 3;
    bmp->line[1][1] = 4;
    bmp->flags = 0x55;

    Bytes want;
    want.pod_header("tiles", 1);
    // Length 24 is five words of fields, 20 bytes, plus 4 pixels.
    want.id("CBMP").i32(24).i32(2).i32(2).i32(8).i32(0x55).i32(0);
    want.raw("\x01\x02\x03\x04", 4);
    std::vector<uint8_t> got = save_to_bytes(pod);
    // The pod header takes 8 + 68 = 76 bytes and the bitmap chunk 8 + 24 = 32.
    EXPECT_EQ(got.size(), 76u + 32u);
    EXPECT_EQ(got, want.b);
    ruko_destroy_pod(pod);
}

TEST(PodLayout, ThirtyTwoBitPixelsAreLittleEndianWords)
{
    cpod *pod = pod_with_bitmap(1, 1, 32);
    ruko_bitmap *bmp = (ruko_bitmap *)cpod_get_item(pod, 0, 0);
    ((uint32_t *)bmp->line[0])[0] = 0x11223344;
    std::vector<uint8_t> got = save_to_bytes(pod);
    ASSERT_EQ(got.size(), 76u + 28u + 4u);
    // The lowest byte comes first in the file, so 0x11223344 ends the stream as 44 33 22 11.
    EXPECT_EQ(std::vector<uint8_t>(got.end() - 4, got.end()),
              (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11}));

    cpod *back = load_from_bytes(got);
    ASSERT_NE(back, nullptr);
    ruko_bitmap *b2 = (ruko_bitmap *)cpod_get_item(back, 0, CPOD_BITMAP);
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(((uint32_t *)b2->line[0])[0], 0x11223344u);
    ruko_destroy_pod(back);
    ruko_destroy_pod(pod);
}

TEST(PodLayout, EmptyBitmapsRoundTrip)
{
    for (int compress : {0, 1}) {
        cconfig.compress_pods = compress;
        cpod *pod = ruko_create_pod(0);
        // One bitmap has no width and the other no height, so neither has pixel bytes; both
        // dimensions must survive all the same, with and without compression.
        cpod_add_item(pod, CPOD_BITMAP, ruko_create_bitmap(0, 3, 8));
        cpod_add_item(pod, CPOD_BITMAP, ruko_create_bitmap(4, 0, 32));
        cpod *back = load_from_bytes(save_to_bytes(pod));
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->count, 2);
        auto *a = (ruko_bitmap *)cpod_get_item(back, 0, CPOD_BITMAP);
        auto *b = (ruko_bitmap *)cpod_get_item(back, 1, CPOD_BITMAP);
        ASSERT_TRUE(a && b);
        // Folds both sizes into one number: 0 x 3 gives 3 and 4 x 0 gives 40, so swapped sizes
        // fail too.
        EXPECT_EQ(a->w * 10 + a->h, 3);
        EXPECT_EQ(b->w * 10 + b->h, 40);
        ruko_destroy_pod(back);
        ruko_destroy_pod(pod);
    }
    // The flag is global and would otherwise make later tests write compressed chunks.
    cconfig.compress_pods = 0;
}

TEST(PodLayout, PodWithOnlyItsHeaderOrNoHeaderLoadsAsNull)
{
    int before = ruko_items_created;
    Bytes only_header;
    only_header.pod_header("empty", 0);
    // A pod that ends up with no items is reported as null, and the counter check at the end shows
    // that its shell is released.
    EXPECT_EQ(load_from_bytes(only_header.b), nullptr);

    // A CNOP (or anything else) first: null, and just the 8 header bytes are consumed.
    Bytes nop;
    nop.id("CNOP").i32(0).pod_header("next", 1).id("CPAL").i32(768).zeros(768);
    ruko_file *f = ruko_fopen_memory(nop.b.data(), (int32_t)nop.size());
    EXPECT_EQ(ruko_load_pod_file("t", f), nullptr);
    // Taking 8 bytes for a first chunk that is not a pod lets a set treat it as one empty entry
    // and go straight on with the next pod.
    EXPECT_EQ(f->pos, 8);
    cpod *next = ruko_load_pod_file("t", f);
    ASSERT_NE(next, nullptr);
    EXPECT_STREQ(next->name, "next");
    ruko_destroy_pod(next);
    ruko_fclose(f);
    EXPECT_EQ(ruko_items_created, before);
}

TEST(PodLayout, UnknownChunkIsSkippedByItsLengthWithALogLine)
{
    LogCapture log;
    Bytes b;
    // The count is 2 although three chunks follow: the unknown one is not an item.
    b.pod_header("p", 2);
    b.id("CPAL").i32(768).zeros(768);
    b.id("WHAT").i32(10).raw("0123456789", 10);
    // The single 7 at the very end shows that the skip was exact; a reader off by one byte would
    // find it at another index or not at all.
    b.id("CPAL").i32(768).zeros(767).raw("\x07", 1);
    cpod *pod = load_from_bytes(b.b);
    ASSERT_NE(pod, nullptr);
    EXPECT_EQ(pod->count, 2);
    uint8_t *pal = (uint8_t *)cpod_get_item(pod, 1, CPOD_PALETTE);
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(pal[767], 7);
    EXPECT_EQ(log.count("ruko_load_pod_file: Unknown Chunk!\n"), 1);
    ruko_destroy_pod(pod);
}

TEST(PodLayout, PodEndsAtZeroIdAndAtTheNextHeader)
{
    Bytes b;
    b.pod_header("a", 1).id("CPAL").i32(768).zeros(768);
    // A zero id ends the pod, and the header behind it must not be taken as part of it.
    b.zeros(4).pod_header("never", 1);
    cpod *pod = load_from_bytes(b.b);
    ASSERT_NE(pod, nullptr);
    EXPECT_EQ(pod->count, 1);
    ruko_destroy_pod(pod);

    Bytes two;
    two.pod_header("a", 1).id("CPAL").i32(768).zeros(768);
    size_t second = two.size();
    two.pod_header("b", 1).id("CPAL").i32(768).zeros(768);
    ruko_file *f = ruko_fopen_memory(two.b.data(), (int32_t)two.size());
    cpod *first = ruko_load_pod_file("t", f);
    // Having seen the next CPOD id, the reader must leave the stream in front of it, or the
    // following load would start in the middle of a header.
    EXPECT_EQ(f->pos, (int32_t)second);
    cpod *next = ruko_load_pod_file("t", f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_STREQ(next->name, "b");
    ruko_destroy_pod(first);
    ruko_destroy_pod(next);
    ruko_fclose(f);
}

// ---- round trip of every kind -------------------------------------------------------

namespace {

// Builds the reference pod for the round trips. Nothing is deleted from it, so slots run from 0
// without gaps, and the pod owns all that is added.
cpod *pod_of_every_kind()
{
    cpod *pod = ruko_create_pod(0);
    strcpy(pod->name, "every kind");

    ruko_bitmap *b8 = ruko_create_bitmap(5, 3, 8);
    // 5 x 3 is an odd 15 bytes, and the log check in the round trip looks for that size.
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++) b8->line[y][x] = (uint8_t)(y * 5 + x + 1);
    b8->flags = 7;
    cpod_add_item(pod, CPOD_BITMAP, b8);

    ruko_bitmap *b32 = ruko_create_bitmap(3, 2, 32);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++)
            ((uint32_t *)b32->line[y])[x] = 0xA1B2C3D4u + (uint32_t)(y * 3 + x);
    cpod_add_item(pod, CPOD_BITMAP, b32);

    uint8_t *pal = ruko_create_palette();
    // Values wrap at 256, so index 37 gives 259 - 256 = 3.
    for (int i = 0; i < 768; i++) pal[i] = (uint8_t)(i * 7);
    cpod_add_item(pod, CPOD_PALETTE, pal);

    ruko_model *m = ruko_create_model(3, 2, 2);
    // Runs from -100 to 196, so coordinates of both signs are stored.
    for (int i = 0; i < 9; i++) m->verts[i] = -100 + i * 37;
    for (int p = 0; p < 2; p++) {
        // Polygons of 2 and 3 corners make the records differ in length, which a reader with a
        // fixed step would not survive.
        m->polys[p].nverts = (int16_t)(p + 2);
        m->polys[p].attr[0] = (int16_t)(10 + p);
        m->polys[p].attr[1] = (int16_t)-p;
        m->polys[p].corners = (int32_t *)calloc((size_t)(p + 2) * 3, sizeof(int32_t));
        for (int c = 0; c < (p + 2) * 3; c++) m->polys[p].corners[c] = c * 1000 + p;
    }
    // Bone numbers stay at 0 and 1, below the two bones of the model, because the reader clamps
    // larger ones and the comparison would fail.
    for (int v = 0; v < 3; v++) m->bone_links[v] = {{(uint16_t)(v % 2), 1}, v * -5};
    cpod_add_item(pod, CPOD_MODEL, m);

    ruko_material *mat = ruko_create_material();
    for (int i = 0; i < 96; i++) mat->data[i] = (uint8_t)(255 - i);
    cpod_add_item(pod, CPOD_MATERIAL, mat);

    ruko_anim *a = ruko_create_anim(1);
    a->fields[0] = 30;
    a->fields[1] = -2;
    ruko_anim_actor &act = a->actors[0];
    strcpy(act.name, "logo");
    strcpy(act.name2, "bone");
    for (int i = 0; i < 6; i++) act.fields[i] = i * 11;
    // Replaces the 44 set by the loop. This word counts the channels beyond the first four, so it
    // has to be 1 when nchannels is 5.
    act.fields[4] = 1;
    act.nchannels = 5;
    act.channels = (ruko_anim_channel *)calloc(5, sizeof(ruko_anim_channel));
    for (int c = 0; c < 5; c++) {
        ruko_anim_channel &ch = act.channels[c];
        // State sizes follow the channel's index: 3 words for the first three, 4 for the next and
        // 6 for an extra one. The file must come back with the same sizes.
        ch.state_words = c < 3 ? 3 : c < 4 ? 4 : 6;
        // Channel 1 has no states, which tests an empty table between filled ones.
        ch.nstates = c == 1 ? 0 : 2;
        // One spare word keeps calloc from being asked for zero bytes in the empty channel.
        ch.states = (int32_t *)calloc((size_t)ch.nstates * ch.state_words + 1, 4);
        ch.values_a = (int32_t *)calloc((size_t)ch.nstates + 1, 4);
        ch.values_b = (int32_t *)calloc((size_t)ch.nstates + 1, 4);
        for (int s = 0; s < ch.nstates * ch.state_words; s++) ch.states[s] = c * 100 + s;
        for (int s = 0; s < ch.nstates; s++) {
            ch.values_a[s] = s + 5;
            ch.values_b[s] = -s - 5;
        }
    }
    cpod_add_item(pod, CPOD_ANIM, a);

    csound *s16 = ruko_create_sound(4, 16);
    // Both ends of the 16 bit range and the values around zero would expose a lost sign or swapped
    // bytes.
    int16_t samples[4] = {-32768, -1, 1, 32767};
    memcpy(s16->data, samples, sizeof samples);
    s16->freq = 11025;
    s16->user = 0x12345678;
    cpod_add_item(pod, CPOD_SOUND, s16);

    csound *s8 = ruko_create_sound(3, 8);
    // The middle sample is a zero byte, so the copy needs its explicit length.
    memcpy(s8->data, "\x80\x00\x7f", 3);
    cpod_add_item(pod, CPOD_SOUND, s8);

    ruko_voxmap *vox = ruko_create_voxmap(2, 3, 4);
    for (int i = 0; i < 24; i++) vox->data[i] = (uint8_t)(i * 3);
    vox->flags = 9;
    cpod_add_item(pod, CPOD_VOXMAP, vox);

    ruko_synth *syn = ruko_create_synth();
    syn->field_a = 440;
    syn->field_b = -3;
    syn->nnodes = RUKO_SYNTH_NODES;
    // Nodes and entries are filled to their maximum, the largest patch that must still be
    // accepted.
    for (int n = 0; n < RUKO_SYNTH_NODES; n++) {
        ruko_synth_node &node = syn->nodes[n];
        for (int i = 0; i < 4; i++) node.fields[i] = n * 10 + i;
        snprintf(node.name, sizeof node.name, "node%d", n);
        // The length leaves out the terminating zero: "node7" has 5.
        node.name_len = (int)strlen(node.name);
        node.nentries = RUKO_SYNTH_ENTRIES;
        for (int e = 0; e < RUKO_SYNTH_ENTRIES; e++)
            for (int k = 0; k < 3; k++) node.entries[e][k] = n * 100 + e * 3 + k;
    }
    cpod_add_item(pod, CPOD_SYNTH, syn);

    // An embedded file written through a growable buffer: its length is what was written.
    cbuffer *file = ruko_create_buffer(0);
    strcpy(file->name, "english.txt");
    // 15 is the length of the text without its terminator: 6 + 2 + 5 + 2 bytes for the four lines.
    cbuffer_add_data(file, "HELLO\n{\n\"hi\"\n}\n", 15);
    cpod_add_item(pod, CPOD_FILE, file);
    return pod;
}

void expect_same_bitmap(ruko_bitmap *a, ruko_bitmap *b)
{
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(a->w, b->w);
    ASSERT_EQ(a->h, b->h);
    ASSERT_EQ(a->depth, b->depth);
    EXPECT_EQ(a->flags, b->flags);
    // Rows are compared through their line pointers and over the visible bytes, for example 3 x 32
    // / 8 = 12, so the memory between rows plays no part.
    for (int y = 0; y < a->h; y++)
        EXPECT_EQ(memcmp(a->line[y], b->line[y], (size_t)a->w * a->depth / 8), 0) << "row " << y;
}

// The first argument is the original and the second the loaded pod; they cannot be swapped,
// because an embedded file is measured differently on each side. Slots are matched by number, so
// the original must have its used slots at 0 to count - 1.
void expect_same_pod(cpod *a, cpod *b)
{
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(a->name, b->name);
    ASSERT_EQ(a->count, b->count);
    for (int i = 0; i < a->count; i++) {
        SCOPED_TRACE("slot " + std::to_string(i));
        // Has to be fatal, since the casts below rely on both items having this type.
        ASSERT_EQ(a->types[i], b->types[i]);
        void *x = a->items[i], *y = b->items[i];
        switch (a->types[i]) {
        case CPOD_BITMAP: expect_same_bitmap((ruko_bitmap *)x, (ruko_bitmap *)y); break;
        case CPOD_PALETTE: EXPECT_EQ(memcmp(x, y, 768), 0); break;
        case CPOD_MATERIAL: EXPECT_EQ(memcmp(x, y, 96), 0); break;
        case CPOD_MODEL: {
            auto *p = (ruko_model *)x, *q = (ruko_model *)y;
            ASSERT_EQ(p->nverts, q->nverts);
            ASSERT_EQ(p->npolys, q->npolys);
            ASSERT_EQ(p->nbones, q->nbones);
            // Three 32 bit coordinates make 12 bytes for each vertex, and corners have the same
            // size.
            EXPECT_EQ(memcmp(p->verts, q->verts, (size_t)p->nverts * 12), 0);
            for (int k = 0; k < p->npolys; k++) {
                ASSERT_EQ(p->polys[k].nverts, q->polys[k].nverts);
                EXPECT_EQ(p->polys[k].attr[0], q->polys[k].attr[0]);
                EXPECT_EQ(p->polys[k].attr[1], q->polys[k].attr[1]);
                EXPECT_EQ(memcmp(p->polys[k].corners, q->polys[k].corners,
                                 (size_t)p->polys[k].nverts * 12),
                          0);
            }
            for (int v = 0; v < p->nverts; v++) {
                EXPECT_EQ(p->bone_links[v].bone[0], q->bone_links[v].bone[0]);
                EXPECT_EQ(p->bone_links[v].bone[1], q->bone_links[v].bone[1]);
                EXPECT_EQ(p->bone_links[v].value, q->bone_links[v].value);
            }
            break;
        }
        case CPOD_ANIM: {
            auto *p = (ruko_anim *)x, *q = (ruko_anim *)y;
            ASSERT_EQ(p->nactors, q->nactors);
            EXPECT_EQ(p->fields[0], q->fields[0]);
            EXPECT_EQ(p->fields[1], q->fields[1]);
            for (int k = 0; k < p->nactors; k++) {
                auto &u = p->actors[k], &v = q->actors[k];
                EXPECT_EQ(memcmp(u.name, v.name, 32), 0);
                EXPECT_EQ(memcmp(u.name2, v.name2, 32), 0);
                EXPECT_EQ(memcmp(u.fields, v.fields, sizeof u.fields), 0);
                ASSERT_EQ(u.nchannels, v.nchannels);
                for (int c = 0; c < u.nchannels; c++) {
                    // The state tables are separate allocations, so the sizes are asserted first
                    // and then set how much memcmp may read.
                    auto &g = u.channels[c], &h = v.channels[c];
                    ASSERT_EQ(g.nstates, h.nstates);
                    ASSERT_EQ(g.state_words, h.state_words);
                    EXPECT_EQ(memcmp(g.states, h.states, (size_t)g.nstates * g.state_words * 4), 0);
                    EXPECT_EQ(memcmp(g.values_a, h.values_a, (size_t)g.nstates * 4), 0);
                    EXPECT_EQ(memcmp(g.values_b, h.values_b, (size_t)g.nstates * 4), 0);
                }
            }
            break;
        }
        case CPOD_SOUND: {
            auto *p = (csound *)x, *q = (csound *)y;
            ASSERT_EQ(p->length, q->length);
            ASSERT_EQ(p->bits, q->bits);
            EXPECT_EQ(p->freq, q->freq);
            EXPECT_EQ(p->user, q->user);
            EXPECT_EQ(memcmp(p->data, q->data, (size_t)p->length * p->bits / 8), 0);
            break;
        }
        case CPOD_VOXMAP: {
            auto *p = (ruko_voxmap *)x, *q = (ruko_voxmap *)y;
            ASSERT_EQ(p->w, q->w);
            ASSERT_EQ(p->h, q->h);
            ASSERT_EQ(p->d, q->d);
            EXPECT_EQ(p->flags, q->flags);
            EXPECT_EQ(memcmp(p->data, q->data, (size_t)p->w * p->h * p->d), 0);
            break;
        }
        // Compares the whole structure, so name bytes after the terminator must match as well.
        case CPOD_SYNTH: EXPECT_EQ(memcmp(x, y, sizeof(ruko_synth)), 0); break;
        case CPOD_FILE: {
            auto *p = (ruko_file *)x, *q = (ruko_file *)y;
            EXPECT_STREQ(p->name, q->name);
            // The original was filled by appending, so its length is pos. The loaded one has its
            // length in size and stands at 0, ready to be read.
            ASSERT_EQ(q->size, p->pos);
            EXPECT_EQ(q->pos, 0);
            EXPECT_EQ(memcmp(p->data, q->data, (size_t)q->size), 0);
            break;
        }
        default: ADD_FAILURE() << "unexpected type " << a->types[i];
        }
    }
}

} // namespace

// The parameter is the value for cconfig.compress_pods, 0 or 1.
class PodRoundTrip : public ::testing::TestWithParam<int> {
protected:
    // Runs even when a test stops at a fatal assertion, so the flag cannot leak into the next
    // test.
    void TearDown() override { cconfig.compress_pods = 0; }
};

TEST_P(PodRoundTrip, EveryKindComesBackAsItWasWritten)
{
    int before = ruko_items_created;
    LogCapture log;
    cconfig.compress_pods = GetParam();
    cpod *pod = pod_of_every_kind();
    std::vector<uint8_t> bytes = save_to_bytes(pod);
    cpod *back = load_from_bytes(bytes);
    expect_same_pod(pod, back);
    // The version is a global set while reading, here from the header that was just loaded.
    EXPECT_EQ(ruko_pod_version, 1);

    bool compressed = GetParam() != 0;
    // Searches for the four id letters anywhere in the stream, without the string's terminating
    // zero.
    auto has = [&](const char *id) {
        return std::search(bytes.begin(), bytes.end(), id, id + 4) != bytes.end();
    };
    EXPECT_EQ(has("cBMP"), compressed);
    EXPECT_EQ(has("CBMP"), !compressed);
    EXPECT_EQ(has("cVMP"), compressed);
    EXPECT_EQ(has("CVMP"), !compressed);
    // These counts are taken before the second save below, which would log its own lines. 15 is
    // the 8 bit bitmap of 5 x 3 pixels and 24 the voxel map of 2 x 3 x 4.
    EXPECT_EQ(log.count("cBMP 15 -> "), compressed ? 1 : 0);
    EXPECT_EQ(log.count("vBMP 24 -> "), compressed ? 1 : 0);
    // Two lines for two bitmaps: reading the voxel map logs none.
    EXPECT_EQ(log.count("complen "), compressed ? 2 : 0);
    // The 32 bit bitmap is 3 x 2 x 4 = 24 bytes, the same size as the voxel map; a count of 1
    // confirms that the map stays silent.
    EXPECT_EQ(log.count("destlen 24\n"), compressed ? 1 : 0);

    // Writing what was read gives the same bytes again.
    EXPECT_EQ(save_to_bytes(back), bytes);
    ruko_destroy_pod(back);
    ruko_destroy_pod(pod);
    EXPECT_EQ(ruko_items_created, before);
}

TEST_P(PodRoundTrip, EachKindAloneAtTheEndOfTheStream)
{
    // The last chunk of a stream must pass the size checks with nothing after it.
    cconfig.compress_pods = GetParam();
    cpod *all = pod_of_every_kind();
    for (int slot = 0; slot < all->count; slot++) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        cpod *one = ruko_create_pod(0);
        // The item now sits in two pods at once, with all remaining its owner.
        cpod_add_item(one, all->types[slot], all->items[slot]);
        cpod *back = load_from_bytes(save_to_bytes(one));
        expect_same_pod(one, back);
        ruko_destroy_pod(back);
        // Takes the borrowed item out without releasing it; otherwise destroying both pods would
        // free it twice.
        cpod_delete_item_soft(one, 0);
        ruko_destroy_pod(one);
    }
    ruko_destroy_pod(all);
}

INSTANTIATE_TEST_SUITE_P(RawAndCompressed, PodRoundTrip, ::testing::Values(0, 1));

TEST(PodRecords, ReaderTakesFieldsAsTheLayoutsSay)
{
    // A patch of format 0 has its field A halved; bone numbers are clamped to the bone count.
    Bytes b;
    b.pod_header("r", 2);
    // The third word after the length is the format. With 0 there, the stored 880 becomes 440
    // while the 5 after it is kept as it is.
    b.id("CSYN").i32(0).i32(880).i32(5).i32(0).i32(0).i32(1);
    // Four fields, a name of 2 bytes without terminator, then one entry of three words.
    b.i32(1).i32(2).i32(3).i32(4).i32(2).raw("ab", 2).i32(1).i32(7).i32(8).i32(9);
    // One vertex, no polygons and two bones. The length is 0 and the model still loads, so its
    // size follows from the counts.
    b.id("CMOD").i32(0).i32(1).i32(0).i32(2);
    b.i32(1).i32(2).i32(3);
    // With two bones the highest number is 1, so 9 becomes 1 and 1 stays. The signed word after
    // them is the link's value.
    b.i16(9).i16(1).i32(-7);
    cpod *pod = load_from_bytes(b.b);
    ASSERT_NE(pod, nullptr);
    ASSERT_EQ(pod->count, 2);
    auto *syn = (ruko_synth *)cpod_get_item(pod, 0, CPOD_SYNTH);
    ASSERT_NE(syn, nullptr);
    EXPECT_EQ(syn->field_a, 440);
    EXPECT_EQ(syn->field_b, 5);
    EXPECT_EQ(syn->nnodes, 1);
    EXPECT_STREQ(syn->nodes[0].name, "ab");
    EXPECT_EQ(syn->nodes[0].nentries, 1);
    EXPECT_EQ(syn->nodes[0].entries[0][2], 9);
    auto *m = (ruko_model *)cpod_get_item(pod, 1, CPOD_MODEL);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->bone_links[0].bone[0], 1);
    EXPECT_EQ(m->bone_links[0].bone[1], 1);
    EXPECT_EQ(m->bone_links[0].value, -7);
    ruko_destroy_pod(pod);
}

TEST(PodRecords, ModelWithBonesButNoLinkTableIsWrittenWithoutBones)
{
    LogCapture log;
    cpod *pod = ruko_create_pod(0);
    // Three bones are claimed and their table is then removed, which leaves the two out of step on
    // purpose.
    ruko_model *m = ruko_create_model(1, 0, 3);
    free(m->bone_links);
    m->bone_links = nullptr;
    cpod_add_item(pod, CPOD_MODEL, m);
    cpod *back = load_from_bytes(save_to_bytes(pod));
    // The mismatch is logged but does not stop the save: the model is written with a bone count of
    // 0, which keeps the stream readable.
    EXPECT_EQ(log.count("\nAssertion failed: Error: bad bone_vertex syncronisation!\n"), 1);
    ASSERT_NE(back, nullptr);
    auto *m2 = (ruko_model *)cpod_get_item(back, 0, CPOD_MODEL);
    ASSERT_NE(m2, nullptr);
    EXPECT_EQ(m2->nverts, 1);
    EXPECT_EQ(m2->nbones, 0);
    ruko_destroy_pod(back);
    ruko_destroy_pod(pod);
}

TEST(PodRecords, AnimationsOfVersionZeroPodsAreSkippedToTheNextLabel)
{
    Bytes b;
    b.pod_header("old", 2, 0);
    // Pod ids stand in the junk at word offsets, so the scan has to pass over CPOD and CNOP and
    // stop at an item id alone.
    b.id("CANI").i32(0).i32(3).i32(1).i32(2).raw("CPODCNOP", 8).i32(5); // junk, no item id
    b.id("CPAL").i32(768).zeros(768);
    cpod *pod = load_from_bytes(b.b);
    ASSERT_NE(pod, nullptr);
    EXPECT_EQ(ruko_pod_version, 0);
    ASSERT_EQ(pod->count, 2);
    auto *a = (ruko_anim *)cpod_get_item(pod, 0, CPOD_ANIM);
    ASSERT_NE(a, nullptr);
    // The skipped animation still fills slot 0 with an empty one, so the palette keeps slot 1.
    EXPECT_EQ(a->nactors, 0);
    EXPECT_NE(cpod_get_item(pod, 1, CPOD_PALETTE), nullptr);
    ruko_destroy_pod(pod);
}

TEST(PodRecords, SkipToNextLabelStepsInWordsOnly)
{
    // "CPAL" at an odd offset is not found; the scan runs to the end.
    Bytes b;
    // Read in steps of four this is "xCPA" and "Lxxx", and neither is a label.
    b.raw("xCPALxxx", 8);
    ruko_file *f = ruko_fopen_memory(b.b.data(), (int32_t)b.size());
    skip_to_next_label(f);
    EXPECT_TRUE(ruko_feof(f));
    ruko_fclose(f);

    Bytes c;
    c.raw("xxxxyyyycBMPzz", 14);
    f = ruko_fopen_memory(c.b.data(), (int32_t)c.size());
    skip_to_next_label(f);
    // The stream is left in front of the label, so the next chunk read sees its id.
    EXPECT_EQ(f->pos, 8);
    ruko_fclose(f);
}

// ---- hooks --------------------------------------------------------------------------

namespace {
struct user_item {
    int32_t value;
};

// Writes the same frame as the built-in chunks: id, length of what follows, then the data.
void save_user(ruko_file *f, cpod *pod, int slot)
{
    auto *u = (user_item *)pod->items[slot];
    ruko_fwrite("USER", 1, 4, f);
    ruko_fwrite_int32(4, f);
    ruko_fwrite_int32(u->value, f);
}

int load_user(ruko_file *f, cpod *pod, const char *id)
{
    // Nonzero tells the reader that this id is not ours; 0 means that the data was consumed and
    // the item added.
    if (strcmp(id, "USER") != 0) return 1;
    // The reader has taken the id and the length already.
    auto *u = (user_item *)malloc(sizeof(user_item));
    // Must take exactly the 4 bytes that save_user put after the length, or the next chunk would
    // be read from the wrong place.
    u->value = ruko_fread_int32(f);
    cpod_add_item(pod, CPOD_USER + 1, u);
    return 0;
}

// Pairs with the malloc in load_user and in the test below.
void destroy_user(void *item, int)
{
    free(item);
}
} // namespace

TEST(PodHooks, ApplicationKindsGoThroughTheSaveAndLoadHooks)
{
    ruko_set_save_item_func(save_user);
    ruko_set_load_item_func(load_user);
    ruko_set_destroy_item_func(destroy_user);
    LogCapture log;

    cpod *pod = ruko_create_pod(0);
    auto *u = (user_item *)malloc(sizeof(user_item));
    u->value = -99;
    cpod_add_item(pod, CPOD_USER + 1, u);
    cpod_add_item(pod, CPOD_VALUE, (void *)0x1); // values and memory blocks write nothing
    cpod_add_item(pod, CPOD_MEMORY, malloc(4));
    cpod_add_item(pod, CPOD_PALETTE, ruko_create_palette());
    std::vector<uint8_t> bytes = save_to_bytes(pod);
    // The header, 4 + 4 + 4 bytes for the user item and 8 + 768 for the palette; the value and the
    // memory block add nothing.
    EXPECT_EQ(bytes.size(), 76u + 12u + 8u + 768u);

    cpod *back = load_from_bytes(bytes);
    ASSERT_NE(back, nullptr);
    // Loading packs the items: the palette was in slot 3 and comes back in slot 1.
    ASSERT_EQ(back->count, 2);
    EXPECT_EQ(back->types[0], CPOD_USER + 1);
    EXPECT_EQ(((user_item *)back->items[0])->value, -99);
    EXPECT_EQ(back->types[1], CPOD_PALETTE);
    EXPECT_EQ(log.count("Unknown Chunk"), 0);

    ruko_destroy_pod(back);
    ruko_destroy_pod(pod);
    // The hooks are taken away after both pods are destroyed, since destroy_user is needed to free
    // their user items.
    ruko_set_save_item_func(nullptr);
    ruko_set_load_item_func(nullptr);
    ruko_set_destroy_item_func(nullptr);
}

// ---- pod sets -----------------------------------------------------------------------

TEST(PodSet, EmptyEntryIsACnopInItsPlaceAndLoadsBackNull)
{
    int before = ruko_items_created;
    fs::path dir = temp_dir("set");
    std::string path = (dir / "set.dat").string();
    cpod_set set;
    cpod_set_init(set);
    for (int i = 0; i < 7; i++) {
        // Entry 5 stays null between filled ones, so its place in the file matters.
        if (i == 5) continue;
        set[i] = ruko_create_pod(0);
        snprintf(set[i]->name, sizeof set[i]->name, "pod%d", i);
        cpod_add_item(set[i], CPOD_PALETTE, ruko_create_palette());
    }
    ASSERT_EQ(ruko_save_pod_set(path.c_str(), set), 0);

    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    const size_t pod_bytes = 76 + 8 + 768;
    // Six pods of 852 bytes each, and 256 - 6 = 250 empty entries of 8 bytes.
    ASSERT_EQ(bytes.size(), 6 * pod_bytes + 250 * 8);
    // Five pods stand before entry 5, so its chunk begins at 5 x 852 = 4260, and the pod of entry
    // 6 starts 8 bytes later.
    EXPECT_EQ(memcmp(bytes.data() + 5 * pod_bytes, "CNOP\0\0\0\0", 8), 0);
    EXPECT_EQ(memcmp(bytes.data() + 5 * pod_bytes + 8, "CPOD", 4), 0);

    cpod_set back;
    ASSERT_EQ(ruko_load_pod_set(path.c_str(), back), 0);
    for (int i = 0; i < 256; i++) {
        if (i < 7 && i != 5) {
            ASSERT_NE(back[i], nullptr) << i;
            EXPECT_EQ(std::string(back[i]->name), "pod" + std::to_string(i));
        } else {
            EXPECT_EQ(back[i], nullptr) << i;
        }
    }
    // The same from memory.
    cpod_set mem;
    EXPECT_EQ(ruko_load_pod_set_from_memory(bytes.data(), (int)bytes.size(), mem), 0);
    EXPECT_NE(mem[6], nullptr);
    EXPECT_EQ(mem[5], nullptr);
    cpod_set_clear(mem);
    cpod_set_clear(back);
    cpod_set_clear(set);
    EXPECT_EQ(ruko_items_created, before);
    fs::remove_all(dir);
}

TEST(PodSet, ShortFileGivesItsPodsAndNullForTheRest)
{
    Bytes b;
    b.pod_header("zero", 1).id("CPAL").i32(768).zeros(768);
    b.pod_header("one", 1).id("CPAL").i32(768).zeros(768);
    LogCapture log;
    cpod_set set;
    // Running out of data before 256 entries is not an error.
    EXPECT_EQ(ruko_load_pod_set_from_memory(b.b.data(), (int)b.size(), set), 0);
    // The whole log is compared, so a complaint about the missing entries would fail here too.
    EXPECT_EQ(log.text(),
              "ruko_load_pod_set_from_memory  len " + std::to_string(b.size()) + " ok\n");
    ASSERT_NE(set[0], nullptr);
    ASSERT_NE(set[1], nullptr);
    EXPECT_STREQ(set[1]->name, "one");
    for (int i = 2; i < 256; i++) EXPECT_EQ(set[i], nullptr);
    cpod_set_clear(set);
}

TEST(PodSet, MissingFilesAndUnwritablePathsAreReported)
{
    fs::path dir = temp_dir("missing");
    cpod_set set;
    set[3] = (cpod *)0x1; // cleared before anything is read
    EXPECT_EQ(ruko_load_pod_set((dir / "none.dat").c_str(), set), 1);
    EXPECT_EQ(set[3], nullptr);
    EXPECT_EQ(ruko_load_pod((dir / "none.pod").c_str()), nullptr);

    // Emptied again so that the save below meets one real pod and nulls.
    cpod_set_init(set);
    set[0] = pod_with_bitmap(1, 1, 8);
    EXPECT_EQ(ruko_save_pod_set((dir / "no/such/folder/x.dat").c_str(), set), 1);
    {
        LogCapture log;
        EXPECT_EQ(ruko_save_pod((dir / "no/such/p.pod").c_str(), set[0]), 1);
        // The log line ends with the result, a space and a line feed.
        EXPECT_EQ(log.count("ruko_save_pod: " + (dir / "no/such/p.pod").string() + " 1 \n"), 1);
    }
    // A fixed memory block too small for the pod: the save says it failed.
    uint8_t small[40];
    ruko_file *f = ruko_fopen_memory(small, sizeof small);
    EXPECT_EQ(ruko_save_pod_file("t", set[0], f), 1);
    ruko_fclose(f);
    // A null stream is answered with the error value as well.
    EXPECT_EQ(ruko_save_pod_file("t", set[0], nullptr), 1);
    cpod_set_clear(set);
    fs::remove_all(dir);
}

TEST(PodSet, SaveAndLoadSinglePodFilesLogTheirResult)
{
    fs::path dir = temp_dir("single");
    std::string path = (dir / "p.pod").string();
    cpod *pod = pod_with_bitmap(3, 1, 8);
    LogCapture log;
    EXPECT_EQ(ruko_save_pod(path.c_str(), pod), 0);
    cpod *back = ruko_load_pod(path.c_str());
    ASSERT_NE(back, nullptr);
    expect_same_pod(pod, back);
    // Saving logs the number it returns while loading logs "ok", each with a space before the line
    // feed.
    EXPECT_EQ(log.text(), "ruko_save_pod: " + path + " 0 \nruko_load_pod: " + path + " ok \n");
    ruko_destroy_pod(back);
    ruko_destroy_pod(pod);
    fs::remove_all(dir);
}

TEST(PodSet, FriskyVariantsOpenAbsolutePathsAsGiven)
{
    fs::path dir = temp_dir("frisky");
    std::string path = (dir / "f.pod").string();
    cpod *pod = pod_with_bitmap(2, 1, 8);
    LogCapture log;
    EXPECT_EQ(ruko_save_pod_frisky(path.c_str(), pod), 0);
    cpod *back = ruko_load_pod_frisky(path.c_str());
    expect_same_pod(pod, back);
    // The name in the log ends in _f, and the load that succeeded adds no line of its own.
    EXPECT_EQ(log.text(), "ruko_save_pod_f: " + path + " 0 \n");
    EXPECT_EQ(ruko_load_pod_frisky((dir / "none.pod").c_str()), nullptr);
    ruko_destroy_pod(back);
    ruko_destroy_pod(pod);
    fs::remove_all(dir);
}

TEST(PodSet, TextListSkipsCommentsAndShortLinesAndLogsEachPod)
{
    int before = ruko_items_created;
    fs::path dir = temp_dir("list");
    std::string good = (dir / "good.pod").string();
    cpod *pod = pod_with_bitmap(2, 2, 8);
    ASSERT_EQ(ruko_save_pod(good.c_str(), pod), 0);
    ruko_destroy_pod(pod);

    std::string list = (dir / "pods.txt").string();
    {
        std::ofstream out(list);
        // Entries 7 and 12 are the only ones that can load. The others are a comment, a single
        // slash, a number without a path, a missing file, two numbers outside 0 to 255 and plain
        // text.
        out << "// 0 " << good << "\n"
            << "/1 " << good << "\n"
            << "2\n"
            << "3 " << (dir / "missing.pod").string() << "\n"
            << "7 " << good << "\n"
            << "7 " << good << "\n"   // replaces entry 7 (the first one is released)
            << "256 " << good << "\n" // outside the set
            << "-1 " << good << "\n"
            << "nonsense here\n"
            << "12 " << good; // last line without a line feed
    }
    LogCapture log;
    cpod_set set;
    // The result is 0 although one listed pod is missing; 1 is kept for a list that cannot be
    // opened.
    ASSERT_EQ(ruko_load_pod_set_from_text_file(list.c_str(), set), 0);
    for (int i = 0; i < 256; i++) EXPECT_EQ(set[i] != nullptr, i == 7 || i == 12) << i;
    EXPECT_EQ(log.count("ruko_load_pod: " + (dir / "missing.pod").string() + " failed \n"), 1);
    // Twice for entry 7 and once for 12. The lines for 256 and -1 name the same good file, so
    // their range is checked before anything is loaded.
    EXPECT_EQ(log.count("ruko_load_pod: " + good + " ok \n"), 3);
    EXPECT_EQ(log.count("out of range"), 2);
    cpod_set_clear(set);
    // Would stay one pod too high if the first entry 7 had been overwritten without being
    // released.
    EXPECT_EQ(ruko_items_created, before);

    EXPECT_EQ(ruko_load_pod_set_from_text_file((dir / "nothing.txt").c_str(), set), 1);
    fs::remove_all(dir);
}
