// Item containers: slot order after deletes, growth, pea pod limits and release by type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

#include "engine/files/container.h"
#include "pod_support.h"

namespace {

// Drives the pod container through its public calls and also reads its order, where, types and
// items arrays directly. order lists slots by position and where maps a slot back to its position;
// the positions below count are the used ones. Both random and hook-driven deletes are checked
// against this rule through expect_consistent. Release is checked by comparing the global
// ruko_items_created before and after, and by a destroy hook that is global too, so a test that
// sets the hook puts it back to null.
int item_value(int i)
{
    return 1000 + i;
}
void *as_item(intptr_t v)
{
    return (void *)v;
}

// order and where are inverse permutations, and exactly the used slots sit below count.
void expect_consistent(const cpod *pod, const std::set<int> &used)
{
    // A failed ASSERT in here returns from this helper alone, so a caller that loops has to ask
    // HasFatalFailure itself.
    ASSERT_EQ(pod->count, (int)used.size());
    for (int i = 0; i < pod->capacity; i++) {
        // Holding for every position up to capacity, this also proves that order has no
        // duplicates, free slots included.
        ASSERT_EQ(pod->where[pod->order[i]], i);
        bool in_use = pod->where[i] < pod->count;
        ASSERT_EQ(in_use, used.count(i) == 1) << "slot " << i;
        // The type doubles as the in-use mark: a slot from cpod_get_free_item must carry a nonzero
        // type although no item was given.
        ASSERT_EQ(pod->types[i] != CPOD_NONE, in_use) << "slot " << i;
    }
}

} // namespace

TEST(Container, AddsTakeSlotsInOrderAndGrowByHalfPlusEight)
{
    cpod *pod = ruko_create_pod(0);
    EXPECT_EQ(pod->capacity, 0);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(cpod_add_item(pod, CPOD_VALUE, as_item(item_value(i))), i);
    EXPECT_EQ(pod->capacity, 8);

    std::vector<int> seen{0, 8};
    // A full pod grows to capacity + capacity / 2 + 8, so 8 gives 8 + 4 + 8 = 20 and 65 gives 65 +
    // 32 + 8 = 105. Item number 66 is the one that finds 65 slots full.
    for (int i = 3; i < 66; i++) {
        ASSERT_EQ(cpod_add_item(pod, CPOD_VALUE, as_item(item_value(i))), i);
        if (pod->capacity != seen.back()) seen.push_back(pod->capacity);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 8, 20, 38, 65, 105}));
    for (int i = 0; i < 66; i++) EXPECT_EQ(cpod_get_item(pod, i, 0), as_item(item_value(i)));
    ruko_destroy_pod(pod);
}

TEST(Container, DeleteMovesTheLastSlotIntoTheHoleAndTheHoleIsReusedFirst)
{
    cpod *pod = ruko_create_pod(0);
    for (int i = 0; i < 3; i++) cpod_add_item(pod, CPOD_VALUE, as_item(item_value(i)));
    // Order goes from 0 1 2 to 2 1 0 as count drops to 2: the last used position fills the hole,
    // and the freed slot lands just past the used ones, where the next add looks.
    cpod_delete_item(pod, 0);
    EXPECT_EQ(pod->count, 2);
    EXPECT_EQ(pod->order[0], 2);
    EXPECT_EQ(pod->order[1], 1);
    EXPECT_EQ(pod->order[2], 0);
    // The lookup bound is the count, not the capacity: slot 2 is used but unreachable.
    EXPECT_EQ(cpod_get_item(pod, 2, 0), nullptr);
    EXPECT_EQ(cpod_get_item(pod, 1, 0), as_item(item_value(1)));
    EXPECT_EQ(cpod_add_item(pod, CPOD_VALUE, as_item(7)), 0);

    // Deleting a free slot, or one out of range, changes nothing.
    cpod_delete_item(pod, 0);
    // Count is 2 here, and the four calls below must leave it so; a second removal of slot 0 would
    // bring it to 1.
    int count = pod->count;
    cpod_delete_item(pod, 0);
    cpod_delete_item_soft(pod, 0);
    cpod_delete_item(pod, -1);
    cpod_delete_item(pod, 999);
    EXPECT_EQ(pod->count, count);
    ruko_destroy_pod(pod);
}

