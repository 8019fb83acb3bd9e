// Streams over memory and disk: typed little-endian values, lines, paths, the 6-bit code, buffers,
// zlib.
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "engine/files/file.h"

namespace {

// Takes the bytes before pos rather than up to size: size also counts the zeroed spare room, which
// would add trailing zeros to a comparison.
std::vector<uint8_t> written(cbuffer *b)
{
    return std::vector<uint8_t>(b->data, b->data + b->pos);
}

} // namespace

TEST(FileTyped, WritesLittleEndianBytes)
{
    cbuffer *b = ruko_create_buffer(0);
    ruko_fwrite_int32(0x01020304, b);
    ruko_fwrite_uint16(0xA1B2, b);
    ruko_fwrite_uint32(0xFFFFFFFEu, b);
    ruko_fwrite_float(1.0f, b);
    EXPECT_EQ(written(b), (std::vector<uint8_t>{4, 3, 2, 1, 0xB2, 0xA1, 0xFE, 0xFF, 0xFF, 0xFF, 0,
                                                0, 0x80, 0x3F}));
    ruko_destroy_buffer(b);
}

TEST(FileTyped, ReadsSignedAndUnsignedForms)
{
    // FE FF appears twice, to be read once as -2 and once as 65534. The next four bytes make
    // 0x80000000, the lowest 32-bit integer, and the last four make 0xBFC00000, which is -1.5.
    const uint8_t bytes[] = {0xFE, 0xFF, 0xFE, 0xFF, 0x00, 0x00,
                             0x00, 0x80, 0x00, 0x00, 0xC0, 0xBF};
    ruko_file *f = ruko_fopen_memory(bytes, sizeof bytes);
    EXPECT_EQ(ruko_fread_int16(f), -2);
    EXPECT_EQ(ruko_fread_uint16(f), 65534);
    EXPECT_EQ(ruko_fread_int32(f), INT32_MIN);
    EXPECT_EQ(ruko_fread_float(f), -1.5f);
    ruko_fclose(f);
}

TEST(FileTyped, ReadsAtTheEndKeepWhatWasThere)
{
    const uint8_t bytes[] = {0x34, 0x12};
    ruko_file *f = ruko_fopen_memory(bytes, sizeof bytes);
    // The read asks for four bytes and gets two; they fill the low half and the rest stays zero,
    // giving 0x1234.
    EXPECT_EQ(ruko_fread_int32(f), 0x1234);
    EXPECT_TRUE(ruko_feof(f));
    EXPECT_EQ(ruko_fread_int32(f), 0);
    EXPECT_EQ(ruko_fread_uint16(f), 0);
    // The end gives 0 here, not the -1 of the C library's fgetc, so a caller needs ruko_feof to
    // tell the end from a real zero byte.
    EXPECT_EQ(ruko_fgetc(f), 0);
    uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_EQ(ruko_fread(out, 1, 4, f), 0);
    EXPECT_EQ(out[0], 9);
    ruko_fclose(f);
}

TEST(FileTyped, ArraysRoundTripAndLeaveTheSourceAlone)
{
    const int16_t shorts[] = {1, -2, 0x1234};
    const int32_t ints[] = {-1, 0x7FFFFFFF, 42};
    cbuffer *b = ruko_create_buffer(0);
    EXPECT_EQ(ruko_fwrite_int16s(shorts, 3, b), 6);
    EXPECT_EQ(ruko_fwrite_int32s(ints, 3, b), 12);
    EXPECT_EQ(shorts[2], 0x1234);
    EXPECT_EQ(b->data[4], 0x34);
    // The stream reads the buffer's own block, so it is closed before the buffer is destroyed.
    ruko_file *r = ruko_fopen_memory(b->data, b->pos);
    int16_t s2[3];
    int32_t i2[3];
    EXPECT_EQ(ruko_fread_int16s(s2, 3, r), 6);
    EXPECT_EQ(ruko_fread_int32s(i2, 3, r), 12);
    EXPECT_EQ(std::memcmp(s2, shorts, sizeof s2), 0);
    EXPECT_EQ(std::memcmp(i2, ints, sizeof i2), 0);
    ruko_fclose(r);
    ruko_destroy_buffer(b);
}

