// Growable byte buffers, path normalising, the 6-bit character code and zlib blocks.
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/files/file.h"

// Stores bytes in growable memory streams, turns paths into a plain folder form, maps six-bit
// codes to characters and wraps zlib for whole blocks. The cbuffer_add functions write at pos
// through the ordinary stream writer, while cbuffer_get_uint8 reads at that same pos, so writing
// and then reading one buffer means moving pos back first. Growing can move the data block, so a
// pointer returned by an add function holds only until the next growth. The path, code and zlib
// helpers share no state with the buffers.
void ruko_allocate_buffer_size(cbuffer *buffer, int32_t needed)
{
    if (!buffer || buffer->capacity >= needed) return;
    // Half as much again is reserved so that repeated small appends seldom reallocate: needed 100
    // gives 150. The product is taken in 64 bits because needed * 3 can pass INT32_MAX.
    int64_t grown = (int64_t)needed * 3 / 2;
    if (grown > INT32_MAX) return;
    auto *data = static_cast<uint8_t *>(std::realloc(buffer->data, (size_t)grown));
    // Failure is silent and leaves data, size and capacity as they were, so a caller has to look
    // at capacity (or data) to know whether the room is there.
    if (!data) return;
    // Only the new tail is cleared. Since size equals capacity, these spare bytes are readable and
    // must read as zero.
    std::memset(data + buffer->capacity, 0, (size_t)(grown - buffer->capacity));
    buffer->data = data;
    buffer->capacity = buffer->size = (int32_t)grown;
}

cbuffer *ruko_create_buffer(int32_t initial)
{
    auto *b = static_cast<cbuffer *>(std::calloc(1, sizeof(cbuffer)));
    if (!b) return nullptr;
    b->kind = RUKO_FILE_MEMORY;
    b->size = initial;
    // At least 4 bytes are requested, so even an initial of 0 gets a block (4 * 3 / 2 = 6 bytes)
    // and a non-zero capacity, which is what marks the stream as owning its data. The call also
    // replaces size with the capacity.
    ruko_allocate_buffer_size(b, initial > 4 ? initial : 4);
    if (!b->data) {
        std::free(b);
        return nullptr;
    }
    return b;
}

uint8_t *cbuffer_add_uint8(cbuffer *buffer, uint8_t value)
{
    if (!buffer || ruko_fwrite(&value, 1, 1, buffer) != 1) return nullptr;
    // pos has already moved past the byte, so the new byte lies one before it.
    return buffer->data + buffer->pos - 1;
}

int cbuffer_add_int32(cbuffer *buffer, int32_t value)
{
    return ruko_fwrite_int32(value, buffer);
}

void *cbuffer_add_data(cbuffer *buffer, const void *bytes, int32_t length)
{
    if (!buffer || length < 0) return nullptr;
    // Nothing is written for a zero length; the result is the place where the next byte would go.
    if (length == 0) return buffer->data + buffer->pos;
    if (ruko_fwrite(bytes, 1, length, buffer) != length) return nullptr;
    return buffer->data + buffer->pos - length;
}

char *cbuffer_add_string(cbuffer *buffer, const char *text)
{
    if (!text) return nullptr;
    // The terminating zero is stored too: "ab" takes 3 bytes.
    return static_cast<char *>(cbuffer_add_data(buffer, text, (int32_t)std::strlen(text) + 1));
}

uint8_t cbuffer_get_uint8(cbuffer *buffer)
{
    // A result of 0 may be a stored zero or the end; compare pos with size to tell them apart.
    if (!buffer || !buffer->data || buffer->pos < 0 || buffer->pos >= buffer->size) return 0;
    return buffer->data[buffer->pos++];
}

void ruko_destroy_buffer(cbuffer *buffer)
{
    // Closing frees data because the capacity is non-zero, then the record itself. Null is
    // accepted.
    ruko_fclose(buffer);
}

void ruko_fix_backslashes(char *path)
{
    if (!path) return;
    for (; *path; path++)
        if (*path == '\\') *path = '/';
}

static bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

// Copies the path one component at a time, adding '/' after each, and edits the result so far when
// it meets a special component. For "/a/../b" it holds "/", then "/a/", then "/" again, and ends
// as "/b/". An empty source gives "/".
void ruko_unroll_filename(const char *source, char *destination, size_t destination_size)
{
    if (!destination || destination_size == 0) return;
    destination[0] = 0;
    if (!source) return;
    size_t len = 0, cap = destination_size - 1;
    auto append = [&](const char *text, size_t n) {
        // Text past the capacity is dropped, and the result stays terminated after each append.
        for (size_t i = 0; i < n && len < cap; i++) destination[len++] = text[i];
        destination[len] = 0;
    };
    const char *p = source;
    for (;;) {
        const char *end = p;
        while (*end && !is_separator(*end)) end++;
        size_t n = (size_t)(end - p);
        // A separator at the very end of a non-empty source closes no further component.
        bool trailing = n == 0 && *end == 0 && p != source;
        if (!trailing) {
            if (n == 1 && p[0] == '.') {
            } else if (n == 2 && p[0] == '.' && p[1] == '.') {
                if (len > 1) {
                    // Steps over the closing '/', then back to the separator or ':' before the
                    // last component. The first character is never removed, which keeps the root
                    // of an absolute path.
                    len--;
                    while (len > 1 && !is_separator(destination[len - 1]) &&
                           destination[len - 1] != ':')
                        len--;
                    destination[len] = 0;
                }
            } else if (n == 1 && p[0] == '~') {
                // The home folder replaces everything gathered so far, wherever the "~" stands.
                // Without HOME the component is skipped.
                if (const char *home = std::getenv("HOME")) {
                    len = 0;
                    destination[0] = 0;
                    append(home, std::strlen(home));
                    append("/", 1);
                }
            } else {
                append(p, n);
                append("/", 1);
            }
        }
        if (!*end) break;
        p = end + 1;
    }
}

