// Creating and releasing the plain records that pod files carry.
#include "engine/files/pod_records.h"

#include <cstdlib>

#include "engine/files/container.h"

// Allocates and frees the records that pod items point to, without touching a stream. A create
// starts from zeroed memory, stores its counts in the record and raises ruko_items_created;
// negative sizes give null and leave the counter alone. The matching destroy frees nested tables
// before the record that holds their addresses. Models and animations walk those tables by the
// stored counts, so a count must keep matching its table.
ruko_voxmap *ruko_create_voxmap(int w, int h, int d)
{
    if (w < 0 || h < 0 || d < 0) return nullptr;
    ruko_voxmap *map = (ruko_voxmap *)calloc(1, sizeof(ruko_voxmap));
    map->w = w;
    map->h = h;
    map->d = d;
    // The extra byte keeps the request above zero when a dimension is 0; a 4 x 3 x 2 map asks for
    // 25 bytes.
    map->data = (uint8_t *)calloc((size_t)w * (size_t)h * (size_t)d + 1, 1);
    ruko_items_created++;
    return map;
}

void ruko_destroy_voxmap(ruko_voxmap *map)
{
    if (!map) return;
    free(map->data);
    free(map);
    ruko_items_created--;
}

ruko_material *ruko_create_material()
{
    ruko_items_created++;
    return (ruko_material *)calloc(1, sizeof(ruko_material));
}

void ruko_destroy_material(ruko_material *mat)
{
    if (!mat) return;
    free(mat);
    ruko_items_created--;
}

ruko_model *ruko_create_model(int nverts, int npolys, int nbones)
{
    if (nverts < 0 || npolys < 0 || nbones < 0) return nullptr;
    ruko_model *m = (ruko_model *)calloc(1, sizeof(ruko_model));
    m->nverts = nverts;
    m->npolys = npolys;
    m->nbones = nbones;
    m->verts = (int32_t *)calloc((size_t)nverts * 3 + 1, sizeof(int32_t));
    m->polys = (ruko_model_polygon *)calloc((size_t)npolys + 1, sizeof(ruko_model_polygon));
    // Without bones the pointer stays null from calloc, which free accepts in ruko_destroy_model.
    if (nbones > 0)
        m->bone_links = (ruko_bone_link *)calloc((size_t)nverts + 1, sizeof(ruko_bone_link));
    ruko_items_created++;
    return m;
}

void ruko_destroy_model(ruko_model *m)
{
    if (!m) return;
    // The model owns the corner tables although others allocate them; an unfilled polygon still
    // has null here, which free ignores.
    for (int i = 0; i < m->npolys; i++) free(m->polys[i].corners);
    free(m->polys);
    free(m->verts);
    free(m->bone_links);
    free(m);
    ruko_items_created--;
}

ruko_anim *ruko_create_anim(int nactors)
{
    if (nactors < 0) return nullptr;
    ruko_anim *a = (ruko_anim *)calloc(1, sizeof(ruko_anim));
    a->nactors = nactors;
    a->actors = (ruko_anim_actor *)calloc((size_t)nactors + 1, sizeof(ruko_anim_actor));
    ruko_items_created++;
    return a;
}

void ruko_destroy_anim(ruko_anim *a)
{
    if (!a) return;
    for (int i = 0; i < a->nactors; i++) {
        ruko_anim_actor *actor = &a->actors[i];
        // The channels test skips an actor whose nchannels is set but whose table is null.
        for (int c = 0; actor->channels && c < actor->nchannels; c++) {
            free(actor->channels[c].states);
            free(actor->channels[c].values_a);
            free(actor->channels[c].values_b);
        }
        free(actor->channels);
    }
    free(a->actors);
    free(a);
    ruko_items_created--;
}

ruko_synth *ruko_create_synth()
{
    ruko_items_created++;
    return (ruko_synth *)calloc(1, sizeof(ruko_synth));
}

void ruko_destroy_synth(ruko_synth *synth)
{
    if (!synth) return;
    free(synth);
    ruko_items_created--;
}
