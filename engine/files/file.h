// Streams over disk files and memory, growable buffers, atomic file replacement.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

enum { RUKO_FILE_DISK = 0, RUKO_FILE_MEMORY = 1 };

// One open stream. A cbuffer is a memory stream whose capacity is non-zero; it owns data.
struct ruko_file {
    int32_t kind;
    FILE *fp;
    uint8_t *data;
    int32_t size;     // memory: readable bytes (a growable buffer: equal to capacity)
    int32_t pos;      // memory: read/write position
    char name[64];    // name of an embedded file; empty otherwise
    int32_t capacity; // non-zero only for a growable buffer
    // Atomic replacement (ruko_fopen_replace): the target and the temporary file beside it.
    char *replace_target;
    char *replace_temp;
    int32_t failed; // a write or flush failed; closing then keeps the old file
    int32_t error;  // a read failed (an errno value); the stream then reads as ended
};
typedef ruko_file cbuffer;

// When set, relative engine paths (log, config, saves) live only under the per-user folder.
extern int force_frisky;

ruko_file *ruko_fopen(const char *path, const char *mode);
// A stream over the caller's block; closing it leaves the block to the caller.
ruko_file *ruko_fopen_memory(const void *block, int32_t length);
// Opens a path that may live in the per-user data folder (see force_frisky).
ruko_file *ruko_fopen_frisky(const char *path, const char *mode);

// Opens a stream for writing whose bytes replace path only when ruko_fclose succeeds:
// they go to a new temporary file (0600, created exclusively) in the same folder, which
// closing flushes, fsyncs and renames over path, then fsyncs the folder. On any failure
// the old file stays untouched, the temporary file is removed and ruko_fclose returns
// non-zero. Returns null when the temporary file cannot be created.
ruko_file *ruko_fopen_replace(const char *path);
// Removes the temporary files ruko_fopen_replace leaves when the process dies mid-save
// (".NAME.XXXXXX" beside a NAME ending in ".txt" or ".dat") from folder; returns how many.
int ruko_remove_stale_temporaries(const char *folder);
// ruko_fopen_replace at the place ruko_fopen_frisky would open path for writing.
ruko_file *ruko_fopen_frisky_replace(const char *path);
// Drops a replacing stream without touching its target (the caller found its own error).
void ruko_fabandon(ruko_file *stream);

// Accepts null. Returns 0; -1 when a disk stream failed to close, or a replacing stream could
// not put its file in place (the old one then stays); 1 when a replacing stream put the new
// file in place but could not sync its folder (a power cut may still bring the old one back).
int ruko_fclose(ruko_file *stream);

// Disk: fread's item count. Memory: the number of bytes copied.
int ruko_fread(void *buffer, int size, int count, ruko_file *stream);
// Disk: fwrite's item count. Memory: the number of bytes written (a growable buffer grows;
// a null buffer writes zero bytes). A fixed memory block takes only what fits.
int ruko_fwrite(const void *buffer, int size, int count, ruko_file *stream);
// Memory: 0 at the end without moving.
int ruko_fgetc(ruko_file *stream);
// Non-zero at the end, and after a read error (so that a loop on it always ends).
int ruko_feof(ruko_file *stream);
// The errno value of the stream's first read error (EIO when the system gave none); 0 if none.
int ruko_ferror(ruko_file *stream);
// Only whence 1 (relative to the current position) moves; anything else does nothing.
int ruko_fseek(ruko_file *stream, int offset, int whence);
// Formatted text through ruko_fwrite (so disk, memory and replacing streams alike);
// returns the number of bytes written.
int ruko_fprintf(ruko_file *stream, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Typed values, little-endian in the stream. A read starts from zero and keeps whatever
// bytes the stream still had, in file order.
uint16_t ruko_fread_uint16(ruko_file *stream);
int16_t ruko_fread_int16(ruko_file *stream);
uint32_t ruko_fread_uint32(ruko_file *stream);
int32_t ruko_fread_int32(ruko_file *stream);
float ruko_fread_float(ruko_file *stream);
int ruko_fwrite_uint16(uint16_t value, ruko_file *stream);
int ruko_fwrite_int32(int32_t value, ruko_file *stream);
int ruko_fwrite_uint32(uint32_t value, ruko_file *stream);
int ruko_fwrite_float(float value, ruko_file *stream);
int ruko_fread_int16s(int16_t *array, int count, ruko_file *stream);
int ruko_fread_int32s(int32_t *array, int count, ruko_file *stream);
// Leave the caller's array as it was.
int ruko_fwrite_int16s(const int16_t *array, int count, ruko_file *stream);
int ruko_fwrite_int32s(const int32_t *array, int count, ruko_file *stream);

// Between machine order and file (little-endian) order.
uint16_t ruko_fix_uint16(uint16_t value);
int16_t ruko_fix_int16(int16_t value);
uint32_t ruko_fix_uint32(uint32_t value);
int32_t ruko_fix_int32(int32_t value);

// One line without its terminator; one call consumes one LF or CR. Null at the end.
char *ruko_fgets_sensitive(char *buffer, int length, ruko_file *stream);
// Disk: fgets (keeps the newline). Memory: ruko_fgets_sensitive.
char *ruko_fgets(char *buffer, int length, ruko_file *stream);

void ruko_fix_backslashes(char *path);
// Normalises ".", ".." and "~" components; the result ends with '/' and is cut to
// destination_size - 1 characters.
void ruko_unroll_filename(const char *source, char *destination, size_t destination_size = 512);
int ruko_int6_to_ascii(int value);
int ruko_ascii_to_int6(int character);

// Standard zlib streams. *output is malloc'ed (free it with free); 0 or a zlib error number.
int ruko_compress(const void *source, int32_t length, uint8_t **output, int32_t *output_length);
// Decompression stops with Z_BUF_ERROR (and no output) once the result would grow past
// max_length bytes: the caller says how much it expects, so hostile input cannot make it grow.
int ruko_decompress(const void *source, int32_t length, int32_t max_length, uint8_t **output,
                    int32_t *output_length);

// Growable byte buffers.
cbuffer *ruko_create_buffer(int32_t initial);
void ruko_allocate_buffer_size(cbuffer *buffer, int32_t needed);
uint8_t *cbuffer_add_uint8(cbuffer *buffer, uint8_t value);
int cbuffer_add_int32(cbuffer *buffer, int32_t value);
void *cbuffer_add_data(cbuffer *buffer, const void *bytes, int32_t length);
char *cbuffer_add_string(cbuffer *buffer, const char *text);
// The byte at pos, advancing; 0 past the end.
uint8_t cbuffer_get_uint8(cbuffer *buffer);
void ruko_destroy_buffer(cbuffer *buffer);

void *ruko_malloc(size_t size);
void *ruko_realloc(void *block, size_t size);
void ruko_free(void *block);

// Testing aid for the replacing streams: when positive, counts down once per step of a
// replacement (creating the temporary file, each write, flush, fsync, close, rename,
// folder fsync) and makes the step that brings it to zero fail.
extern int ruko_replace_fail_countdown;

// Testing aid for every disk stream: reads (ruko_fread, ruko_fgetc) and writes (ruko_fwrite)
// are counted from the last reset; zero fields are off.
struct ruko_disk_faults {
    int short_read;     // a read returns at most this many bytes
    int read_error_at;  // the k-th read and every later one fail with EIO
    int write_error_at; // the k-th write and every later one fail with ENOSPC
    int reads, writes;  // counts so far
};
extern ruko_disk_faults ruko_disk_fault;