static const char int6_alphabet[] =
    ".ABCDEFGHIJKLMNOPQRSTUVWXYZ01234_abcdefghijklmnopqrstuvwxyz56789";

int ruko_int6_to_ascii(int value)
{
    // Out of range gives 0, not the '.' that stands for code 0. Within range, 1 gives 'A', 27
    // gives '0' and 63 gives '9'.
    if (value < 0 || value > 63) return 0;
    return (unsigned char)int6_alphabet[value];
}

int ruko_ascii_to_int6(int character)
{
    static signed char table[128];
    static bool built = false;
    // The reverse table is filled from the alphabet on the first call, so the two directions
    // cannot disagree. Characters outside the alphabet keep the table's initial 0, the same code
    // as '.'.
    if (!built) {
        for (int i = 0; i < 64; i++) table[(int)int6_alphabet[i]] = (signed char)i;
        built = true;
    }
    if (character < 0 || character > 127) return 0;
    return table[character];
}

int ruko_compress(const void *source, int32_t length, uint8_t **output, int32_t *output_length)
{
    if (!output || !output_length || length < 0 || (!source && length > 0)) return Z_STREAM_ERROR;
    *output = nullptr;
    *output_length = 0;
    z_stream z{};
    // A 512-byte window (9 bits), dynamic Huffman blocks as deflate picks them.
    int r = deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 9, 8, Z_DEFAULT_STRATEGY);
    if (r != Z_OK) return r;
    // deflateBound gives the worst-case size for these settings, so one deflate call with Z_FINISH
    // can complete the stream without a growing loop.
    uLong bound = deflateBound(&z, (uLong)length);
    auto *out = static_cast<uint8_t *>(std::malloc(bound ? bound : 1));
    if (!out) {
        deflateEnd(&z);
        return Z_MEM_ERROR;
    }
    z.next_in = static_cast<Bytef *>(const_cast<void *>(source));
    z.avail_in = (uInt)length;
    z.next_out = out;
    z.avail_out = (uInt)bound;
    r = deflate(&z, Z_FINISH);
    uLong produced = z.total_out;
    deflateEnd(&z);
    if (r != Z_STREAM_END) {
        std::free(out);
        return r == Z_OK ? Z_BUF_ERROR : r;
    }
    *output = out;
    *output_length = (int32_t)produced;
    return 0;
}

int ruko_decompress(const void *source, int32_t length, int32_t max_length, uint8_t **output,
                    int32_t *output_length)
{
    if (!output || !output_length || length < 0 || max_length < 0 || (!source && length > 0))
        return Z_STREAM_ERROR;
    *output = nullptr;
    *output_length = 0;
    z_stream z{};
    int r = inflateInit(&z);
    if (r != Z_OK) return r;
    // One byte of room past the limit tells a stream that ends there from one that goes on.
    const size_t limit = (size_t)max_length + 1;
    // The first guess is four times the input plus 64, held to the limit. With length 10 and
    // max_length 100 that is min(104, 101) = 101 bytes.
    size_t cap = std::min((size_t)length * 4 + 64, limit), used = 0;
    bool too_big = false;
    auto *out = static_cast<uint8_t *>(std::malloc(cap));
    if (!out) {
        inflateEnd(&z);
        return Z_MEM_ERROR;
    }
    z.next_in = static_cast<Bytef *>(const_cast<void *>(source));
    z.avail_in = (uInt)length;
    for (;;) {
        if (used == cap) {
            // The extra byte is filled as well and the stream has not ended, so the result is
            // longer than max_length.
            if (cap >= limit) {
                too_big = true;
                break;
            }
            size_t grown = std::min(cap * 2, limit);
            // A separate pointer keeps the old block reachable when realloc fails, so the error
            // path below can free it.
            auto *bigger = static_cast<uint8_t *>(std::realloc(out, grown));
            if (!bigger) {
                r = Z_MEM_ERROR;
                break;
            }
            out = bigger;
            cap = grown;
        }
        z.next_out = out + used;
        z.avail_out = (uInt)(cap - used);
        r = inflate(&z, Z_NO_FLUSH);
        used = cap - z.avail_out;
        if (r == Z_STREAM_END) break;
        if (r != Z_OK) break;
        // Input has run out while output room remains, so inflate has nothing more to give and the
        // end marker never came.
        if (z.avail_in == 0 && z.avail_out != 0) {
            r = Z_DATA_ERROR;
            break;
        } // truncated stream
    }
    inflateEnd(&z);
    // A stream can also end exactly on the extra byte: with max_length 100, used 101 is refused
    // here while 100 passes.
    if (too_big || (r == Z_STREAM_END && used > (size_t)max_length)) {
        std::free(out);
        return Z_BUF_ERROR;
    }
    if (r != Z_STREAM_END) {
        std::free(out);
        // Z_BUF_ERROR from inflate becomes Z_DATA_ERROR, so callers can take Z_BUF_ERROR to mean
        // the result was too large.
        return r == Z_OK ? Z_DATA_ERROR : (r == Z_BUF_ERROR ? Z_DATA_ERROR : r);
    }
    *output = out;
    *output_length = (int32_t)used;
    return 0;
}
