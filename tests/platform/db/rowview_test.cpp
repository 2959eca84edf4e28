// The blocks of a cursor's view: random inserts and erases across many
// blocks (splits, emptied blocks) keep the same rows in the same order as a
// plain vector, and index and iterator access agree.
#include "platform/db/RowView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/db/RecordStore.h"

using namespace vcl;

namespace {

void ExpectSame(const TRowView& view, const std::vector<TRowNode*>& model, int step) {
  ASSERT_EQ(view.size(), model.size()) << "step " << step;
  ASSERT_TRUE(std::equal(view.begin(), view.end(), model.begin(), model.end())) << "step " << step;
  for (std::size_t i = 0; i < model.size(); i += 97) ASSERT_EQ(view[i], model[i]) << "step " << step;
  if (!model.empty()) {
    ASSERT_EQ(view.back(), model.back()) << "step " << step;
  }
}

TEST(RowView, RandomInsertsAndErasesMatchAVector) {
  std::vector<TRowNode> nodes(4000);
  TRowView view;
  std::vector<TRowNode*> model;
  std::mt19937 rng(7);
  std::size_t next = 0;
  for (int step = 0; step < 20000; ++step) {
    unsigned op = rng() % 10;
    if (op < 6 && next < nodes.size()) {
      // Inserts at the end, at the front and anywhere, to split blocks.
      std::size_t at = op == 0 ? model.size() : op == 1 ? 0 : rng() % (model.size() + 1);
      view.insert(at, &nodes[next]);
      model.insert(model.begin() + std::ptrdiff_t(at), &nodes[next]);
      ++next;
    } else if (!model.empty()) {
      // Erases in runs at one place, to empty whole blocks.
      std::size_t at = rng() % model.size();
      for (int k = 0; k < 40 && at < model.size(); ++k) {
        view.erase(at);
        model.erase(model.begin() + std::ptrdiff_t(at));
      }
    }
    if (next == nodes.size() && model.empty()) next = 0;
    if (step % 50 == 0) ExpectSame(view, model, step);
  }
  ExpectSame(view, model, -1);
  view.assign(model);
  ExpectSame(view, model, -2);
  view.clear();
  EXPECT_TRUE(view.empty());
  view.push_back(&nodes[0]);
  EXPECT_EQ(view[0], &nodes[0]);
}

// The blocks' starts after a change are made right only when an index
// beyond it is looked for: reads after every change, next to it and far
// from it, and runs of changes at one place (deletes from the middle of a
// long list, inserts before it) read as the vector does.
TEST(RowView, ReadsBetweenChangesSeeTheRowsOfAVector) {
  std::vector<TRowNode> nodes(6000);
  TRowView view;
  std::vector<TRowNode*> model;
  for (std::size_t i = 0; i < 5000; ++i) {
    view.push_back(&nodes[i]);
    model.push_back(&nodes[i]);
  }
  std::mt19937 rng(11);
  std::size_t next = 5000;
  for (int step = 0; step < 6000; ++step) {
    const std::size_t at = model.empty() ? 0 : rng() % model.size();
    const int run = 1 + int(rng() % 700);
    const bool erase = rng() % 3 != 0 || next == nodes.size();
    for (int k = 0; k < run; ++k) {
      if (erase) {
        if (at >= model.size()) break;
        view.erase(at);
        model.erase(model.begin() + std::ptrdiff_t(at));
      } else {
        if (next == nodes.size()) break;
        view.insert(at, &nodes[next]);
        model.insert(model.begin() + std::ptrdiff_t(at), &nodes[next]);
        ++next;
      }
      if (at < model.size()) {
        ASSERT_EQ(view[at], model[at]) << "step " << step << " at " << at;
      }
    }
    if (model.empty()) {
      EXPECT_TRUE(view.empty());
      break;
    }
    const std::size_t far = rng() % model.size();
    ASSERT_EQ(view[far], model[far]) << "step " << step << " far " << far;
    ASSERT_EQ(view[model.size() - 1], model.back()) << "step " << step;
    if (rng() % 2 == 0 && next < nodes.size()) {
      view.push_back(&nodes[next]);
      model.push_back(&nodes[next++]);
    }
    if (step % 200 == 0) ExpectSame(view, model, step);
  }
  ExpectSame(view, model, -1);
}

TEST(RowView, BinarySearchOverBlocks) {
  std::vector<TRowNode> nodes(3000);
  std::vector<TRowNode*> rows;
  for (auto& n : nodes) rows.push_back(&n);
  std::sort(rows.begin(), rows.end());
  TRowView view;
  view.assign(rows);
  for (std::size_t i = 0; i < rows.size(); i += 123) {
    auto it = std::lower_bound(view.begin(), view.end(), rows[i]);
    EXPECT_EQ(it - view.begin(), std::ptrdiff_t(i));
    EXPECT_EQ(*it, rows[i]);
  }
}

}  // namespace
