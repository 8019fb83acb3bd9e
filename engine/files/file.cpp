// ruko_file: byte streams over disk files and memory blocks, typed little-endian values, lines.
#include "engine/files/file.h"

#include <bit>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "engine/core/system.h"

// Gives disk files and memory blocks one stream interface, each call branching on the stream's
// kind. Typed values, arrays, lines and formatted text are layered on the basic read, write and
// get-character calls. A failed disk read is remembered in the stream's error and stops later
// reads, while a failed disk write sets its failed mark. Block transfers count whole elements on
// disk but bytes in memory, which callers must allow for when the element size is not 1. Shared
// counters can make a chosen disk read or write fail on purpose.
int force_frisky = 0;
ruko_disk_faults ruko_disk_fault;

// Marks a disk stream's read as failed, keeping the first reason.
static void read_failed(ruko_file *stream, int err)
{
    // A zero errno becomes EIO, because a zero error would mean that nothing failed.
    if (!stream->error) stream->error = err ? err : EIO;
}

// The injected read failure, when one is due; also counts the read.
static bool injected_read_error(ruko_file *stream)
{
    ruko_disk_faults &d = ruko_disk_fault;
    d.reads++;
    // The count is shared by all disk streams. With read_error_at at 3, two reads pass and the
    // third and all later ones fail; 0 turns this off.
    if (d.read_error_at > 0 && d.reads >= d.read_error_at) {
        errno = EIO;
        read_failed(stream, EIO);
        return true;
    }
    return false;
}

static ruko_file *new_stream(int kind)
{
    auto *f = static_cast<ruko_file *>(std::calloc(1, sizeof(ruko_file)));
    if (f) f->kind = kind;
    return f;
}

ruko_file *ruko_fopen(const char *path, const char *mode)
{
    if (!path || !mode) return nullptr;
    FILE *fp = std::fopen(path, mode);
    if (!fp) return nullptr;
    ruko_file *f = new_stream(RUKO_FILE_DISK);
    if (!f) {
        std::fclose(fp);
        return nullptr;
    }
    f->fp = fp;
    return f;
}

ruko_file *ruko_fopen_memory(const void *block, int32_t length)
{
    ruko_file *f = new_stream(RUKO_FILE_MEMORY);
    if (!f) return nullptr;
    // The block is not copied, so it must stay valid while the stream is used, and writes go
    // straight into it despite the const. Capacity stays 0, which makes ruko_fwrite treat the
    // block as fixed in size. A null block or negative length gives an empty stream.
    f->data = static_cast<uint8_t *>(const_cast<void *>(block));
    f->size = length < 0 || !block ? 0 : length;
    return f;
}

static bool is_absolute(const char *path)
{
    return path[0] == '/' || path[0] == '\\' || path[0] == '~';
}

ruko_file *ruko_fopen_frisky(const char *path, const char *mode)
{
    if (!path || !mode) return nullptr;
    // With force_frisky set, a relative path skips the attempt as given and goes straight to the
    // per-user folder. Otherwise that folder is the fallback when the first open fails, for
    // absolute paths too.
    if (!force_frisky || is_absolute(path)) {
        if (ruko_file *f = ruko_fopen(path, mode)) return f;
    }
    // 512 bytes is the output size the path builder expects.
    char full[512];
    ruko_prefix_with_appdata_path(path, full);
    return ruko_fopen(full, mode);
}

