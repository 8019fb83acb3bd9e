// Damaged pod files: every count and size is checked before it is used, the items before
// the bad chunk are kept, nothing leaks, and a pod set goes on with the next pod.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/files/file.h"
#include "engine/files/pod.h"
#include "engine/gfx/bitmap.h"
#include "pod_support.h"

namespace {

// Feeds the pod reader streams with one broken chunk each, taken from a single table of cases. A
// case appends its chunk after a good palette; the tests then load the stream from memory, from
// disk or as part of a pod set. They expect the earlier item to survive, one log line naming the
// chunk, and ruko_items_created to return to its starting value. Further tests cover two inputs
// that are not reported as damage: a sound that cannot be created and a deflate stream cut in the
// middle.
std::vector<uint8_t> deflate_bytes(const std::vector<uint8_t> &raw)
{
    // compress takes the buffer size in len and writes back the used size, so the vector is first
    // made as large as the worst case and then trimmed.
    uLongf len = compressBound((uLong)raw.size());
    std::vector<uint8_t> out(len);
    compress(out.data(), &len, raw.data(), (uLong)raw.size());
    out.resize(len);
    return out;
}

// One kind of damage, used by the parameterized test and by both set tests.
struct DamageCase {
    // Also becomes part of the test's name through case_name, so two names must still differ once
    // their punctuation is replaced.
    const char *name;
    const char *chunk;                // the id the log line must name
    std::function<void(Bytes &)> bad; // appends the damaged chunk
    // A chunk cut short is only damaged when nothing follows it: inside a longer stream
    // its reads simply go on into the next chunk's bytes.
    bool at_end = false;
};

// A local static is built on first use, so the table is ready when the suite below asks for it.
// Several counts are chosen to overflow: 1 << 28 vertices of 12 bytes come to 3221225472, more
// than a signed 32 bit size can hold.
const std::vector<DamageCase> &damage_cases()
{
    static const std::vector<DamageCase> cases = {
        {"bitmap pixels beyond the stream", "CBMP",
         [](Bytes &b) {
             // The length agrees with the picture, 20 bytes of fields plus 100 x 100 pixels, so
             // the fault shows only when 10000 is compared with the bytes left.
             b.id("CBMP").i32(20 + 10000).i32(100).i32(100).i32(8).i32(0).i32(0).zeros(10);
         }},
        {"bitmap negative width", "CBMP",
         [](Bytes &b) { b.id("CBMP").i32(20).i32(-4).i32(2).i32(8).i32(0).i32(0).zeros(16); }},
        {"bitmap depth 12", "CBMP",
         [](Bytes &b) { b.id("CBMP").i32(26).i32(2).i32(2).i32(12).i32(0).i32(0).zeros(6); }},
        {"bitmap of 40000 x 40000", "CBMP",
         [](Bytes &b) { b.id("CBMP").i32(20).i32(40000).i32(40000).i32(8).i32(0).i32(0); }},
        {"compressed bitmap block beyond the stream", "cBMP",
         [](Bytes &b) {
             // Here the block length of 5000 is the lie; even with the chunks that the tests
             // append, fewer than 900 bytes remain.
             b.id("cBMP").i32(24).i32(2).i32(2).i32(8).i32(0).i32(0).i32(5000).zeros(20);
         }},
        {"compressed bitmap negative block", "cBMP",
         [](Bytes &b) { b.id("cBMP").i32(24).i32(2).i32(2).i32(8).i32(0).i32(0).i32(-1); }},
        {"compressed bitmap that inflates past its pixels", "cBMP",
         [](Bytes &b) {
             // The stream is sound but yields 100 bytes where 2 x 2 pixels have room for 4, so
             // output has to be bounded by the pixels and not by the input.
             std::vector<uint8_t> z = deflate_bytes(std::vector<uint8_t>(100, 9));
             b.id("cBMP").i32(24).i32(2).i32(2).i32(8).i32(0).i32(0).i32((int)z.size());
             b.raw(z.data(), z.size());
         }},
        {"compressed bitmap claiming far more than deflate can give", "cBMP",
         [](Bytes &b) {
             // Deflate expands at most about 1032 times, so 10 bytes can give roughly 10 KB, far
             // from the 4000000 claimed. The case can be refused before that much memory is set
             // aside.
             b.id("cBMP").i32(20).i32(2000).i32(2000).i32(8).i32(0).i32(0).i32(10).zeros(10);
         }},
        {"voxel map beyond the stream", "CVMP",
         [](Bytes &b) { b.id("CVMP").i32(20).i32(50).i32(50).i32(50).i32(0).i32(0).zeros(30); }},
        {"compressed voxel map that inflates past its voxels", "cVMP",
         [](Bytes &b) {
             // Same idea for voxels: 64 bytes come out for a map of 2 x 2 x 2 = 8.
             std::vector<uint8_t> z = deflate_bytes(std::vector<uint8_t>(64, 1));
             b.id("cVMP").i32(20).i32(2).i32(2).i32(2).i32(0).i32(0).i32((int)z.size());
             b.raw(z.data(), z.size());
         }},
        {"palette cut short", "CPAL", [](Bytes &b) { b.id("CPAL").i32(768).zeros(700); }, true},
        {"material cut short", "CMAT", [](Bytes &b) { b.id("CMAT").i32(96).zeros(50); }, true},
        {"sound samples beyond the stream", "CSND",
         [](Bytes &b) {
             // One million 16 bit samples need 2000000 bytes, as the length says, and 100 are
             // present.
             b.id("CSND")
                 .i32(24 + 2000000)
                 .i32(1000000)
                 .i32(16)
                 .i32(22050)
                 .i32(0)
                 .zeros(8)
                 .zeros(100);
         }},
        {"sound negative count", "CSND",
         [](Bytes &b) { b.id("CSND").i32(24).i32(-5).i32(16).i32(22050).i32(0).zeros(8); }},
        {"file size beyond the stream", "CFIL",
         [](Bytes &b) { b.id("CFIL").i32(0).i32(1 << 30).text("big", 64).zeros(10); }},
        {"file negative size", "CFIL",
         [](Bytes &b) { b.id("CFIL").i32(0).i32(-1).text("neg", 64); }},
        {"model vertex count beyond the stream", "CMOD",
         [](Bytes &b) { b.id("CMOD").i32(0).i32(1 << 28).i32(0).i32(0).zeros(24); }},
        {"model negative polygon size", "CMOD",
         [](Bytes &b) { b.id("CMOD").i32(0).i32(0).i32(1).i32(0).i16(-3).i16(0).i16(0); }},
        {"model polygon beyond the stream", "CMOD",
         [](Bytes &b) {
             // A corner takes 12 bytes, so 30000 corners need 360000; the 24 bytes here hold two.
             b.id("CMOD").i32(0).i32(0).i32(1).i32(0).i16(30000).i16(0).i16(0).zeros(24);
         }},
        {"model bone links beyond the stream", "CMOD",
         [](Bytes &b) { b.id("CMOD").i32(0).i32(2).i32(0).i32(1).zeros(24).zeros(8); }, true},
        {"model negative bone count", "CMOD",
         [](Bytes &b) { b.id("CMOD").i32(0).i32(1).i32(0).i32(-1).zeros(12); }},
        {"animation actor count beyond the stream", "CANI",
         [](Bytes &b) { b.id("CANI").i32(0).i32(1000000).zeros(28).zeros(200); }},
        {"animation extra channels beyond the stream", "CANI",
         [](Bytes &b) {
             // One actor, then the 28 bytes that stand between the actor count and the first
             // actor.
             b.id("CANI").i32(0).i32(1).zeros(28);
             // After the two names come six words; the fifth is the extra channel count, the same
             // word as fields[4] of an actor.
             b.text("a", 32)
                 .text("b", 32)
                 .i32(0)
                 .i32(0)
                 .i32(0)
                 .i32(0)
                 .i32(1 << 29)
                 .i32(0)
                 .zeros(12)
                 .zeros(16);
         }},
        {"animation negative extra channels", "CANI",
         [](Bytes &b) {
             // The negative count must be tested by itself: fields[4] is 1 for five channels in
             // pod_test.cpp, so -2 would still give a plausible total of 2.
             b.id("CANI").i32(0).i32(1).zeros(28);
             b.text("a", 32)
                 .text("b", 32)
                 .i32(0)
                 .i32(0)
                 .i32(0)
                 .i32(0)
                 .i32(-2)
                 .i32(0)
                 .zeros(12)
                 .zeros(16);
         }},
        {"animation channel states beyond the stream", "CANI",
         [](Bytes &b) {
             b.id("CANI").i32(0).i32(1).zeros(28);
             // The 24 zero bytes leave the extra channels at 0, so the first channel's state count
             // is the bad value. At three words a state, 0x10000000 states need 0xC0000000 bytes,
             // which turns negative in a signed 32 bit int.
             b.text("a", 32).text("b", 32).zeros(24).zeros(12).i32(0x10000000).zeros(40);
         }},
        {"patch of 17 nodes", "CSYN",
         [](Bytes &b) { b.id("CSYN").i32(0).i32(1).i32(2).i32(1).i32(0).i32(17).zeros(400); }},
        {"patch of negative nodes", "CSYN",
         [](Bytes &b) { b.id("CSYN").i32(0).i32(1).i32(2).i32(1).i32(0).i32(-1); }},
        {"patch node name of 65 bytes", "CSYN",
         [](Bytes &b) {
             // All 65 name bytes are present, so the stream size cannot catch this; the limit on
             // the name length has to.
             b.id("CSYN").i32(0).i32(1).i32(2).i32(1).i32(0).i32(1).zeros(16).i32(65).zeros(100);
         }},
        {"patch node of 9 entries", "CSYN",
         [](Bytes &b) {
             // Nine entries of 12 bytes are 108 and 120 follow, so again the entry limit alone can
             // refuse the chunk.
             b.id("CSYN").i32(0).i32(1).i32(2).i32(1).i32(0).i32(1).zeros(16).i32(0).i32(9).zeros(
                 120);
         }},
        {"patch cut short", "CSYN",
         [](Bytes &b) { b.id("CSYN").i32(0).i32(1).i32(2).i32(1).i32(0).i32(16).zeros(30); }, true},
        {"unknown chunk with negative length", "WHAT",
         [](Bytes &b) { b.id("WHAT").i32(-8).zeros(8); }},
        {"unknown chunk longer than the stream", "WHAT",
         [](Bytes &b) { b.id("WHAT").i32(100000).zeros(8); }},
        {"chunk header cut short", "CPAL", [](Bytes &b) { b.id("CPAL").raw("\x01\x02", 2); }, true},
    };
    return cases;
}

class PodDamage : public ::testing::TestWithParam<DamageCase> {};

// Googletest accepts letters, digits and underscores in such names, so "bitmap depth 12" becomes
// "bitmap_depth_12".
std::string case_name(const ::testing::TestParamInfo<DamageCase> &info)
{
    std::string s;
    // The cast matters because isalnum is undefined for a negative char.
    for (const char *p = info.param.name; *p; p++) s += isalnum((unsigned char)*p) ? *p : '_';
    return s;
}

} // namespace