TEST(FileMemory, RelativeSeekOnlyAndNoReadOutsideTheBlock)
{
    const uint8_t bytes[] = {10, 20, 30};
    ruko_file *f = ruko_fopen_memory(bytes, sizeof bytes);
    EXPECT_EQ(ruko_fseek(f, 2, SEEK_CUR), 0);
    EXPECT_EQ(ruko_fgetc(f), 30);
    ruko_fseek(f, 0, SEEK_SET); // ignored
    EXPECT_EQ(f->pos, 3);
    // From 3 this leads to -7. A position clamped to 0 would let the next read return the 10 at
    // the start; getting nothing shows that it is not clamped.
    ruko_fseek(f, -10, SEEK_CUR);
    uint8_t out = 0;
    EXPECT_EQ(ruko_fread(&out, 1, 1, f), 0);
    EXPECT_EQ(ruko_fgetc(f), 0);
    ruko_fclose(f);
}

TEST(FileMemory, FixedBlockTakesOnlyWhatFits)
{
    uint8_t block[3] = {0, 0, 0};
    ruko_file *f = ruko_fopen_memory(block, sizeof block);
    // A write that does not fit is cut, not refused: three of the six bytes go in, and the next
    // write, at the end, stores none.
    EXPECT_EQ(ruko_fwrite("abcdef", 1, 6, f), 3);
    EXPECT_EQ(ruko_fwrite("x", 1, 1, f), 0);
    EXPECT_EQ(std::memcmp(block, "abc", 3), 0);
    ruko_fclose(f);
    block[0] = 'z'; // still the caller's, still alive
    EXPECT_EQ(block[0], 'z');
}

TEST(FileLines, CarriageReturnLineFeedGivesAnEmptyLine)
{
    const char text[] = "ab\r\ncd";
    ruko_file *f = ruko_fopen_memory(text, 6);
    char line[32];
    ASSERT_NE(ruko_fgets_sensitive(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "ab");
    ASSERT_NE(ruko_fgets_sensitive(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "");
    ASSERT_NE(ruko_fgets_sensitive(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "cd");
    EXPECT_EQ(ruko_fgets_sensitive(line, sizeof line, f), nullptr);
    // At the end the buffer keeps the previous line, so a loop must test the returned pointer and
    // not the text.
    EXPECT_STREQ(line, "cd");
    ruko_fclose(f);
}

TEST(FileLines, LongLineIsSplitAcrossCalls)
{
    const char text[] = "abcdefg\nh";
    ruko_file *f = ruko_fopen_memory(text, 9);
    // Room for three characters and the terminator, so "abcdefg" comes out in three pieces. The
    // newline ends the piece "g" and yields no empty line of its own.
    char line[4];
    std::vector<std::string> got;
    while (ruko_fgets_sensitive(line, sizeof line, f)) got.push_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{"abc", "def", "g", "h"}));
    ruko_fclose(f);
}

TEST(FileLines, DiskStreamsEndWithoutAPhantomCharacter)
{
    std::string dir = make_scratch_folder("lines");
    std::string path = dir + "/t.txt";
    // The last line has no newline, so it stops at the end of the file; an end-of-file value
    // stored as a character would show up after "two".
    write_whole_file(path, "one\r\ntwo");
    ruko_file *f = ruko_fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char line[32];
    std::vector<std::string> got;
    while (ruko_fgets_sensitive(line, sizeof line, f)) got.push_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{"one", "", "two"}));
    ruko_fclose(f);

    f = ruko_fopen(path.c_str(), "rb");
    ASSERT_NE(ruko_fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "one\r\n"); // disk fgets keeps the terminator
    ruko_fclose(f);
    EXPECT_EQ(ruko_fopen((dir + "/missing").c_str(), "rb"), nullptr);
    remove_folder(dir);
}

TEST(FilePaths, UnrollFilename)
{
    env_override home("HOME", "/home/q");
    // In "a/./b/../c" the dot is dropped and .. removes b, leaving "a/c/" with a slash added. A ~
    // discards what stood before it, so "x/~/d" equals "~/d". Doubled slashes stay, .. cannot
    // climb above the root, and an empty name becomes "/".
    struct {
        const char *source, *expected;
    } cases[] = {
        {"a/./b/../c", "a/c/"}, {"/x//y", "/x//y/"},     {"a\\b/", "a/b/"}, {"", "/"},
        {"~/d", "/home/q/d/"},  {"x/~/d", "/home/q/d/"}, {"/..", "/"},      {"c:/x/..", "c:/"},
    };
    for (auto &c : cases) {
        char out[512];
        ruko_unroll_filename(c.source, out);
        EXPECT_STREQ(out, c.expected) << c.source;
    }
}

