#include "plomar/ui/core/row_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace plomar::ui {
namespace {

std::vector<std::string> Column0(const RowModel& m) {
  std::vector<std::string> out;
  for (int r = 0; r < m.RowCount(); ++r) out.push_back(m.Cell(r, 0));
  return out;
}

TEST(ColumnWidths, Table) {
  struct Case {
    const char* spec;
    int columns;
    int total;
    std::vector<int> expected;
  } cases[] = {
      {"64,24,218,*", 4, 500, {64, 24, 218, 194}},
      {"64,24,218,*", 4, 200, {64, 24, 218, 0}},
      {"50%,*", 2, 300, {150, 150}},
      {"1*,2*", 2, 300, {100, 200}},
      {"100", 3, 400, {100, 150, 150}},  // missing entries share the rest
      {"", 2, 101, {50, 51}},
      {"abc,*", 2, 100, {50, 50}},  // junk counts as "*"
      {"-5,*", 2, 100, {50, 50}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComputeColumnWidths(c.spec, c.columns, c.total), c.expected) << c.spec << " " << c.total;
  }
  EXPECT_TRUE(ComputeColumnWidths("1,2", 0, 100).empty());
}

TEST(ColumnWidths, ColumnAt) {
  std::vector<int> w{64, 24, 218, 100};
  EXPECT_EQ(ColumnAt(w, -1), -1);
  EXPECT_EQ(ColumnAt(w, 0), 0);
  EXPECT_EQ(ColumnAt(w, 63), 0);
  EXPECT_EQ(ColumnAt(w, 64), 1);
  EXPECT_EQ(ColumnAt(w, 88), 2);
  EXPECT_EQ(ColumnAt(w, 405), 3);
  EXPECT_EQ(ColumnAt(w, 406), -1);
}

// An event list as the script builder uses it: folders whose expand hook adds
// `children[k]` rows below event row k.
class ListFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    m.SetColumnCount(4);
    m.on_expand = [this](int row) {
      expanded_calls.push_back(row);
      int k = std::stoi(m.Cell(row, 0));
      for (int j = 0; j < children[k]; ++j) {
        int r = m.AddRow("");
        m.SetCell(r, 2, "child " + std::to_string(k) + "." + std::to_string(j));
        m.SetCellTag(r, 3, "1");
      }
    };
    m.on_collapse = [this](int row) {
      collapsed_calls.push_back(row);
      still_expanded_in_hook = m.Expanded(row);
    };
    for (int k = 0; k < 4; ++k) m.AddFolder(std::to_string(k));
  }
  RowModel m;
  std::vector<int> children{3, 0, 2, 1};
  std::vector<int> expanded_calls, collapsed_calls;
  bool still_expanded_in_hook = true;
};

TEST_F(ListFixture, ExpandAddsChildrenBelowAndCollapseRemovesThem) {
  m.SetExpanded(2, true);
  EXPECT_EQ(Column0(m), (std::vector<std::string>{"0", "1", "2", "", "", "3"}));
  EXPECT_EQ(m.Cell(3, 2), "child 2.0");
  EXPECT_EQ(m.Cell(4, 2), "child 2.1");
  EXPECT_EQ(m.Depth(3), 1);
  EXPECT_EQ(m.CellTag(4, 3), "1");
  EXPECT_EQ(m.DescendantCount(2), 2);
  EXPECT_EQ(m.ParentRow(4), 2);
  // Expanding the first row shifts the others.
  m.SetExpanded(0, true);
  EXPECT_EQ(Column0(m), (std::vector<std::string>{"0", "", "", "", "1", "2", "", "", "3"}));
  m.SetExpanded(5, false);
  EXPECT_EQ(Column0(m), (std::vector<std::string>{"0", "", "", "", "1", "2", "3"}));
  EXPECT_EQ(collapsed_calls, std::vector<int>{5});
  EXPECT_FALSE(still_expanded_in_hook);  // collapse hook sees the row collapsed
  EXPECT_EQ(expanded_calls, (std::vector<int>{2, 0}));
}

