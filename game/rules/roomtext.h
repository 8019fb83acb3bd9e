// Room text: the "[code]" block format, its reader and writer, and the validation value.
#pragma once
#include <cstdint>

struct puzzle;

// The validation hash's base weight, per-row step and mask. They only need to agree
// wherever the hash is computed; rooms validated with other values load as not validated.
#define HASH_BASE 0x9E3779B1u
#define HASH_STEP 0x85EBCA77u
#define HASH_MASK 0xC2B2AE3Du

int ascii_to_code(int c);
int code_to_ascii(int code);
uint32_t generate_validation_hash(struct puzzle *p);
// 0 on success; 1 when the file cannot be written (the old file stays).
int save_room(struct puzzle *p, const char *path);
// The room text as save_room writes it, into a fresh block (free it).
char *room_to_text(struct puzzle *p);
// 0 on success, 1 on failure.
int load_room(struct puzzle *p, const char *path);
int load_room_from_text(struct puzzle *p, const char *text, int length);
void get_macosx_default_room_path(char *path);
void fix_path_string(char *path);
void strip_last_part(char *path);