TEST(FilePaths, UnrollWithoutHomeAndIntoASmallBuffer)
{
    env_override home("HOME", nullptr);
    char out[512];
    ruko_unroll_filename("~/d", out);
    EXPECT_STREQ(out, "d/");
    char tiny[5];
    ruko_unroll_filename("abcdef/gh", tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "abcd");
    char path[] = "a\\b\\c";
    ruko_fix_backslashes(path);
    EXPECT_STREQ(path, "a/b/c");
}

TEST(FileInt6, TablesAreInversesOverTheAlphabet)
{
    // A character's index is its value: "." is 0, A to Z are 1 to 26, 0 to 4 are 27 to 31, "_" is
    // 32, a to z are 33 to 58 and 5 to 9 are 59 to 63.
    const char *alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZ01234_abcdefghijklmnopqrstuvwxyz56789";
    for (int v = 0; v < 64; v++) {
        EXPECT_EQ(ruko_int6_to_ascii(v), alphabet[v]);
        EXPECT_EQ(ruko_ascii_to_int6(alphabet[v]), v);
    }
    for (int bad : {64, -1, 1000}) EXPECT_EQ(ruko_int6_to_ascii(bad), 0);
    // Unknown characters give 0, which is also the value of ".", so the result alone does not
    // reveal a bad character.
    for (int bad : {(int)'#', (int)' ', 127, 128, -5, 300}) EXPECT_EQ(ruko_ascii_to_int6(bad), 0);
}

TEST(FileBuffer, GrowsByHalfAgainAndStaysZeroed)
{
    // An empty buffer starts with room for 6. Beyond that the needed size is multiplied by 3 / 2:
    // the seventh byte gives 7 * 3 / 2 = 10, and a request for 100 gives 150.
    cbuffer *b = ruko_create_buffer(0);
    EXPECT_EQ(b->capacity, 6);
    EXPECT_EQ(b->size, 6);
    EXPECT_EQ(b->pos, 0);
    for (int i = 0; i < 6; i++) cbuffer_add_uint8(b, (uint8_t)(i + 1));
    EXPECT_EQ(b->capacity, 6);
    uint8_t *seventh = cbuffer_add_uint8(b, 7);
    EXPECT_EQ(b->capacity, 10);
    EXPECT_EQ(b->size, 10);
    EXPECT_EQ(*seventh, 7);
    for (int i = 7; i < 10; i++) EXPECT_EQ(b->data[i], 0);
    ruko_destroy_buffer(b);

    b = ruko_create_buffer(100);
    EXPECT_EQ(b->capacity, 150);
    ruko_destroy_buffer(b);
}

TEST(FileBuffer, AppendsDataStringsAndZeros)
{
    cbuffer *b = ruko_create_buffer(4);
    char *s = cbuffer_add_string(b, "hi");
    EXPECT_STREQ(s, "hi");
    EXPECT_EQ(b->pos, 3);
    void *d = cbuffer_add_data(b, "xyz", 3);
    EXPECT_EQ(std::memcmp(d, "xyz", 3), 0);
    EXPECT_EQ(ruko_fwrite(nullptr, 1, 5, b), 5);
    EXPECT_EQ(cbuffer_add_int32(b, 0x0A0B0C0D), 4);
    EXPECT_EQ(written(b), (std::vector<uint8_t>{'h', 'i', 0, 'x', 'y', 'z', 0, 0, 0, 0, 0, 0x0D,
                                                0x0C, 0x0B, 0x0A}));
    // pos serves both writing and reading: rewinding it leaves the data in place, and a read at
    // size gives 0.
    b->pos = 0;
    EXPECT_EQ(cbuffer_get_uint8(b), 'h');
    b->pos = b->size;
    EXPECT_EQ(cbuffer_get_uint8(b), 0);
    ruko_destroy_buffer(b);
}

