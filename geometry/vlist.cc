// The triangulator's vertex pool: records in blocks, listed in creation order
// in a pointer table. Blocks are kept between polygons and refilled.

#include <memory>
#include <vector>

#include "geometry/triangulator_internal.h"

namespace orvane {

namespace {

constexpr int first_block_size = 10;
constexpr int max_blocks = 16;

struct vertex_pool {
  bool init = false;
  std::vector<std::unique_ptr<vert[]>> blocks;
  std::vector<int> block_sizes;
  std::vector<vert*> table;  // every record handed out, in creation order
  int block = 0;             // current block
  int used_in_block = 0;
};

vertex_pool pool;

}  // namespace

void vlist_init() {
  if (!pool.init) {
    pool.blocks.emplace_back(new vert[first_block_size]);
    pool.block_sizes.push_back(first_block_size);
    pool.init = true;
  }
  pool.table.clear();
  pool.block = 0;
  pool.used_in_block = 0;
}

bool vlist_ready() { return pool.init; }

vert* vlist_new() {
  if (!pool.init) vlist_init();
  if (pool.used_in_block == pool.block_sizes[pool.block]) {
    if (pool.block + 1 == int(pool.blocks.size())) {
      if (int(pool.blocks.size()) == max_blocks) return nullptr;
      // Each new block holds as many records as all before it.
      int size = int(pool.table.size());
      pool.blocks.emplace_back(new vert[size]);
      pool.block_sizes.push_back(size);
    }
    ++pool.block;
    pool.used_in_block = 0;
  }
  vert* v = &pool.blocks[pool.block][pool.used_in_block++];
  *v = vert{};
  pool.table.push_back(v);
  return v;
}

int vlist_count() { return int(pool.table.size()); }

vert** vlist_table() { return pool.table.data(); }

void vlist_clear() {
  pool.blocks.clear();
  pool.block_sizes.clear();
  pool.table.clear();
  pool.table.shrink_to_fit();
  pool.block = 0;
  pool.used_in_block = 0;
  pool.init = false;
}

}  // namespace orvane
