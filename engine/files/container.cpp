// Item containers: slot permutation, release by item type, pea pods and pod sets.
#include "engine/files/container.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/audio/sound.h"
#include "engine/core/log.h"
#include "engine/files/file.h"
#include "engine/files/pod_records.h"
#include "engine/gfx/bitmap.h"

// Keeps typed items in numbered slots, and a slot keeps its number while its item lives. The
// arrays order and where are inverse permutations: used slots fill positions 0 to count - 1 and
// free ones follow. Adding takes the slot at order[count]; deleting releases the item by its type,
// then swaps the slot out of the used part. Pea pods share this bookkeeping over one block of
// fixed-size records, so deleting there just returns the slot. Pod sets are plain arrays of 256
// pod pointers.
ruko_destroy_item_hook ruko_destroy_item_func = nullptr;

// Logs and returns, so the caller carries on after a failed check.
static void pod_assert(const char *what)
{
    char line[128];
    snprintf(line, sizeof line, "\nAssertion failed: %s\n", what);
    ruko_debug(line);
}

static void reset_slot(cpod *pod, int i)
{
    pod->types[i] = CPOD_NONE;
    pod->order[i] = i;
    pod->where[i] = i;
    // A pea pod's record addresses are computed once at creation, so a reset must leave them in
    // place.
    if (!pod->is_pea) pod->items[i] = nullptr;
}

cpod *ruko_create_pod(int capacity)
{
    // The zeroed arrays and capacity let cpod_set_size build the first slots with the same realloc
    // calls that grow a pod.
    cpod *pod = (cpod *)calloc(1, sizeof(cpod));
    ruko_items_created++;
    if (capacity > 0) cpod_set_size(pod, capacity);
    return pod;
}

cpod *ruko_create_pea_pod(int capacity, int record_size)
{
    if (capacity < 0) capacity = 0;
    // At least 1, since cpod_get_item_index divides by the record size.
    if (record_size < 1) record_size = 1;
    cpod *pod = ruko_create_pod(capacity);
    pod->is_pea = 1;
    pod->pea_size = record_size;
    if (capacity > 0) {
        pod->pea_block = malloc((size_t)capacity * (size_t)record_size);
        for (int i = 0; i < capacity; i++)
            pod->items[i] = (char *)pod->pea_block + (size_t)i * (size_t)record_size;
    }
    return pod;
}

static void delete_all(cpod *pod);

void ruko_destroy_pod(cpod *pod)
{
    if (!pod) return;
    if (pod->is_pea) {
        free(pod->pea_block);
    } else {
        delete_all(pod);
        // Items stored with type 0 cannot be deleted and are still counted here.
        if (pod->count != 0) ruko_debug("ruko_destroy_pod: cpod->items != 0\n");
    }
    free(pod->items);
    free(pod->types);
    free(pod->order);
    free(pod->where);
    free(pod);
    ruko_items_created--;
}

void cpod_set_size(cpod *pod, int capacity)
{
    // Existing slots keep their numbers when a pod grows, but the arrays may move, so pointers
    // into them must not be held across an add.
    if (!pod || capacity <= pod->capacity) return;
    // A pea pod's records are one fixed block; new slots would have no record behind them.
    if (pod->is_pea && pod->capacity > 0) return;
    size_t n = (size_t)capacity;
    pod->items = (void **)realloc(pod->items, n * sizeof(void *));
    pod->types = (int32_t *)realloc(pod->types, n * sizeof(int32_t));
    pod->order = (int32_t *)realloc(pod->order, n * sizeof(int32_t));
    pod->where = (int32_t *)realloc(pod->where, n * sizeof(int32_t));
    for (int i = pod->capacity; i < capacity; i++) {
        pod->items[i] = nullptr;
        pod->types[i] = CPOD_NONE;
        pod->order[i] = i;
        pod->where[i] = i;
    }
    pod->capacity = capacity;
}

// Takes order[count] as the new slot, growing a normal pod first; -1 from a full pea pod.
static int take_slot(cpod *pod, int type)
{
    if (pod->count + 1 > pod->capacity) {
        if (pod->is_pea) return -1;
        // An empty pod grows to 8 slots, then 20, then 38.
        cpod_set_size(pod, pod->capacity + 8 + pod->capacity / 2);
    }
    // The slot freed last sits at order[count], so it is the first to be reused.
    int slot = pod->order[pod->count];
    pod->count++;
    pod->types[slot] = type;
    return slot;
}

int cpod_add_item(cpod *pod, int type, void *item)
{
    if (!pod) return -1;
    if (type == CPOD_NONE) pod_assert("Bad cpod_add_item type");
    if (!item) pod_assert("Bad cpod_add_item");
    int slot = take_slot(pod, type);
    if (slot >= 0 && !pod->is_pea) pod->items[slot] = item;
    return slot;
}

int cpod_get_free_item(cpod *pod)
{
    if (!pod) return -1;
    return take_slot(pod, CPOD_VALUE);
}

void *cpod_get_item(cpod *pod, int index, int type)
{
    if (!pod || index < 0 || index >= pod->count) return nullptr;
    if (type != 0 && pod->types[index] != type) return nullptr;
    return pod->items[index];
}

int cpod_get_item_index(cpod *pod, void *record)
{
    if (!pod || !pod->is_pea || !pod->pea_block || !record) return -1;
    // Any address inside a record maps to that record: with 12-byte records, offset 30 gives slot
    // 2. Whether the slot is in use is not checked.
    ptrdiff_t off = (char *)record - (char *)pod->pea_block;
    if (off < 0 || off >= (ptrdiff_t)pod->capacity * pod->pea_size) return -1;
    return (int)(off / pod->pea_size);
}