int ruko_fread(void *buffer, int size, int count, ruko_file *stream)
{
    if (!stream || !buffer || size <= 0 || count <= 0) return 0;
    if (stream->kind == RUKO_FILE_DISK) {
        // An earlier error ends reading for good, so data after a gap is never taken for the data
        // that was asked for.
        if (!stream->fp || stream->error) return 0;
        if (injected_read_error(stream)) return 0;
        int short_read = ruko_disk_fault.short_read;
        // The product is taken in 64 bits so that a large size and count cannot overflow the
        // comparison.
        if (short_read > 0 && (int64_t)size * count > short_read) {
            // The system hands the bytes over in short pieces: they are gathered until the
            // request is met, the file ends or a read fails, as fread does.
            size_t want = (size_t)size * (size_t)count, got = 0;
            while (got < want) {
                // A 10-byte request with short_read at 4 is read as 4, 4 and 2 bytes, and counts
                // as three reads for the injected failure.
                size_t piece = want - got < (size_t)short_read ? want - got : (size_t)short_read;
                size_t n = std::fread(static_cast<char *>(buffer) + got, 1, piece, stream->fp);
                got += n;
                if (n < piece) break;
                if (got < want && injected_read_error(stream)) break;
            }
            if (std::ferror(stream->fp)) read_failed(stream, errno);
            // Bytes of an incomplete last element are dropped from the result: 6 bytes of 4-byte
            // elements count as 1.
            return (int)(got / (size_t)size);
        }
        size_t got = std::fread(buffer, (size_t)size, (size_t)count, stream->fp);
        // A short count alone may just be the end of the file; the stream's error flag tells a
        // real failure apart.
        if (got < (size_t)count && std::ferror(stream->fp)) read_failed(stream, errno);
        return (int)got;
    }
    if (stream->kind != RUKO_FILE_MEMORY) return 0;
    int64_t wanted = (int64_t)size * count;
    int64_t left = (int64_t)stream->size - stream->pos;
    // A relative seek may have left pos outside the block; nothing is readable then.
    if (stream->pos < 0 || left <= 0 || !stream->data) return 0;
    // The read is cut to what is left, even inside an element: asking for 3 elements of 4 bytes
    // with 10 bytes left copies and returns 10.
    int64_t n = wanted < left ? wanted : left;
    std::memcpy(buffer, stream->data + stream->pos, (size_t)n);
    stream->pos += (int32_t)n;
    return (int)n;
}

int ruko_fwrite(const void *buffer, int size, int count, ruko_file *stream)
{
    if (!stream || size <= 0 || count <= 0) return 0;
    if (stream->kind == RUKO_FILE_DISK) {
        if (!stream->fp || !buffer) return 0;
        // The countdown moves only for streams with a replace target, since the decrement comes
        // last in the test. Set to 3, it fails the third such write and then stays at 0, which
        // disables it.
        if (ruko_replace_fail_countdown > 0 && stream->replace_target &&
            --ruko_replace_fail_countdown == 0) {
            stream->failed = 1;
            return 0;
        }
        ruko_disk_faults &d = ruko_disk_fault;
        d.writes++;
        if (d.write_error_at > 0 && d.writes >= d.write_error_at) {
            errno = ENOSPC;
            stream->failed = 1;
            return 0;
        }
        int done = (int)std::fwrite(buffer, (size_t)size, (size_t)count, stream->fp);
        if (done != count) stream->failed = 1;
        return done;
    }
    if (stream->kind != RUKO_FILE_MEMORY) return 0;
    int64_t n = (int64_t)size * count;
    if (stream->pos < 0) return 0;
    // A non-zero capacity marks a buffer that can grow. The capacity is tested again after the
    // call because growing may not have succeeded, and the data pointer is used only afterwards,
    // as the block may have moved.
    if (stream->capacity) {
        if ((int64_t)stream->pos + n > INT32_MAX / 2) return 0;
        ruko_allocate_buffer_size(stream, (int32_t)(stream->pos + n));
        if (stream->capacity < stream->pos + n) return 0;
    } else {
        int64_t room = (int64_t)stream->size - stream->pos;
        if (room <= 0) return 0;
        // A fixed block takes what fits: 8 bytes at position 96 of 100 write 4 and return 4.
        if (n > room) n = room;
    }
    if (buffer) std::memcpy(stream->data + stream->pos, buffer, (size_t)n);
    else std::memset(stream->data + stream->pos, 0, (size_t)n);
    stream->pos += (int32_t)n;
    return (int)n;
}

int ruko_fgetc(ruko_file *stream)
{
    if (!stream) return 0;
    if (stream->kind == RUKO_FILE_DISK) {
        if (!stream->fp || stream->error || injected_read_error(stream)) return EOF;
        int c = std::fgetc(stream->fp);
        if (c == EOF && std::ferror(stream->fp)) read_failed(stream, errno);
        return c;
    }
    if (stream->kind != RUKO_FILE_MEMORY) return 0;
    // The end of a memory stream gives 0, not EOF, and 0 is also a valid byte, so callers must ask
    // ruko_feof.
    if (stream->pos < 0 || stream->pos >= stream->size || !stream->data) return 0;
    return stream->data[stream->pos++];
}

