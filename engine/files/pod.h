// Reading and writing pod files and pod sets.
#pragma once
#include <cstdint>

#include "engine/files/container.h"
#include "engine/files/pod_records.h"

struct ruko_file;

// The version of the pod being read (from its CPOD chunk); -1 before any pod was read.
extern int ruko_pod_version;

// Offered every chunk the reader does not know (chunk_id: its four characters, terminated),
// with the stream just after the chunk's length field.
// Returns 0 when it has read the chunk, non-zero when it has not touched the stream.
typedef int (*ruko_load_item_hook)(ruko_file *stream, cpod *pod, const char *chunk_id);
// Called for every item of type CPOD_USER and above; writes whatever chunk it likes.
typedef void (*ruko_save_item_hook)(ruko_file *stream, cpod *pod, int slot);
extern ruko_load_item_hook ruko_load_item_func;
extern ruko_save_item_hook ruko_save_item_func;
void ruko_set_load_item_func(ruko_load_item_hook hook);
void ruko_set_save_item_func(ruko_save_item_hook hook);

// Reads one pod from the stream's position: null when it does not start with a CPOD chunk
// or holds no items. A damaged chunk ends the pod with a log line; items before it are kept
// and the stream is left at the next pod header, if one follows. The name is not used.
cpod *ruko_load_pod_file(const char *name, ruko_file *stream);
// Writes one pod, or a CNOP chunk for null. 0 on success, 1 for a null stream or a failed write.
int ruko_save_pod_file(const char *name, cpod *pod, ruko_file *stream);

cpod *ruko_load_pod(const char *path);
// 0 on success; 1 when the file cannot be opened or a write fails. The file is replaced
// only once everything was written.
int ruko_save_pod(const char *path, cpod *pod);
// As above, but opened by the per-user rule of ruko_fopen_frisky.
cpod *ruko_load_pod_frisky(const char *path);
int ruko_save_pod_frisky(const char *path, cpod *pod);

// Loads 256 pods in a row into the set (missing ones null). 1 when the file cannot be opened.
int ruko_load_pod_set(const char *path, cpod **set);
// The same from a block that stays the caller's; always 0.
int ruko_load_pod_set_from_memory(const void *block, int length, cpod **set);
// Writes the 256 pods in a row, null entries as CNOP chunks. 0 on success, 1 on failure.
int ruko_save_pod_set(const char *path, cpod **set);
// Builds a set from a text list of "index path" lines ('/' starts a comment line).
// 1 when the list cannot be opened or read whole (the set is then empty), else 0.
int ruko_load_pod_set_from_text_file(const char *path, cpod **set);

// Moves the stream to the next item chunk id found at a multiple of 4 bytes from here,
// or to the end of the stream.
void skip_to_next_label(ruko_file *stream);