TEST_F(ListFixture, ChildrenAddedInOneStepLandAlike) {
  // Row 0 adds its three children one by one, row 2 its two at once.
  m.on_expand = [this](int row) {
    const int k = std::stoi(m.Cell(row, 0));
    const int first = m.AddRows(children[k]);
    for (int j = 0; j < children[k]; ++j) m.SetCell(first + j, 2, "child " + std::to_string(k));
  };
  EXPECT_EQ(m.AddRows(0), -1);
  m.SetExpanded(2, true);
  m.SetExpanded(0, true);
  EXPECT_EQ(Column0(m), (std::vector<std::string>{"0", "", "", "", "1", "2", "", "", "3"}));
  EXPECT_EQ(m.Cell(7, 2), "child 2");
  EXPECT_EQ(m.Depth(7), 1);
  EXPECT_EQ(m.DescendantCount(5), 2);
  EXPECT_EQ(m.LastAddedRow(), 3);
  // Outside a hook they go to the end, at the top level.
  EXPECT_EQ(m.AddRows(2), 9);
  EXPECT_EQ(m.RowCount(), 11);
  EXPECT_EQ(m.Depth(10), 0);
}

TEST_F(ListFixture, ExpandedCountFollowsTheRows) {
  auto walk = [this] {
    int n = 0;
    for (int r = 0; r < m.RowCount(); ++r) n += m.Expanded(r);
    return n;
  };
  m.SetExpanded(0, true);
  m.SetExpanded(5, true);
  m.SetExpanded(4, true);  // a folder without children stays expanded
  EXPECT_EQ(m.ExpandedCount(), 3);
  EXPECT_EQ(m.ExpandedCount(), walk());
  m.RemoveRow(0);  // an expanded row removed with its children
  EXPECT_EQ(m.ExpandedCount(), walk());
  m.SetExpanded(1, false);
  m.MoveRow(0, 2);
  EXPECT_EQ(m.ExpandedCount(), walk());
  m.RemoveAllRows();
  EXPECT_EQ(m.ExpandedCount(), 0);
}

TEST_F(ListFixture, FolderWithoutChildrenStaysExpanded) {
  m.SetExpanded(1, true);
  EXPECT_TRUE(m.Expanded(1));
  EXPECT_EQ(m.RowCount(), 4);
  m.SetExpanded(1, true);  // no second hook call
  EXPECT_EQ(expanded_calls, std::vector<int>{1});
  m.SetExpanded(1, false);
  EXPECT_FALSE(m.Expanded(1));
  EXPECT_EQ(m.RowCount(), 4);
}

TEST_F(ListFixture, PlainRowsAndBadIndicesAreIgnored) {
  int plain = m.AddRow("4");
  m.SetExpanded(plain, true);
  EXPECT_FALSE(m.Expanded(plain));
  m.SetExpanded(-1, true);
  m.SetExpanded(99, true);
  m.SetCell(99, 0, "x");
  m.SetCell(0, -1, "x");
  m.SetCell(0, RowModel::kMaxColumns, "x");
  m.RemoveRow(99);
  m.MoveRow(-3, 0);
  EXPECT_EQ(m.Cell(99, 0), "");
  EXPECT_EQ(m.CellTag(0, 200), "");
  EXPECT_TRUE(expanded_calls.empty());
  EXPECT_EQ(m.RowCount(), 5);
}

TEST_F(ListFixture, RemoveRowTakesItsChildren) {
  m.SetExpanded(0, true);
  m.RemoveRow(0);
  EXPECT_EQ(Column0(m), (std::vector<std::string>{"1", "2", "3"}));
  m.SetExpanded(1, true);
  m.RemoveRow(2);  // a child row alone
  EXPECT_EQ(m.RowCount(), 4);
  EXPECT_EQ(m.Cell(2, 2), "child 2.1");
}