TEST_P(PodDamage, ChunkEndsThePodWithOneLogLineAndLeaksNothing)
{
    const DamageCase &c = GetParam();
    int before = ruko_items_created;
    Bytes b;
    // The header promises three items, so stopping after one cannot be mistaken for having reached
    // the count.
    b.pod_header("hurt", 3).id("CPAL").i32(768).zeros(768);
    c.bad(b);
    if (!c.at_end) b.id("CPAL").i32(768).zeros(768); // never reached: the pod ends at the bad chunk

    LogCapture log;
    ruko_file *f = ruko_fopen_memory(b.b.data(), (int32_t)b.size());
    cpod *pod = ruko_load_pod_file("t", f);
    // The stream is closed before the pod is looked at, so the pod must hold its data by itself.
    ruko_fclose(f);
    ASSERT_NE(pod, nullptr);
    EXPECT_EQ(pod->count, 1);
    EXPECT_NE(cpod_get_item(pod, 0, CPOD_PALETTE), nullptr);
    // The first count ties the message to the right chunk id; the second one below rules out a
    // further report from a retry or from the palette that follows.
    EXPECT_EQ(log.count("ruko_load_pod_file: damaged " + std::string(c.chunk) + " chunk"), 1)
        << log.text();
    EXPECT_EQ(log.count("damaged"), 1) << log.text();
    ruko_destroy_pod(pod);
    // An object created for the bad chunk and then dropped without release would leave the counter
    // too high.
    EXPECT_EQ(ruko_items_created, before);
}

