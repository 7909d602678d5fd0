// The ordered tree at a million members: positional insertion and unlinking
// on embedded nodes (no heap traffic, as the three-objective sweep uses the
// tree), against the same volume through avl_insert and avl_delete.
//
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// and compare medians; items per second counts tree operations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "avl.h"

namespace hypervolume {
namespace {

constexpr int kMembers = 1'000'000;

int compareInts(const void* a, const void* b) {
  const int x = *static_cast<const int*>(a);
  const int y = *static_cast<const int*>(b);
  return (x > y) - (x < y);
}

// Distinct keys in a fixed random order, and a second order for removal.
struct Keys {
  std::vector<int> values;
  std::vector<int> removal;  // indices into values
  Keys() : values(kMembers), removal(kMembers) {
    std::iota(values.begin(), values.end(), 0);
    std::shuffle(values.begin(), values.end(), std::mt19937(1));
    std::iota(removal.begin(), removal.end(), 0);
    std::shuffle(removal.begin(), removal.end(), std::mt19937(2));
  }
};

const Keys& keys() {
  static const Keys k;
  return k;
}

// Places node where the comparator puts it, as the sweep does: a closest
// search, then a positional link next to the reported node.
void insertAtClosest(avl_tree* tree, avl_node* node) {
  avl_node* place = nullptr;
  const int side = avl_search_closest(tree, node->item, &place);
  if (side < 0) {
    avl_insert_after(tree, place->prev, node);
  } else {
    avl_insert_after(tree, place, node);
  }
}

void fillEmbedded(avl_tree* tree, std::vector<avl_node>& nodes, const Keys& k) {
  for (int i = 0; i < kMembers; ++i) {
    avl_init_node(&nodes[i], const_cast<int*>(&k.values[i]));
    insertAtClosest(tree, &nodes[i]);
  }
}

void BM_EmbeddedInsertAtClosest(benchmark::State& state) {
  const Keys& k = keys();
  std::vector<avl_node> nodes(kMembers);
  avl_tree tree;
  avl_init_tree(&tree, compareInts, nullptr);
  for (auto _ : state) {
    fillEmbedded(&tree, nodes, k);
    benchmark::DoNotOptimize(tree.top);
    state.PauseTiming();
    avl_clear_tree(&tree);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kMembers);
}

// Appending at the tail by position alone: the walk and rotations, no search.
void BM_EmbeddedInsertAfterTail(benchmark::State& state) {
  const Keys& k = keys();
  std::vector<avl_node> nodes(kMembers);
  avl_tree tree;
  avl_init_tree(&tree, compareInts, nullptr);
  for (auto _ : state) {
    for (int i = 0; i < kMembers; ++i) {
      avl_init_node(&nodes[i], const_cast<int*>(&k.values[i]));
      avl_insert_after(&tree, tree.tail, &nodes[i]);
    }
    benchmark::DoNotOptimize(tree.top);
    state.PauseTiming();
    avl_clear_tree(&tree);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kMembers);
}

void BM_EmbeddedUnlink(benchmark::State& state) {
  const Keys& k = keys();
  std::vector<avl_node> nodes(kMembers);
  avl_tree tree;
  avl_init_tree(&tree, compareInts, nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    fillEmbedded(&tree, nodes, k);
    state.ResumeTiming();
    for (const int i : k.removal) avl_unlink_node(&tree, &nodes[i]);
    benchmark::DoNotOptimize(tree.top);
  }
  state.SetItemsProcessed(state.iterations() * kMembers);
}

void BM_HeapInsert(benchmark::State& state) {
  const Keys& k = keys();
  avl_tree tree;
  avl_init_tree(&tree, compareInts, nullptr);
  for (auto _ : state) {
    for (const int& v : k.values) avl_insert(&tree, const_cast<int*>(&v));
    benchmark::DoNotOptimize(tree.top);
    state.PauseTiming();
    avl_free_nodes(&tree);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kMembers);
}

void BM_HeapDelete(benchmark::State& state) {
  const Keys& k = keys();
  avl_tree tree;
  avl_init_tree(&tree, compareInts, nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    for (const int& v : k.values) avl_insert(&tree, const_cast<int*>(&v));
    state.ResumeTiming();
    for (const int i : k.removal) avl_delete(&tree, &k.values[i]);
    benchmark::DoNotOptimize(tree.top);
  }
  state.SetItemsProcessed(state.iterations() * kMembers);
}

BENCHMARK(BM_EmbeddedInsertAtClosest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmbeddedInsertAfterTail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmbeddedUnlink)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeapInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeapDelete)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hypervolume