void *cpod_first(cpod *pod)
{
    if (!pod || pod->count <= 0) return nullptr;
    return pod->items[pod->order[pod->count - 1]];
}

void *cpod_next(cpod *pod, void *record)
{
    // The position is found from the record's address, so the walk works for pea pods only. To
    // delete while walking, fetch the next record first: the hole is filled from the last
    // position, which the walk has already passed, and lower positions stay as they were.
    int slot = cpod_get_item_index(pod, record);
    if (slot < 0) return nullptr;
    int pos = pod->where[slot];
    if (pos <= 0) return nullptr;
    return pod->items[pod->order[pos - 1]];
}

// Frees a used slot in constant time: the slot at the last used position moves into its place.
static void free_slot(cpod *pod, int slot)
{
    pod->types[slot] = CPOD_NONE;
    pod->count--;
    // Freeing slot 0 with order 0 1 2 3 and count 3 lowers count to 2 and gives order 2 1 0 3.
    // When the slot is itself the last one, the four writes store what is already there.
    int last = pod->order[pod->count];
    int pos = pod->where[slot];
    pod->order[pod->count] = slot;
    pod->where[slot] = pod->count;
    pod->order[pos] = last;
    pod->where[last] = pos;
}

static bool slot_in_use(const cpod *pod, int slot)
{
    return slot >= 0 && slot < pod->capacity && pod->types[slot] != CPOD_NONE &&
           pod->where[slot] < pod->count;
}

static void release_item(void *item, int type)
{
    switch (type) {
    case CPOD_MEMORY: ruko_free(item); break;
    case CPOD_POD: ruko_destroy_pod((cpod *)item); break;
    case CPOD_BITMAP: ruko_destroy_bitmap((ruko_bitmap *)item); break;
    case CPOD_PALETTE: ruko_destroy_palette((uint8_t *)item); break;
    case CPOD_MODEL: ruko_destroy_model((ruko_model *)item); break;
    case CPOD_MATERIAL: ruko_destroy_material((ruko_material *)item); break;
    case CPOD_ANIM: ruko_destroy_anim((ruko_anim *)item); break;
    case CPOD_SOUND: ruko_destroy_sound((csound *)item); break;
    case CPOD_VOXMAP: ruko_destroy_voxmap((ruko_voxmap *)item); break;
    // Patches are allocated by the pod reader like every other record, so the pod frees them.
    case CPOD_SYNTH: ruko_destroy_synth((ruko_synth *)item); break;
    case CPOD_FILE: ruko_fclose((ruko_file *)item); break;
    // Plain values and unlisted types below CPOD_USER release nothing.
    default:
        if (type >= CPOD_USER && ruko_destroy_item_func) ruko_destroy_item_func(item, type);
        break;
    }
}

void cpod_delete_item(cpod *pod, int slot)
{
    if (!pod || !slot_in_use(pod, slot)) return;
    if (!pod->is_pea) {
        // Read before the release, because a hook may change the slot. During the release the slot
        // still counts as used, so a hook that gives it back itself must call
        // cpod_delete_item_soft; cpod_delete_item would enter the hook again. Comparing the item
        // afterwards also catches a slot that was freed and taken again for another item.
        void *item = pod->items[slot];
        int type = pod->types[slot];
        release_item(item, type);
        // The hook may already have given the slot back.
        if (!slot_in_use(pod, slot) || pod->items[slot] != item) return;
        pod->items[slot] = nullptr;
    }
    free_slot(pod, slot);
}

void cpod_delete_item_soft(cpod *pod, int slot)
{
    if (!pod || !slot_in_use(pod, slot)) return;
    free_slot(pod, slot);
    // The pod forgets the pointer here, so a caller that still needs the item must already hold
    // it.
    if (!pod->is_pea) pod->items[slot] = nullptr;
}

// From the last position to the first; a release may delete other items of the same pod.
static void delete_all(cpod *pod)
{
    for (int pos = pod->count - 1; pos >= 0; pos--) {
        // A release can lower count by more than one, so positions that have dropped out of the
        // used part are skipped. An item moved by such a nested delete lands at a lower position,
        // which the loop still reaches.
        if (pos < pod->count) cpod_delete_item(pod, pod->order[pos]);
    }
}

void cpod_clear(cpod *pod)
{
    if (!pod) return;
    delete_all(pod);
    // Deletions leave order shuffled; the reset makes the next adds take slots 0, 1, 2 and so on
    // again.
    for (int i = 0; i < pod->capacity; i++) reset_slot(pod, i);
    pod->count = 0;
}

void ruko_set_destroy_item_func(ruko_destroy_item_hook hook)
{
    ruko_destroy_item_func = hook;
}

void cpod_set_init(cpod **set)
{
    if (!set) return;
    // Needed before the first cpod_set_clear on an uninitialised array, which would otherwise
    // destroy whatever its entries point at.
    for (int i = 0; i < 256; i++) set[i] = nullptr;
}

void cpod_set_clear(cpod **set)
{
    if (!set) return;
    for (int i = 0; i < 256; i++) {
        // Null entries are ignored by the destroy call, and nulling each entry afterwards lets the
        // set be cleared twice or filled again.
        ruko_destroy_pod(set[i]);
        set[i] = nullptr;
    }
}