INSTANTIATE_TEST_SUITE_P(Cases, PodDamage, ::testing::ValuesIn(damage_cases()), case_name);

TEST(PodDamageSet, SetGoesOnWithTheNextPodAfterADamagedOne)
{
    int before = ruko_items_created;
    for (const DamageCase &c : damage_cases()) {
        // Followed by more chunks, a cut chunk would borrow their bytes and no longer be damaged.
        if (c.at_end) continue;
        SCOPED_TRACE(c.name);
        Bytes b;
        b.pod_header("zero", 1).id("CPAL").i32(768).zeros(768);
        b.pod_header("hurt", 2).id("CPAL").i32(768).zeros(768);
        c.bad(b);
        // This empty entry must come back as set[2]. If recovery ran past it or stopped too early,
        // "three" would land at an index other than 3.
        b.id("CNOP").i32(0);
        b.pod_header("three", 1).id("CPAL").i32(768).zeros(768);

        LogCapture log;
        cpod_set set;
        // The set is passed in uninitialized, so the loader has to give all 256 entries a value.
        ruko_load_pod_set_from_memory(b.b.data(), (int)b.size(), set);
        ASSERT_NE(set[0], nullptr);
        ASSERT_NE(set[1], nullptr);
        EXPECT_EQ(set[1]->count, 1);
        EXPECT_EQ(set[2], nullptr);
        ASSERT_NE(set[3], nullptr);
        EXPECT_STREQ(set[3]->name, "three");
        for (int i = 4; i < 256; i++) EXPECT_EQ(set[i], nullptr);
        cpod_set_clear(set);
    }
    EXPECT_EQ(ruko_items_created, before);
}