TEST_F(ListFixture, InsertAndMoveRows) {
  m.InsertFolder(1, "*");
  EXPECT_EQ(Column0(m), (std::vector<std::string>{"0", "*", "1", "2", "3"}));
  EXPECT_TRUE(m.IsFolder(1));
  m.InsertRow(99, "end", 5);  // too deep: one level below the row above
  EXPECT_EQ(m.Cell(5, 0), "end");
  EXPECT_EQ(m.Depth(5), 1);
  EXPECT_EQ(m.InsertRow(0, "top", 3), 0);
  EXPECT_EQ(m.Depth(0), 0);
  m.RemoveRow(0);
  m.RemoveRow(5);
  m.RemoveRow(1);
  // Moving an expanded row takes its children along.
  m.SetExpanded(0, true);
  m.MoveRow(0, 3);
  EXPECT_EQ(Column0(m), (std::vector<std::string>{"1", "2", "3", "0", "", "", ""}));
  m.MoveRow(6, 0);  // a child row moved to the top level becomes depth 0
  EXPECT_EQ(m.Depth(0), 0);
  EXPECT_EQ(m.Cell(0, 2), "child 0.2");
}

// Column 2 of the rows with their depths: "0" for event 0, "c2.1" for
// child 1 of event 2.
std::vector<std::string> Shape(const RowModel& m) {
  std::vector<std::string> out;
  for (int r = 0; r < m.RowCount(); ++r) {
    std::string name = m.Cell(r, 0).empty() ? "c" + m.Cell(r, 2).substr(6) : m.Cell(r, 0);
    out.push_back(std::string(static_cast<size_t>(m.Depth(r)), '>') + name);
  }
  return out;
}

TEST_F(ListFixture, MovedRowTakesTheDepthOfItsPlace) {
  // A top-level row dropped between the children of an open folder becomes
  // one of them and adopts none of the later ones.
  m.SetExpanded(2, true);
  m.MoveRow(0, 3);
  EXPECT_EQ(Shape(m), (std::vector<std::string>{"1", "2", ">c2.0", ">0", ">c2.1", "3"}));
  EXPECT_EQ(m.DescendantCount(1), 3);
  m.RemoveRow(3);
  EXPECT_EQ(Shape(m), (std::vector<std::string>{"1", "2", ">c2.0", ">c2.1", "3"}));

  // A child moved inside its own folder, to its end and back, stays a child.
  m.MoveRow(2, 3);
  EXPECT_EQ(Shape(m), (std::vector<std::string>{"1", "2", ">c2.1", ">c2.0", "3"}));
  m.MoveRow(3, 2);
  EXPECT_EQ(Shape(m), (std::vector<std::string>{"1", "2", ">c2.0", ">c2.1", "3"}));

  // Below the last child the place is open to both levels: a top-level row
  // stays top-level, and an open folder moves whole, its children one level
  // below it.
  m.SetExpanded(4, true);
  m.MoveRow(0, 3);
  EXPECT_EQ(Shape(m), (std::vector<std::string>{"2", ">c2.0", ">c2.1", "1", "3", ">c3.0"}));
  m.MoveRow(4, 2);
  EXPECT_EQ(Shape(m), (std::vector<std::string>{"2", ">c2.0", ">3", ">>c3.0", ">c2.1", "1"}));
  EXPECT_EQ(m.ParentRow(3), 2);
  // Collapsing the folder it left takes the whole moved block along.
  m.SetExpanded(0, false);
  EXPECT_EQ(Shape(m), (std::vector<std::string>{"2", "1"}));

  // Dropped right below a closed folder or a plain row, a row gains no parent.
  m.AddRow("4");
  m.MoveRow(2, 1);
  EXPECT_EQ(Shape(m), (std::vector<std::string>{"2", "4", "1"}));
}

