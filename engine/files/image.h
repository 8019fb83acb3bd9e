// TGA picture files.
#pragma once

struct ruko_bitmap;
struct ruko_file;

// Reads an uncompressed 8-bit colour-mapped or 32-bit true-colour TGA; an 8-bit image's
// colours go into ruko_tga_palette. Null when missing, unsupported or of unsafe size.
// frisky: find the file by the per-user rule of ruko_fopen_frisky.
ruko_bitmap *ruko_load_tga(const char *path, int frisky);
// The same from an open stream, which stays open (logs only the outcome, not a path).
ruko_bitmap *ruko_read_tga(ruko_file *stream);
// Writes an 8-bit bitmap (with ruko_palette as its colour map) or a 32-bit one.
// 0 on success; 1 for a null bitmap, another depth, or a file that could not be written.
int ruko_save_tga(const char *path, ruko_bitmap *bmp, int frisky);