// A sound of a sample size the mixer cannot play is skipped by its chunk length; the items
// after it are kept and nothing is called damaged.
TEST(PodDamageSet, SoundThatCannotBeCreatedIsSkipped)
{
    for (int bits : {24, 12, 32}) {
        SCOPED_TRACE(bits);
        int before = ruko_items_created;
        // Sample sizes round up to whole bytes: four samples take 12 bytes at 24 bits, 8 at 12
        // bits and 16 at 32 bits.
        int bytes = 4 * ((bits + 7) / 8);
        Bytes b;
        b.pod_header("snd", 3).id("CPAL").i32(768).zeros(768);
        // The length has to be exact, 24 bytes of fields plus the samples, because skipping by it
        // is what brings the reader to the next palette.
        b.id("CSND").i32(24 + bytes).i32(4).i32(bits).i32(22050).i32(0).zeros(8).zeros(bytes);
        b.id("CPAL").i32(768).zeros(768);
        LogCapture log;
        ruko_file *f = ruko_fopen_memory(b.b.data(), (int32_t)b.size());
        cpod *pod = ruko_load_pod_file("t", f);
        ruko_fclose(f);
        ASSERT_NE(pod, nullptr);
        EXPECT_EQ(pod->count, 2);
        // The skipped sound uses up no slot, so the second palette is in slot 1.
        EXPECT_NE(cpod_get_item(pod, 1, CPOD_PALETTE), nullptr);
        EXPECT_EQ(log.count("damaged"), 0) << log.text();
        ruko_destroy_pod(pod);
        EXPECT_EQ(ruko_items_created, before);
    }
}

TEST(PodDamageSet, DamagedDiskFileIsCheckedAgainstTheFileSize)
{
    // The process id keeps two runs at the same time from writing the same file.
    std::string path = "/tmp/qm_pods_damaged_" + std::to_string(getpid()) + ".pod";
    Bytes b;
    b.pod_header("disk", 2).id("CPAL").i32(768).zeros(768);
    // The chunk claims 4000000 pixel bytes and the file ends after 64.
    b.id("CBMP").i32(20 + 4000000).i32(2000).i32(2000).i32(8).i32(0).i32(0).zeros(64);
    {
        // The inner block closes the stream, so all bytes are written out before the load opens
        // the file.
        std::ofstream out(path, std::ios::binary);
        out.write((const char *)b.b.data(), (std::streamsize)b.size());
    }
    int before = ruko_items_created;
    LogCapture log;
    cpod *pod = ruko_load_pod(path.c_str());
    ASSERT_NE(pod, nullptr);
    EXPECT_EQ(pod->count, 1);
    EXPECT_EQ(log.count("damaged CBMP chunk"), 1);
    ruko_destroy_pod(pod);
    EXPECT_EQ(ruko_items_created, before);
    remove(path.c_str());
}