int ruko_feof(ruko_file *stream)
{
    if (!stream) return 0;
    // On disk the end shows only after a read has run into it, while a memory stream reports it as
    // soon as the last byte is taken. An error also counts as the end, so that read loops stop.
    if (stream->kind == RUKO_FILE_DISK)
        return !stream->fp || stream->error || std::feof(stream->fp) || std::ferror(stream->fp);
    if (stream->kind != RUKO_FILE_MEMORY) return 0;
    return stream->pos >= stream->size;
}

int ruko_ferror(ruko_file *stream)
{
    if (!stream || stream->kind != RUKO_FILE_DISK) return 0;
    // Picks up failures the FILE has flagged but no read recorded, such as a failed write; their
    // errno may be gone by now, hence EIO.
    if (!stream->error && stream->fp && std::ferror(stream->fp)) stream->error = EIO;
    return stream->error;
}

int ruko_fseek(ruko_file *stream, int offset, int whence)
{
    // Only relative seeks move the stream; any other whence returns 0 and leaves the position
    // alone.
    if (!stream || whence != SEEK_CUR) return 0;
    if (stream->kind == RUKO_FILE_DISK)
        return stream->fp ? std::fseek(stream->fp, offset, SEEK_CUR) : 0;
    if (stream->kind == RUKO_FILE_MEMORY) stream->pos += offset;
    return 0;
}

// Typed values: assemble from bytes, so the stream order is little-endian on any machine.
static uint32_t read_le(ruko_file *stream, int bytes)
{
    // Bytes the stream cannot supply stay 0, so a value cut off by the end looks like a smaller
    // one; callers that care must check the stream's state.
    uint8_t b[4] = {0, 0, 0, 0};
    ruko_fread(b, 1, bytes, stream);
    uint32_t v = 0;
    // Starts at the highest byte: 34 12 in the stream becomes 0x1234.
    for (int i = bytes - 1; i >= 0; i--) v = (v << 8) | b[i];
    return v;
}

static int write_le(uint32_t value, int bytes, ruko_file *stream)
{
    uint8_t b[4];
    for (int i = 0; i < bytes; i++) b[i] = (uint8_t)(value >> (8 * i));
    // With an element size of 1 the result is a byte count for both kinds, so a complete 32-bit
    // write returns 4.
    return ruko_fwrite(b, 1, bytes, stream);
}

uint16_t ruko_fread_uint16(ruko_file *stream)
{
    return (uint16_t)read_le(stream, 2);
}
int16_t ruko_fread_int16(ruko_file *stream)
{
    return (int16_t)read_le(stream, 2);
}
uint32_t ruko_fread_uint32(ruko_file *stream)
{
    return read_le(stream, 4);
}
int32_t ruko_fread_int32(ruko_file *stream)
{
    return (int32_t)read_le(stream, 4);
}
float ruko_fread_float(ruko_file *stream)
{
    // The 32 bits are reinterpreted, not converted, so the float comes back exactly as it was
    // written.
    return std::bit_cast<float>(read_le(stream, 4));
}

int ruko_fwrite_uint16(uint16_t value, ruko_file *stream)
{
    return write_le(value, 2, stream);
}
int ruko_fwrite_int32(int32_t value, ruko_file *stream)
{
    return write_le((uint32_t)value, 4, stream);
}
int ruko_fwrite_uint32(uint32_t value, ruko_file *stream)
{
    return write_le(value, 4, stream);
}
int ruko_fwrite_float(float value, ruko_file *stream)
{
    return write_le(std::bit_cast<uint32_t>(value), 4, stream);
}

uint16_t ruko_fix_uint16(uint16_t value)
{
    // The swap is its own inverse, so the same call serves both directions: 0x1234 becomes 0x3412
    // on a big-endian machine and is unchanged elsewhere.
    if constexpr (std::endian::native == std::endian::big)
        return (uint16_t)((value >> 8) | (value << 8));
    return value;
}
int16_t ruko_fix_int16(int16_t value)
{
    return (int16_t)ruko_fix_uint16((uint16_t)value);
}
uint32_t ruko_fix_uint32(uint32_t value)
{
    if constexpr (std::endian::native == std::endian::big)
        return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) |
               (value << 24);
    return value;
}
int32_t ruko_fix_int32(int32_t value)
{
    return (int32_t)ruko_fix_uint32((uint32_t)value);
}

int ruko_fread_int16s(int16_t *array, int count, ruko_file *stream)
{
    if (!array || count <= 0) return 0;
    // For 10 values a full read returns 10 from disk but 20 from memory.
    int r = ruko_fread(array, 2, count, stream);
    for (int i = 0; i < count; i++) array[i] = ruko_fix_int16(array[i]);
    return r;
}