TEST(Container, GetItemChecksIndexAndType)
{
    cpod *pod = ruko_create_pod(4);
    cpod_add_item(pod, CPOD_VALUE, as_item(11));
    cpod_add_item(pod, 150, as_item(22));
    struct Case {
        int index, type;
        void *want;
    } cases[] = {
        {0, 0, as_item(11)},       {0, CPOD_VALUE, as_item(11)},
        {0, CPOD_BITMAP, nullptr}, {1, 150, as_item(22)},
        {1, 151, nullptr},         {1, 0, as_item(22)},
        {2, 0, nullptr},           {-1, 0, nullptr},
        {3, 0, nullptr},
    };
    // Type 0 in a lookup matches whatever is stored, so slot 1 of type 150 answers to 150 and to 0
    // but not to 151. Index 3 lies within the requested size of 4 and still gives null, since two
    // items are held.
    for (const Case &c : cases)
        EXPECT_EQ(cpod_get_item(pod, c.index, c.type), c.want) << c.index << "/" << c.type;
    EXPECT_EQ(cpod_get_item(nullptr, 0, 0), nullptr);
    // With no hook set, the made-up pointer 22 under type 150 reaches no application code on
    // release.
    ruko_set_destroy_item_func(nullptr);
    ruko_destroy_pod(pod);
}

TEST(Container, RandomOperationsKeepThePermutationAndMatchAReferenceSet)
{
    // The fixed seed makes each run repeat the same operations, so a failing step can be
    // reproduced.
    std::mt19937 rng(12345);
    cpod *pod = ruko_create_pod(0);
    std::set<int> used;
    // Large enough for any slot: 2000 steps add at most 2000 items, and the growth rule tested
    // above reaches 2037 by then.
    std::vector<intptr_t> value(4096, 0);
    for (int step = 0; step < 2000; step++) {
        int op = (int)(rng() % 10);
        // Six of ten draws add, so the pod tends to grow. Draw 0 reserves a slot without a value,
        // and an empty set forces an add whatever was drawn.
        if (op < 6 || used.empty()) {
            // Starting at 1 keeps 0 free to mean that the slot has no value to compare at the end.
            intptr_t v = 1 + step;
            int slot =
                (op == 0) ? cpod_get_free_item(pod) : cpod_add_item(pod, CPOD_VALUE, as_item(v));
            ASSERT_GE(slot, 0);
            ASSERT_EQ(used.count(slot), 0u) << "a used slot was handed out again";
            // A free slot is always the one at position count - 1 after taking it.
            ASSERT_EQ(pod->order[pod->count - 1], slot);
            used.insert(slot);
            value[slot] = (op == 0) ? 0 : v;
        } else {
            auto it = used.begin();
            std::advance(it, rng() % used.size());
            int slot = *it;
            // Draws 7 and 9 release, 6 and 8 delete softly; both must leave the same order and
            // count.
            if (op & 1) cpod_delete_item(pod, slot);
            else cpod_delete_item_soft(pod, slot);
            used.erase(slot);
        }
        expect_consistent(pod, used);
        if (HasFatalFailure()) break;
    }
    // Items are read straight from the array because cpod_get_item refuses slots at or above
    // count, which are common after deletes.
    for (int slot : used) {
        if (value[slot]) { EXPECT_EQ(pod->items[slot], as_item(value[slot])); }
    }
    ruko_destroy_pod(pod);
}

TEST(Container, PassFromLastToFirstMayDeleteTheItemItVisits)
{
    cpod *pod = ruko_create_pea_pod(16, 8);
    std::vector<int *> recs;
    for (int i = 0; i < 10; i++) {
        int slot = cpod_get_free_item(pod);
        int *rec = (int *)pod->items[slot];
        *rec = i;
        recs.push_back(rec);
    }
    // Delete every record with an even value during the pass.
    std::vector<int> visited;
    // Deleting at pos pulls in the slot from the last position, which this pass has already
    // visited. Going upwards, that slot would land behind the pass and be missed.
    for (int pos = pod->count - 1; pos >= 0; pos--) {
        int slot = pod->order[pos];
        int *rec = (int *)pod->items[slot];
        visited.push_back(*rec);
        if (*rec % 2 == 0) cpod_delete_item(pod, slot);
    }
    // Deletes shuffle the positions, so the values are compared as a sorted list.
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(pod->count, 5);

    // cpod_first / cpod_next walk the same direction over what is left.
    std::vector<int> left;
    // cpod_next is given the record itself and finds its place from that, so the record must still
    // be in the pod when it is called.
    for (int *rec = (int *)cpod_first(pod); rec; rec = (int *)cpod_next(pod, rec))
        left.push_back(*rec);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<int>{1, 3, 5, 7, 9}));
    ruko_destroy_pod(pod);
}

