// Records that pod files carry for the logo's models, materials and animations, the
// synthesiser's patches and voxel maps: plain data holding exactly what their chunks hold.
#pragma once
#include <cstdint>

struct ruko_voxmap {
    int32_t w, h, d; // the three dimensions; one byte per voxel
    int32_t flags;   // carried through pod files unchanged
    uint8_t *data;   // w * h * d voxels
};

struct ruko_material {
    uint8_t data[96];
};

struct ruko_model_polygon {
    int16_t nverts;
    int16_t attr[2];
    int32_t *corners; // nverts triples: vertex index, texture u, texture v
};

struct ruko_bone_link {
    uint16_t bone[2];
    int32_t value;
};

struct ruko_model {
    int32_t nverts, npolys, nbones;
    int32_t *verts;             // nverts triples x, y, z
    ruko_model_polygon *polys;  // npolys polygons
    ruko_bone_link *bone_links; // nverts links when nbones > 0, else null
};

struct ruko_anim_channel {
    int32_t nstates;
    int32_t state_words; // 3, 4 or 6 words per state
    int32_t *states;     // nstates * state_words words
    int32_t *values_a;   // nstates values
    int32_t *values_b;   // nstates values
};

struct ruko_anim_actor {
    char name[32];
    char name2[32];
    int32_t fields[6]; // fields[4] is the number of extra channels
    int32_t nchannels; // 3 + extra + 1
    ruko_anim_channel *channels;
};

struct ruko_anim {
    int32_t nactors;
    int32_t fields[2];
    ruko_anim_actor *actors;
};

#define RUKO_SYNTH_NODES 16
#define RUKO_SYNTH_ENTRIES 8
#define RUKO_SYNTH_NAME 64

struct ruko_synth_node {
    int32_t fields[4];
    int32_t name_len;
    char name[RUKO_SYNTH_NAME + 1];
    int32_t nentries;
    int32_t entries[RUKO_SYNTH_ENTRIES][3];
};

struct ruko_synth {
    int32_t field_a, field_b;
    int32_t nnodes;
    ruko_synth_node nodes[RUKO_SYNTH_NODES];
};

// Each create raises ruko_items_created, each destroy lowers it; destroys accept null.
ruko_voxmap *ruko_create_voxmap(int w, int h, int d); // voxels cleared; null on bad sizes
void ruko_destroy_voxmap(ruko_voxmap *map);
ruko_material *ruko_create_material();
void ruko_destroy_material(ruko_material *mat);
// Vertex, polygon and bone-link tables are allocated (cleared) for the given counts;
// each polygon's corner table is allocated by whoever fills it.
ruko_model *ruko_create_model(int nverts, int npolys, int nbones);
void ruko_destroy_model(ruko_model *model);
ruko_anim *ruko_create_anim(int nactors);
void ruko_destroy_anim(ruko_anim *anim);
ruko_synth *ruko_create_synth();
void ruko_destroy_synth(ruko_synth *synth);