int ruko_fread_int32s(int32_t *array, int count, ruko_file *stream)
{
    if (!array || count <= 0) return 0;
    int r = ruko_fread(array, 4, count, stream);
    for (int i = 0; i < count; i++) array[i] = ruko_fix_int32(array[i]);
    return r;
}

int ruko_fwrite_int16s(const int16_t *array, int count, ruko_file *stream)
{
    if (!array || count <= 0) return 0;
    // Memory already has the stream's byte order here, so the whole array goes out as one write.
    if constexpr (std::endian::native == std::endian::little)
        return ruko_fwrite(array, 2, count, stream);
    int r = 0;
    for (int i = 0; i < count; i++) r += write_le((uint16_t)array[i], 2, stream);
    // write_le counts bytes, so the sum is turned into what a single ruko_fwrite would return: 3
    // values give 3 on disk and 6 in memory.
    return stream && stream->kind == RUKO_FILE_DISK ? r / 2 : r;
}

int ruko_fwrite_int32s(const int32_t *array, int count, ruko_file *stream)
{
    if (!array || count <= 0) return 0;
    if constexpr (std::endian::native == std::endian::little)
        return ruko_fwrite(array, 4, count, stream);
    int r = 0;
    for (int i = 0; i < count; i++) r += write_le((uint32_t)array[i], 4, stream);
    return stream && stream->kind == RUKO_FILE_DISK ? r / 4 : r;
}

char *ruko_fgets_sensitive(char *buffer, int length, ruko_file *stream)
{
    if (!stream || !buffer || length <= 0 || ruko_feof(stream)) return nullptr;
    // There is room for the terminator alone, so nothing is taken from the stream.
    if (length == 1) {
        buffer[0] = 0;
        return buffer;
    }
    bool disk = stream->kind == RUKO_FILE_DISK;
    int c = ruko_fgetc(stream);
    // ruko_feof may not have seen the end of a disk file yet; no first character means there is no
    // line.
    if (disk && c == EOF) return nullptr;
    int n = 0;
    // CR and LF each end a line and are dropped, so "a", CR, LF, "b" reads as "a", an empty line
    // and "b".
    if (c != 10 && c != 13) {
        buffer[n++] = (char)c;
        // The room is checked before a character is taken, so the rest of an overlong line is left
        // intact for the next call.
        while (n < length - 1 && !ruko_feof(stream)) {
            c = ruko_fgetc(stream);
            if ((disk && c == EOF) || c == 10 || c == 13) break;
            buffer[n++] = (char)c;
        }
    }
    buffer[n] = 0;
    // Half a line from a failing disk is not a line.
    if (disk && stream->error) return nullptr;
    return buffer;
}

char *ruko_fgets(char *buffer, int length, ruko_file *stream)
{
    if (!stream || !buffer || length <= 0) return nullptr;
    if (stream->kind == RUKO_FILE_DISK) {
        if (!stream->fp || stream->error || injected_read_error(stream)) return nullptr;
        // A disk line keeps its newline and ends at LF only, whereas the memory path below strips
        // the line end and also stops at CR. Callers handling both kinds must accept either form.
        char *r = std::fgets(buffer, length, stream->fp);
        if (!r && std::ferror(stream->fp)) read_failed(stream, errno);
        return r;
    }
    return ruko_fgets_sensitive(buffer, length, stream);
}

void *ruko_malloc(size_t size)
{
    return std::malloc(size);
}
void *ruko_realloc(void *block, size_t size)
{
    return std::realloc(block, size);
}
void ruko_free(void *block)
{
    std::free(block);
}

int ruko_fprintf(ruko_file *stream, const char *format, ...)
{
    if (!stream || !format) return 0;
    char small[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) return 0;
    // vsnprintf returns the length without the terminator, so 511 characters are the most that
    // fit; 512 already needs the heap block.
    if ((size_t)n < sizeof small) return ruko_fwrite(small, 1, n, stream);
    char *big = static_cast<char *>(std::malloc((size_t)n + 1));
    if (!big) return 0;
    // The first vsnprintf has used up the argument list, so it must be started afresh for the
    // second pass.
    va_start(args, format);
    std::vsnprintf(big, (size_t)n + 1, format, args);
    va_end(args);
    int r = ruko_fwrite(big, 1, n, stream);
    std::free(big);
    return r;
}
