#include "avl_check.h"

#include <cstddef>
#include <ostream>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace hypervolume::testing {
namespace {

// A balanced tree of 2^32 nodes is less than 47 levels deep; anything deeper
// is broken, and the bound keeps the recursion short on a corrupt shape.
constexpr int kMaxLevels = 64;

struct Walk {
  std::vector<const avl_node*> inorder;
  std::unordered_set<const avl_node*> seen;
  std::ostringstream error;
};

struct Measure {
  std::uint64_t count = 0;
  int depth = 0;
};

// In-order walk from node, checking 3 to 6 against counts and depths
// recomputed here. False, with w.error set, at the first fault.
bool visit(const avl_node* node, const avl_node* parent, int level, Walk& w, Measure& out) {
  out = Measure{};
  if (!node) return true;
  if (level > kMaxLevels) {
    w.error << "deeper than " << kMaxLevels << " levels below top (broken shape)";
    return false;
  }
  if (!w.seen.insert(node).second) {
    w.error << "node " << node << " is reached twice from top (a cycle or a shared child)";
    return false;
  }
  if (node->parent != parent) {
    w.error << "invariant " << (parent ? 3 : 1) << ": node " << node << " has parent "
            << node->parent << ", held by " << parent;
    return false;
  }
  Measure left;
  Measure right;
  if (!visit(node->left, node, level + 1, w, left)) return false;
  const std::size_t position = w.inorder.size();
  w.inorder.push_back(node);
  if (!visit(node->right, node, level + 1, w, right)) return false;

  out.count = 1 + left.count + right.count;
  out.depth = 1 + (left.depth > right.depth ? left.depth : right.depth);
  const char* where = " at in-order position ";
  if (node->count != out.count) {
    w.error << "invariant 4: count " << node->count << ", recomputed " << out.count << where
            << position;
    return false;
  }
  if (static_cast<int>(node->depth) != out.depth) {
    w.error << "invariant 5: depth " << static_cast<int>(node->depth) << ", recomputed "
            << out.depth << where << position;
    return false;
  }
  const int balance = right.depth - left.depth;
  if (balance < -1 || balance > 1) {
    w.error << "invariant 6: balance " << balance << where << position;
    return false;
  }
  return true;
}

::testing::AssertionResult broken(const std::string& what) {
  return ::testing::AssertionFailure() << what;
}

}  // namespace

::testing::AssertionResult avlCheck(const avl_tree* tree) {
  if (!tree->top || !tree->head || !tree->tail) {
    if (tree->top || tree->head || tree->tail) {
      std::ostringstream s;
      s << "invariant 1: head " << tree->head << ", tail " << tree->tail << ", top " << tree->top
        << ": all three or none must be set";
      return broken(s.str());
    }
    return ::testing::AssertionSuccess();
  }
  if (tree->head->prev || tree->tail->next) {
    std::ostringstream s;
    s << "invariant 1: head->prev " << tree->head->prev << ", tail->next " << tree->tail->next;
    return broken(s.str());
  }

  Walk w;
  Measure all;
  if (!visit(tree->top, nullptr, 1, w, all)) return broken(w.error.str());
  const std::vector<const avl_node*>& order = w.inorder;
  const std::size_t size = order.size();

  // 2, forwards: exactly the in-order nodes, then the end, at tail.
  const avl_node* node = tree->head;
  for (std::size_t i = 0; i < size; ++i) {
    if (node != order[i]) {
      std::ostringstream s;
      s << "invariant 2: following next from head, step " << i << " gives " << node
        << ", in-order has " << order[i];
      return broken(s.str());
    }
    node = node->next;
  }
  if (node || tree->tail != order[size - 1]) {
    std::ostringstream s;
    s << "invariant 2: the thread runs on past " << size << " nodes, or tail " << tree->tail
      << " is not the last in order " << order[size - 1];
    return broken(s.str());
  }
  // 2, backwards.
  node = tree->tail;
  for (std::size_t i = size; i-- > 0;) {
    if (node != order[i]) {
      std::ostringstream s;
      s << "invariant 2: following prev from tail, position " << i << " gives " << node
        << ", in-order has " << order[i];
      return broken(s.str());
    }
    node = node->prev;
  }
  if (node) return broken("invariant 2: prev runs on before head");

  for (std::size_t i = 1; i < size; ++i) {
    if (tree->compare(order[i]->item, order[i]->prev->item) < 0) {
      std::ostringstream s;
      s << "invariant 7: the item at position " << i << " sorts before its predecessor's";
      return broken(s.str());
    }
  }
  return ::testing::AssertionSuccess();
}

std::ostream& operator<<(std::ostream& out, const AvlNodeFields& f) {
  return out << "next=" << f.next << " prev=" << f.prev << " parent=" << f.parent
             << " left=" << f.left << " right=" << f.right << " item=" << f.item
             << " count=" << f.count << " depth=" << static_cast<int>(f.depth);
}

}  // namespace hypervolume::testing