TEST_F(ListFixture, CellAttributes) {
  m.SetCellBold(0, 2, true);
  m.SetCellType(0, 0, CellType::CheckBox);
  m.SetCellCheck(0, 0, true);
  m.SetCellType(1, 3, CellType::Editable);
  m.SetCellAlignment(1, 3, CellAlign::Right);
  m.SetCellAlignmentOffset(1, 3, 22);
  m.SetCellTag(2, 0, "s");
  EXPECT_TRUE(m.CellBold(0, 2));
  EXPECT_FALSE(m.CellBold(0, 3));
  EXPECT_EQ(m.CellTypeOf(0, 0), CellType::CheckBox);
  EXPECT_TRUE(m.CellCheck(0, 0));
  EXPECT_EQ(m.CellTypeOf(1, 3), CellType::Editable);
  EXPECT_EQ(m.CellAlignment(1, 3), CellAlign::Right);
  EXPECT_EQ(m.CellAlignmentOffset(1, 3), 22);
  EXPECT_EQ(m.CellTag(2, 0), "s");
  m.SetCellTag(2, 0, "");
  EXPECT_EQ(m.CellTag(2, 0), "");
  // Columns beyond the column count still hold what is written.
  m.SetCell(3, 7, "far");
  EXPECT_EQ(m.Cell(3, 7), "far");
  EXPECT_EQ(m.Cell(3, 0), "3");
}

TEST_F(ListFixture, SelectionFollowsRows) {
  std::vector<int> changes;
  m.on_selection_changed = [&] { changes.push_back(m.ListIndex()); };
  m.SetListIndex(2);
  EXPECT_EQ(m.ListIndex(), 2);
  EXPECT_EQ(m.SelCount(), 1);
  m.SetSelected(3, true);
  EXPECT_EQ(m.SelCount(), 2);
  m.SetExpanded(0, true);  // rows below shift, their selection with them
  EXPECT_TRUE(m.Selected(5));
  EXPECT_TRUE(m.Selected(6));
  EXPECT_EQ(m.ListIndex(), 5);
  m.RemoveRow(5);
  EXPECT_EQ(m.SelCount(), 1);
  EXPECT_EQ(m.ListIndex(), 5);  // the former row 3
  EXPECT_EQ(m.Cell(5, 0), "3");
  m.SetListIndex(1);  // select a child, then collapse its parent
  m.SetExpanded(0, false);
  EXPECT_EQ(m.SelCount(), 0);
  EXPECT_EQ(m.ListIndex(), -1);
  m.SetListIndex(0);
  m.ClearSelection();
  EXPECT_EQ(m.SelCount(), 0);
  EXPECT_EQ(changes.size(), 7u);
}

TEST_F(ListFixture, HookThatExpandsAChildNests) {
  // A hook may expand a folder child it just added; both land in place.
  m.on_expand = [this](int row) {
    if (m.Depth(row) == 0) {
      int a = m.AddFolder("a");
      m.AddRow("b");
      m.SetExpanded(a, true);
      m.AddRow("c");
    } else {
      m.AddRow("a1");
      m.AddRow("a2");
    }
  };
  m.SetExpanded(1, true);
  EXPECT_EQ(Column0(m), (std::vector<std::string>{"0", "1", "a", "a1", "a2", "b", "c", "2", "3"}));
  EXPECT_EQ(m.Depth(3), 2);
  EXPECT_EQ(m.Depth(6), 1);
}

// Random operations against a reference tree; the flat rows must always be
// the depth-first walk of the expanded tree.
TEST(RowModelSort, ByColumnTextWithChildrenAndSelection) {
  RowModel m;
  m.SetColumnCount(2);
  for (auto [a, b] : std::vector<std::pair<std::string, std::string>>{
           {"000002", "0x0100"}, {"000000", "0xFFFF"}, {"000001", "0x0040"}, {"000003", "0x0040"}, {"000004", "0x10000"}}) {
    m.AddRow({a, b});
  }
  m.SetListIndex(0);
  m.SortByColumn(1, true);
  // Text order: a longer address lands among the four-digit ones; equal
  // texts keep their order.
  EXPECT_EQ(Column0(m), (std::vector<std::string>{"000001", "000003", "000002", "000004", "000000"}));
  EXPECT_EQ(m.ListIndex(), 2);
  EXPECT_EQ(m.Cell(2, 1), "0x0100");
  m.SortByColumn(0, true);
  EXPECT_EQ(Column0(m), (std::vector<std::string>{"000000", "000001", "000002", "000003", "000004"}));
  m.SortByColumn(0, false);
  EXPECT_EQ(Column0(m), (std::vector<std::string>{"000004", "000003", "000002", "000001", "000000"}));
  m.SortByColumn(7, true);  // no such column: nothing moves
  EXPECT_EQ(m.Cell(0, 0), "000004");

  // A folder keeps its children below it.
  RowModel t;
  t.AddRow("b");
  const int folder = t.AddFolder("c");
  t.on_expand = [&](int) { t.AddRow("a-child"); };
  t.SetExpanded(folder, true);
  t.AddRow("a");
  t.SortByColumn(0, true);
  EXPECT_EQ(Column0(t), (std::vector<std::string>{"a", "b", "c", "a-child"}));
  EXPECT_EQ(t.Depth(3), 1);
}