TEST(Container, PeaPodIsAFixedPoolOfRecords)
{
    cpod *pod = ruko_create_pea_pod(2, 24);
    EXPECT_EQ(cpod_get_free_item(pod), 0);
    EXPECT_EQ(cpod_get_free_item(pod), 1);
    EXPECT_EQ(cpod_get_free_item(pod), -1);
    EXPECT_EQ(cpod_add_item(pod, CPOD_VALUE, as_item(5)), -1);
    EXPECT_EQ(pod->count, 2);
    EXPECT_EQ(pod->capacity, 2);

    char *r0 = (char *)pod->items[0];
    char *r1 = (char *)pod->items[1];
    EXPECT_EQ(r1 - r0, 24);
    EXPECT_EQ(cpod_get_item_index(pod, r0), 0);
    EXPECT_EQ(cpod_get_item_index(pod, r1), 1);
    // Two records of 24 bytes make a pool of 48; r1 + 30 is byte 54, past its end.
    EXPECT_EQ(cpod_get_item_index(pod, r1 + 30), -1);
    EXPECT_EQ(cpod_get_item_index(pod, r0 - 1), -1);

    // Growing is refused, and a record given back comes out again at the same address.
    cpod_set_size(pod, 10);
    EXPECT_EQ(pod->capacity, 2);
    cpod_delete_item(pod, 0);
    // Slot 0 went to the first free position when it was deleted, so it is the next one handed
    // out.
    EXPECT_EQ(cpod_get_free_item(pod), 0);
    EXPECT_EQ(pod->items[0], r0);
    // cpod_add_item on a pea pod takes a record; the record address stays in the slot.
    cpod_delete_item(pod, 1);
    EXPECT_EQ(cpod_add_item(pod, CPOD_VALUE, as_item(5)), 1);
    EXPECT_EQ(pod->items[1], r1);
    ruko_destroy_pod(pod);
}

namespace {
// The hook gets no context argument, so its calls are gathered in a variable that each use must
// clear first.
std::vector<std::pair<void *, int>> hook_calls;
// Notes the pair and frees nothing, because the items passed to it are invented addresses.
void record_hook(void *item, int type)
{
    hook_calls.push_back({item, type});
}
} // namespace

TEST(Container, ReleaseByTypeFreesNestedPodsAndCallsTheHookForUserTypes)
{
    int before = ruko_items_created;
    hook_calls.clear();
    ruko_set_destroy_item_func(record_hook);

    cpod *outer = ruko_create_pod(0);
    cpod *inner = ruko_create_pod(0);
    cpod *innermost = ruko_create_pod(0);
    cpod_add_item(innermost, CPOD_MEMORY, malloc(32));
    cpod_add_item(inner, CPOD_POD, innermost);
    cpod_add_item(inner, CPOD_MEMORY, malloc(16));
    cpod_add_item(outer, CPOD_POD, inner);
    // Kinds that are released by nothing: the pointers are not ours to free.
    static int plain[4];
    cpod_add_item(outer, CPOD_VALUE, &plain[0]);
    cpod_add_item(outer, 13, &plain[1]);
    cpod_add_item(outer, 99, &plain[2]);
    cpod_add_item(outer, -4, &plain[3]);
    cpod_add_item(outer, CPOD_USER, as_item(0x100));
    cpod_add_item(outer, 250, as_item(0x200));
    // Three pods were made; the two malloc blocks do not move this counter.
    EXPECT_EQ(ruko_items_created, before + 3);

    cpod_clear(outer);
    // Clearing outer releases inner and, through it, innermost, while outer itself stays alive.
    EXPECT_EQ(ruko_items_created, before + 1);
    EXPECT_EQ(outer->count, 0);
    // An emptied pod is back to the identity order, so slot numbers start from 0 again.
    for (int i = 0; i < outer->capacity; i++) {
        EXPECT_EQ(outer->types[i], CPOD_NONE);
        EXPECT_EQ(outer->order[i], i);
        EXPECT_EQ(outer->where[i], i);
    }
    std::sort(hook_calls.begin(), hook_calls.end());
    EXPECT_EQ(hook_calls,
              (std::vector<std::pair<void *, int>>{{as_item(0x100), 100}, {as_item(0x200), 250}}));
    // Soft deletion never releases.
    hook_calls.clear();
    cpod_add_item(outer, 300, as_item(0x300));
    cpod_delete_item_soft(outer, 0);
    EXPECT_TRUE(hook_calls.empty());

    ruko_destroy_pod(outer);
    ruko_destroy_pod(nullptr);
    EXPECT_EQ(ruko_items_created, before);
    ruko_set_destroy_item_func(nullptr);
}