TEST(PodDamageSet, BrokenDeflateStreamKeepsTheBitmapWithWhatItGave)
{
    std::vector<uint8_t> raw(64);
    // Values 1 to 64 contain no zero, so a pixel that was not filled can be told from one that
    // was.
    for (int i = 0; i < 64; i++) raw[i] = (uint8_t)(i + 1);
    std::vector<uint8_t> z = deflate_bytes(raw);
    z.resize(z.size() / 2); // cut in the middle: the inflate fails part way
    Bytes b;
    b.pod_header("cut", 2);
    // The length word counts the 64 plain bytes, while the block that follows is shorter. Finding
    // the palette afterwards means that the reader steps by the block length, not by this word.
    b.id("cBMP")
        .i32(20 + 64)
        .i32(8)
        .i32(8)
        .i32(8)
        .i32(0)
        .i32(0)
        .i32((int)z.size())
        .raw(z.data(), z.size());
    b.id("CPAL").i32(768).zeros(768);

    LogCapture log;
    ruko_file *f = ruko_fopen_memory(b.b.data(), (int32_t)b.size());
    cpod *pod = ruko_load_pod_file("t", f);
    ruko_fclose(f);
    ASSERT_NE(pod, nullptr);
    ASSERT_EQ(pod->count, 2);
    auto *bmp = (ruko_bitmap *)cpod_get_item(pod, 0, CPOD_BITMAP);
    ASSERT_NE(bmp, nullptr);
    // Whatever was inflated is there, in order; everything after it is still clear.
    int produced = 0;
    while (produced < 64 && bmp->line[produced / 8][produced % 8] == raw[produced]) produced++;
    for (int i = produced; i < 64; i++) EXPECT_EQ(bmp->line[i / 8][i % 8], 0) << i;
    // Guards the test itself: had the cut stream still given all 64 bytes, the checks above would
    // prove nothing.
    EXPECT_LT(produced, 64);
    EXPECT_EQ(log.count("complen " + std::to_string(z.size()) + "\n"), 1);
    // The logged output size must be the number of bytes that really arrived, not the 64 asked
    // for.
    EXPECT_EQ(log.count("destlen " + std::to_string(produced) + "\n"), 1);
    // A failed inflate keeps the item and does not end the pod, unlike one that would run past the
    // pixels.
    EXPECT_EQ(log.count("damaged"), 0);
    ruko_destroy_pod(pod);
}

namespace {

// Which pods a set holds and how many items each, as one line per pod.
std::string set_summary(cpod **set)
{
    std::string s;
    // The index is part of each line, so a right pod in a wrong entry changes the text.
    for (int i = 0; i < 256; i++)
        if (set[i])
            s +=
                std::to_string(i) + " " + set[i]->name + " " + std::to_string(set[i]->count) + "\n";
    return s;
}

} // namespace

// The game loads its archive from disk through one read of the whole file; that must give
// exactly what parsing the disk stream bit by bit gives, and what the memory loader gives,
// damaged chunks and all.
TEST(PodDamageSet, DiskSetsLoadAsTheirBytesDo)
{
    const std::string path = "/tmp/qm_pods_set_" + std::to_string(getpid()) + ".dat";
    int before = ruko_items_created;
    for (const DamageCase &c : damage_cases()) {
        SCOPED_TRACE(c.name);
        Bytes b;
        b.pod_header("zero", 1).id("CPAL").i32(768).zeros(768);
        b.pod_header("hurt", 2).id("CPAL").i32(768).zeros(768);
        c.bad(b);
        // Cut chunks are included here, but then nothing may follow them.
        if (!c.at_end) {
            b.id("CNOP").i32(0);
            b.pod_header("three", 1).id("CPAL").i32(768).zeros(768);
        }
        {
            std::ofstream out(path, std::ios::binary);
            out.write((const char *)b.b.data(), (std::streamsize)b.size());
        }
        std::string summaries[3];
        int damaged[3];
        // Way 0 parses the bytes in memory, way 1 loads the file as a set, and way 2 reads pod
        // after pod from one open stream.
        for (int way = 0; way < 3; way++) {
            // A new capture for each way keeps the damage counts apart.
            LogCapture log;
            cpod_set set;
            if (way == 0) {
                ruko_load_pod_set_from_memory(b.b.data(), (int)b.size(), set);
            } else if (way == 1) {
                ASSERT_EQ(ruko_load_pod_set(path.c_str(), set), 0);
            } else {
                cpod_set_init(set);
                ruko_file *f = ruko_fopen(path.c_str(), "rb");
                // Once the stream is used up the remaining calls give null, so asking 256 times is
                // fine for a short file.
                for (int i = 0; i < 256; i++) set[i] = ruko_load_pod_file("t", f);
                ruko_fclose(f);
            }
            summaries[way] = set_summary(set);
            damaged[way] = log.count("damaged");
            cpod_set_clear(set);
        }
        // Entry 1, named hurt, with one item. Checking the text itself matters because three
        // equally wrong results would pass the comparisons below.
        EXPECT_NE(summaries[0].find("1 hurt 1"), std::string::npos) << summaries[0];
        EXPECT_EQ(summaries[1], summaries[0]);
        EXPECT_EQ(summaries[2], summaries[0]);
        EXPECT_EQ(damaged[0], 1);
        EXPECT_EQ(damaged[1], 1);
        EXPECT_EQ(damaged[2], 1);
    }
    EXPECT_EQ(ruko_items_created, before);
    remove(path.c_str());
}