TEST(RowModelRandom, FlatNumberingMatchesTree) {
  struct Node {
    std::string name;
    bool expanded = false;
    std::vector<Node> children;
  };
  RowModel m;
  m.SetColumnCount(2);
  std::vector<Node> roots;
  int next_id = 0;
  auto child_count = [](const std::string& name) { return static_cast<int>(std::hash<std::string>{}(name) % 4); };
  m.on_expand = [&](int row) {
    std::string name = m.Cell(row, 0);
    for (int j = 0; j < child_count(name); ++j) m.AddFolder(name + "." + std::to_string(j));
  };
  std::function<void(std::vector<Node>&, std::vector<std::pair<std::string, int>>&, int)> flatten =
      [&](std::vector<Node>& nodes, std::vector<std::pair<std::string, int>>& out, int depth) {
        for (Node& n : nodes) {
          out.push_back({n.name, depth});
          if (n.expanded) flatten(n.children, out, depth + 1);
        }
      };
  // Finds the node shown at flat row `row`.
  std::function<Node*(std::vector<Node>&, int&, std::vector<Node>**, size_t*)> locate =
      [&](std::vector<Node>& nodes, int& row, std::vector<Node>** owner, size_t* index) -> Node* {
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (row == 0) {
        *owner = &nodes;
        *index = i;
        return &nodes[i];
      }
      --row;
      if (nodes[i].expanded)
        if (Node* n = locate(nodes[i].children, row, owner, index)) return n;
    }
    return nullptr;
  };

  // Moves, done on the tree: take the node out, then list the places that
  // the gap before flat row `to` can mean, from the deepest (first child of
  // an open node just above) up through the ancestors of the row above, down
  // to the level of the row below. The node lands at the place nearest its
  // old depth.
  struct Shown {
    Node* node;
    std::vector<Node>* owner;
    size_t index;
    int depth;
    int parent;  // entry of the parent node, -1 at the top
  };
  std::function<void(std::vector<Node>&, int, int, std::vector<Shown>&)> list_shown =
      [&](std::vector<Node>& nodes, int depth, int parent, std::vector<Shown>& out) {
        for (size_t i = 0; i < nodes.size(); ++i) {
          out.push_back({&nodes[i], &nodes, i, depth, parent});
          if (nodes[i].expanded) list_shown(nodes[i].children, depth + 1, static_cast<int>(out.size()) - 1, out);
        }
      };
  int changed_level = 0, inside_folders = 0;
  auto move_in_tree = [&](int from, int to) {
    std::vector<Shown> before;
    list_shown(roots, 0, -1, before);
    const Shown& f = before[static_cast<size_t>(from)];
    int old_depth = f.depth;
    Node moving = std::move(*f.node);
    f.owner->erase(f.owner->begin() + static_cast<long>(f.index));
    std::vector<Shown> rest;
    list_shown(roots, 0, -1, rest);
    int gap = std::clamp(to, 0, static_cast<int>(rest.size()));
    int below_depth = gap < static_cast<int>(rest.size()) ? rest[static_cast<size_t>(gap)].depth : 0;
    struct Place {
      std::vector<Node>* owner;
      size_t index;
      int depth;
    };
    std::vector<Place> places;
    if (gap == 0) places.push_back({&roots, 0, 0});
    if (gap > 0) {
      const Shown& above = rest[static_cast<size_t>(gap - 1)];
      if (above.node->expanded) places.push_back({&above.node->children, 0, above.depth + 1});
      for (int a = gap - 1; a >= 0 && rest[static_cast<size_t>(a)].depth >= below_depth;
           a = rest[static_cast<size_t>(a)].parent) {
        const Shown& s = rest[static_cast<size_t>(a)];
        places.push_back({s.owner, s.index + 1, s.depth});
      }
    }
    const Place* best = &places.front();
    for (const Place& p : places)
      if (std::abs(p.depth - old_depth) < std::abs(best->depth - old_depth)) best = &p;
    if (best->depth != old_depth) ++changed_level;
    if (best->depth > 0 && old_depth > 0) ++inside_folders;
    best->owner->insert(best->owner->begin() + static_cast<long>(best->index), std::move(moving));
  };

  std::mt19937 rng(1234);
  int moves = 0;
  for (int step = 0; step < 3000; ++step) {
    int count = m.RowCount();
    int op = static_cast<int>(rng() % 7);
    if (count == 0) op = 0;
    int row = count ? static_cast<int>(rng() % count) : 0;
    std::vector<Node>* owner = nullptr;
    size_t index = 0;
    int walk = row;
    Node* node = count ? locate(roots, walk, &owner, &index) : nullptr;
    switch (op) {
      case 0: {  // append a top-level folder
        std::string name = "n" + std::to_string(next_id++);
        m.AddFolder(name);
        roots.push_back(Node{name, false, {}});
        break;
      }
      case 1:
      case 2:  // expand or toggle
        if (!node->expanded) {
          node->expanded = true;
          node->children.clear();
          for (int j = 0; j < child_count(node->name); ++j)
            node->children.push_back(Node{node->name + "." + std::to_string(j), false, {}});
          m.SetExpanded(row, true);
        } else {
          node->expanded = false;
          m.SetExpanded(row, false);
        }
        break;
      case 3:  // remove a row with whatever is open below it
        owner->erase(owner->begin() + static_cast<long>(index));
        m.RemoveRow(row);
        break;
      case 4:  // insert a top-level folder before a top-level row
        if (m.Depth(row) == 0) {
          std::string name = "i" + std::to_string(next_id++);
          m.InsertFolder(row, name, 0);
          roots.insert(roots.begin() + static_cast<long>(index), Node{name, false, {}});
        }
        break;
      case 5:
      case 6: {  // move a row with what is open below it, now and then past the end
        int n = 1 + m.DescendantCount(row);
        int to = static_cast<int>(rng() % static_cast<unsigned>(count - n + 2));
        move_in_tree(row, to);
        m.MoveRow(row, to);
        ++moves;
        break;
      }
    }
    std::vector<std::pair<std::string, int>> expected;
    flatten(roots, expected, 0);
    ASSERT_EQ(static_cast<int>(expected.size()), m.RowCount()) << "step " << step;
    for (int r = 0; r < m.RowCount(); ++r) {
      ASSERT_EQ(m.Cell(r, 0), expected[r].first) << "step " << step << " row " << r;
      ASSERT_EQ(m.Depth(r), expected[r].second) << "step " << step << " row " << r;
    }
  }
  // Moves across levels and within folders both happened.
  EXPECT_GT(moves, 500);
  EXPECT_GT(changed_level, 50);
  EXPECT_GT(inside_folders, 50);
  std::printf("row model random: %d moves, %d across levels, %d within folders, %d rows at the end\n", moves,
              changed_level, inside_folders, m.RowCount());
}

TEST(RowModelMemory, BytesPerRowIsSmall) {
  // Reported figure: a four-column row with short texts.
  size_t bytes = RowModel::BytesPerRow(4);
  std::printf("row model: %zu bytes per four-column row\n", bytes);
  EXPECT_LE(bytes, 256u);
}

}  // namespace
}  // namespace plomar::ui