TEST(FileZlib, RoundTripWithASmallWindow)
{
    std::string text;
    for (int i = 0; i < 5000; i++) text += "room " + std::to_string(i % 37) + " ";
    uint8_t *packed = nullptr, *unpacked = nullptr;
    int32_t packed_len = 0, unpacked_len = 0;
    ASSERT_EQ(ruko_compress(text.data(), (int32_t)text.size(), &packed, &packed_len), 0);
    EXPECT_LT(packed_len, (int32_t)text.size() / 4);
    // The low four bits, 8, name deflate; the high four, 1, give a window of 2 to the power 1 + 8.
    EXPECT_EQ(packed[0], 0x18); // deflate with a 512-byte window
    ASSERT_EQ(ruko_decompress(packed, packed_len, 1 << 20, &unpacked, &unpacked_len), 0);
    EXPECT_EQ(std::string((char *)unpacked, (size_t)unpacked_len), text);
    free(unpacked);

    // Any standard reader takes it.
    std::vector<uint8_t> out(text.size());
    uLongf out_len = out.size();
    EXPECT_EQ(uncompress(out.data(), &out_len, packed, (uLong)packed_len), Z_OK);
    EXPECT_EQ(out_len, text.size());
    free(packed);
}

// A stream never grows past the size the caller expects: a small input that unpacks to much
// more is refused early, with nothing to free.
TEST(FileZlib, DecompressStopsAtTheExpectedSize)
{
    std::string zeros(4 << 20, '\0');
    uint8_t *packed = nullptr, *unpacked = nullptr;
    int32_t packed_len = 0, unpacked_len = 0;
    ASSERT_EQ(ruko_compress(zeros.data(), (int32_t)zeros.size(), &packed, &packed_len), 0);
    EXPECT_LT(packed_len, 100000);
    // The limits bracket the true size of 4194304 bytes: one byte less is refused, the exact size
    // passes, and a larger limit passes too.
    struct Case {
        int32_t max;
        bool ok;
    } cases[] = {
        {0, false}, {1000, false}, {(4 << 20) - 1, false}, {4 << 20, true}, {INT32_MAX, true}};
    for (const Case &c : cases) {
        int r = ruko_decompress(packed, packed_len, c.max, &unpacked, &unpacked_len);
        EXPECT_EQ(r == 0, c.ok) << c.max;
        if (c.ok) {
            EXPECT_EQ(unpacked_len, 4 << 20);
        } else {
            EXPECT_EQ(r, Z_BUF_ERROR) << c.max;
            EXPECT_EQ(unpacked, nullptr);
        }
        free(unpacked);
        unpacked = nullptr;
    }
    free(packed);
}

TEST(FileZlib, EmptyAndDamagedStreams)
{
    uint8_t *packed = nullptr, *unpacked = nullptr;
    int32_t packed_len = 0, unpacked_len = 0;
    ASSERT_EQ(ruko_compress("", 0, &packed, &packed_len), 0);
    ASSERT_EQ(ruko_decompress(packed, packed_len, 1 << 20, &unpacked, &unpacked_len), 0);
    EXPECT_EQ(unpacked_len, 0);
    free(unpacked);

    std::string text(3000, 'q');
    free(packed);
    ASSERT_EQ(ruko_compress(text.data(), (int32_t)text.size(), &packed, &packed_len), 0);
    // Three bytes short cuts into the four-byte checksum at the end, so the packed text itself is
    // whole and the call must still fail.
    EXPECT_NE(ruko_decompress(packed, packed_len - 3, 1 << 20, &unpacked, &unpacked_len),
              0); // truncated
    // unpacked still held the address freed above, so a null here shows that the failing call
    // clears it.
    EXPECT_EQ(unpacked, nullptr);
    packed[packed_len - 1] ^= 0xFF; // Adler-32 sum no longer matches
    EXPECT_NE(ruko_decompress(packed, packed_len, 1 << 20, &unpacked, &unpacked_len), 0);
    const uint8_t garbage[] = {1, 2, 3, 4, 5};
    EXPECT_NE(ruko_decompress(garbage, sizeof garbage, 1 << 20, &unpacked, &unpacked_len), 0);
    free(packed);
}
