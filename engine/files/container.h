// Item containers (pods), pea pods and pod sets.
#pragma once
#include <atomic>
#include <cstdint>

// Item types held in a pod's `types` array.
enum {
    CPOD_NONE = 0,     // free slot
    CPOD_VALUE = 1,    // a plain value, or a used record of a pea pod
    CPOD_MEMORY = 2,   // a heap block, released with ruko_free
    CPOD_POD = 3,      // a nested pod
    CPOD_BITMAP = 4,   // ruko_bitmap
    CPOD_PALETTE = 5,  // a 768-byte palette block
    CPOD_MODEL = 6,    // ruko_model
    CPOD_MATERIAL = 7, // ruko_material
    CPOD_ANIM = 8,     // ruko_anim
    CPOD_SOUND = 9,    // csound
    CPOD_VOXMAP = 10,  // ruko_voxmap
    CPOD_SYNTH = 11,   // ruko_synth
    CPOD_FILE = 12,    // an embedded file: a named memory ruko_file
    CPOD_USER = 100,   // application kinds, released by the destroy-item hook
};

// A numbered container of typed items. Slots are addressed by number; `order` keeps the
// used slots packed at positions 0 to count - 1 so that add and delete are constant time.
struct cpod {
    void **items;   // the item in each slot; for a pea pod the address of record i
    int32_t *types; // item type of each slot, CPOD_NONE when free
    int32_t *order; // position -> slot; the next free slot is order[count]
    int32_t *where; // slot -> position (the inverse of order)
    int32_t count;
    int32_t capacity;
    int32_t is_pea;
    int32_t pea_size;
    char name[32];   // set from a pod file's CPOD chunk, empty otherwise
    void *pea_block; // a pea pod's record block (record i at pea_block + i * pea_size)
};

// A pod set: the loaded archive, one pod (or null) per entry.
typedef cpod *cpod_set[256];

// Releases items of types CPOD_USER and above; null by default.
typedef void (*ruko_destroy_item_hook)(void *item, int type);
extern ruko_destroy_item_hook ruko_destroy_item_func;

// Live engine objects; every create raises it and every destroy lowers it (leak check).
extern std::atomic<int> ruko_items_created;

// A new empty pod; capacity may be 0 (the arrays are then allocated on the first add).
cpod *ruko_create_pod(int capacity);
// A fixed pool of `capacity` records of `record_size` bytes, all free, in one uncleared block.
cpod *ruko_create_pea_pod(int capacity, int record_size);
// Releases every item by its type (normal pods; pea pods only free their block), then the pod.
void ruko_destroy_pod(cpod *pod);

// Stores the item in the next free slot and returns the slot, or -1 from a full pea pod.
// A pea pod keeps its record address in the slot; the item pointer is not stored there.
int cpod_add_item(cpod *pod, int type, void *item);
// Takes the next free slot as CPOD_VALUE; for a pea pod the record is items[slot]. -1 when full.
int cpod_get_free_item(cpod *pod);
// items[index] when 0 <= index < count and the type matches (0 matches any), else null.
void *cpod_get_item(cpod *pod, int index, int type);
// The slot of a pea pod's record, or -1 when the address is not one of its records.
int cpod_get_item_index(cpod *pod, void *record);
// The item at the last used position, or null; with cpod_next walks from the last position down.
void *cpod_first(cpod *pod);
void *cpod_next(cpod *pod, void *record);
// Releases the item by its type (normal pods) and frees the slot; a free slot is left alone.
void cpod_delete_item(cpod *pod, int slot);
// Frees the slot without releasing the item.
void cpod_delete_item_soft(cpod *pod, int slot);
// Deletes every item from the last position to the first, then resets all slots.
void cpod_clear(cpod *pod);
// Grows a normal pod to at least this capacity; never shrinks.
void cpod_set_size(cpod *pod, int capacity);
void ruko_set_destroy_item_func(ruko_destroy_item_hook hook);

// Sets all 256 entries to null (destroys nothing).
void cpod_set_init(cpod **set);
// Destroys all 256 pods and sets the entries to null.
void cpod_set_clear(cpod **set);