namespace {
// A hook is told the item and its type but not the pod, so the pod has to be reachable from here.
cpod *hook_pod;
// A hook that gives the slot back itself, as an application's own kind might.
void self_freeing_hook(void *item, int)
{
    // The scan runs to capacity, since after deletes a used slot may have a number above count.
    for (int s = 0; s < hook_pod->capacity; s++)
        if (hook_pod->types[s] && hook_pod->items[s] == item) cpod_delete_item_soft(hook_pod, s);
}
} // namespace

TEST(Container, ReleaseThatFreesItsOwnSlotIsNotFreedTwice)
{
    hook_pod = ruko_create_pod(0);
    ruko_set_destroy_item_func(self_freeing_hook);
    // Distinct items let the hook's search match exactly one slot.
    for (int i = 0; i < 4; i++) cpod_add_item(hook_pod, CPOD_USER, as_item(0x10 + i));
    // The hook has already given slot 1 back when the delete resumes; taking it out again would
    // leave a count of 2 instead of 3.
    cpod_delete_item(hook_pod, 1);
    std::set<int> used{0, 2, 3};
    expect_consistent(hook_pod, used);
    cpod_clear(hook_pod);
    expect_consistent(hook_pod, {});
    ruko_destroy_pod(hook_pod);
    ruko_set_destroy_item_func(nullptr);
}

TEST(Container, PodSetInitAndClear)
{
    int before = ruko_items_created;
    cpod_set set;
    for (auto &p : set) p = (cpod *)0x1; // garbage that init must overwrite without touching
    cpod_set_init(set);
    for (auto *p : set) EXPECT_EQ(p, nullptr);
    set[0] = ruko_create_pod(0);
    // Using the last entry shows that init and clear cover the whole array, and a pea pod shows
    // that both pod kinds are released.
    set[255] = ruko_create_pea_pod(3, 4);
    cpod_add_item(set[0], CPOD_MEMORY, malloc(8));
    cpod_set_clear(set);
    for (auto *p : set) EXPECT_EQ(p, nullptr);
    EXPECT_EQ(ruko_items_created, before);
}

TEST(Container, BadAddsAreLoggedAndStoredAllTheSame)
{
    LogCapture log;
    cpod *pod = ruko_create_pod(0);
    // A bad type is reported but still takes slot 0 and counts, so the next add gets slot 1.
    EXPECT_EQ(cpod_add_item(pod, CPOD_NONE, as_item(5)), 0);
    EXPECT_EQ(cpod_add_item(pod, CPOD_VALUE, nullptr), 1);
    EXPECT_EQ(pod->count, 2);
    EXPECT_EQ(
        log.text(),
        "\nAssertion failed: Bad cpod_add_item type\n\nAssertion failed: Bad cpod_add_item\n");
    // The slot stored with type 0 cannot be deleted, so it is still counted at the end.
    ruko_destroy_pod(pod);
    EXPECT_EQ(log.count("ruko_destroy_pod: cpod->items != 0\n"), 1);
}
