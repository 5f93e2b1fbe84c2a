// The ordered tree: insertion, removal, walks, leaves, MakeRoot and copies.
#include "foundation/containers/Tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {
using Node = CZuTree<std::string>;

// A with children B, C; B with children D, E.
struct TreeFixture : ::testing::Test
{
    void SetUp() override
    {
        a = new Node("A");
        b = new Node("B");
        c = new Node("C");
        d = new Node("D");
        e = new Node("E");
        a->InsertChild(b);
        a->InsertChild(c);
        b->InsertChild(d);
        b->InsertChild(e);
    }
    void TearDown() override { delete a; }

    static std::string Walk(Node* start, int order)
    {
        std::string seen;
        for (Node* pos = start; pos;)
            seen += Node::GetNext(pos, order)->GetValue();
        return seen;
    }
    static std::string Shape(const Node* n)
    {
        std::string s = n->GetValue();
        if (n->GetChildCount()) {
            s += "(";
            for (int64_t i = 0; i < n->GetChildCount(); ++i)
                s += Shape(n->GetChild(i));
            s += ")";
        }
        return s;
    }

    Node *a, *b, *c, *d, *e;
};

TEST_F(TreeFixture, Walks)
{
    EXPECT_EQ(Walk(a, 0), "ABDEC");
    EXPECT_EQ(Walk(d, 1), "DEBCA");
    EXPECT_EQ(Walk(a->LeftmostLeaf(), 1), "DEBCA");
    EXPECT_EQ(Walk(d, 0), "DEC"); // the walk goes on through the whole tree
    Node* pos = a;
    EXPECT_EQ(Node::GetNext(pos, 2), a);
    EXPECT_EQ(pos, nullptr);
    EXPECT_EQ(a->GetNodeCount(), 5);
    EXPECT_EQ(e->GetRoot(), a);
}

TEST_F(TreeFixture, Leaves)
{
    CArrayEx<Node*> leaves;
    leaves.Add(a);
    a->GetLeaves(leaves);
    ASSERT_EQ(leaves.GetSize(), 3);
    EXPECT_EQ(leaves[0], d);
    EXPECT_EQ(leaves[1], e);
    EXPECT_EQ(leaves[2], c);
    c->GetLeaves(leaves);
    ASSERT_EQ(leaves.GetSize(), 1);
    EXPECT_EQ(leaves[0], c);
}

TEST_F(TreeFixture, MakeRootKeepsTheRootObject)
{
    CArrayEx<std::string> removed;
    b->MakeRoot(&removed);
    b = nullptr; // deleted
    ASSERT_EQ(removed.GetSize(), 2);
    EXPECT_EQ(removed[0], "A");
    EXPECT_EQ(removed[1], "C");
    EXPECT_EQ(Shape(a), "B(DE)");
    EXPECT_EQ(d->GetParent(), a);
    EXPECT_EQ(a->GetParent(), nullptr);
}

TEST_F(TreeFixture, InsertLevelAndCopy)
{
    Node* level = b->InsertLevel("L");
    EXPECT_EQ(Shape(a), "A(B(L(DE))C)");
    EXPECT_EQ(d->GetParent(), level);
    Node copy(*a);
    EXPECT_EQ(Shape(&copy), Shape(a));
    copy.GetChild(0)->SetValue("X");
    EXPECT_EQ(Shape(a), "A(B(L(DE))C)");
    EXPECT_EQ(copy.GetChild(0)->GetParent(), &copy);

    *b = *level; // assigning a subtree of itself
    EXPECT_EQ(Shape(a), "A(L(DE)C)");
    EXPECT_EQ(b->GetParent(), a);
    EXPECT_EQ(b->GetChild(0)->GetParent(), b);
}

TEST_F(TreeFixture, RemoveChildAt)
{
    EXPECT_THROW(a->RemoveChildAt(2), CInvalidArgException);
    EXPECT_EQ(Shape(a), "A(B(DE)C)");
    Node* removed = a->RemoveChildAt(0);
    EXPECT_EQ(removed, b);
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(Shape(a), "A(C)");
    delete removed;
    Node refused("bad"); // a refused child stays the caller's
    EXPECT_THROW(a->InsertChild(&refused, -2), CInvalidArgException);
    EXPECT_EQ(refused.GetParent(), nullptr);
}

TEST(Tree, SingleRoot)
{
    Node root("R");
    Node* pos = &root;
    EXPECT_EQ(Node::GetNext(pos, 0), &root);
    EXPECT_EQ(pos, nullptr);
    CArrayEx<Node*> leaves;
    root.GetLeaves(leaves);
    ASSERT_EQ(leaves.GetSize(), 1);
    EXPECT_EQ(leaves[0], &root);
    CArrayEx<std::string> removed;
    root.MakeRoot(&removed);
    EXPECT_EQ(removed.GetSize(), 0);
    EXPECT_EQ(root.GetValue(), "R");
}

TEST(Tree, InsertPastTheEndLeavesNullSlots)
{
    int destroyed = 0;
    struct Counted
    {
        int* counter = nullptr;
        Counted() = default;
        explicit Counted(int* c) : counter(c) {}
        Counted(const Counted&) = default;
        Counted& operator=(const Counted&) = default;
        ~Counted()
        {
            if (counter) ++*counter;
        }
    };
    auto* parent = new CZuTree<Counted>();
    parent->InsertChild(new CZuTree<Counted>(Counted(&destroyed)));
    parent->InsertChild(new CZuTree<Counted>(Counted(&destroyed)));
    destroyed = 0; // temporaries
    EXPECT_EQ(parent->InsertChild(new CZuTree<Counted>(Counted(&destroyed)), 5), 5);
    destroyed = 0;
    EXPECT_EQ(parent->GetChildCount(), 6);
    EXPECT_EQ(parent->GetChild(3), nullptr);
    EXPECT_EQ(parent->GetNodeCount(), 4);
    delete parent;
    EXPECT_EQ(destroyed, 3);
}
// Random shapes (null slots included) torn down every way a tree goes: deleting the root,
// emptying it with RemoveChildren, assigning another tree over it, MakeRoot of a node. Every node
// value made is destroyed exactly once (AddressSanitizer reports a node freed twice or used after
// it was freed, the leak check a node never freed).
TEST(Tree, EveryWayOfTearingDownDestroysEachNodeOnce)
{
    struct Counted
    {
        int* live = nullptr;
        Counted() = default;
        explicit Counted(int* l) : live(l) { ++*live; }
        Counted(const Counted& o) : live(o.live)
        {
            if (live) ++*live;
        }
        Counted& operator=(const Counted& o)
        {
            if (live) --*live;
            live = o.live;
            if (live) ++*live;
            return *this;
        }
        ~Counted()
        {
            if (live) --*live;
        }
    };
    using CNode = CZuTree<Counted>;
    std::mt19937 rng(7);
    int live = 0;
    // A random tree below parent: up to depth levels, up to four children a node, sometimes placed
    // past the end (null slots between).
    auto grow = [&](auto& self, CNode* parent, int depth) -> void {
        if (depth == 0) return;
        const int n = static_cast<int>(rng() % 5);
        for (int i = 0; i < n; ++i) {
            auto* child = new CNode(Counted(&live));
            if (rng() % 6 == 0)
                parent->InsertChild(child, parent->GetChildCount() + 1 + static_cast<int64_t>(rng() % 3));
            else
                parent->InsertChild(child, rng() % 4 == 0 ? 0 : -1);
            self(self, child, depth - 1);
        }
    };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        auto* root = new CNode(Counted(&live));
        grow(grow, root, 1 + round % 6);
        ASSERT_EQ(live, root->GetNodeCount());
        switch (round % 4) {
        case 0: break;
        case 1:
            root->RemoveChildren();
            EXPECT_EQ(root->GetChildCount(), 0);
            EXPECT_EQ(live, 1);
            root->RemoveChildren(); // an empty node stays empty
            EXPECT_EQ(live, 1);
            break;
        case 2: {
            CNode other{Counted(&live)};
            grow(grow, &other, 3);
            *root = other;
            EXPECT_EQ(live, root->GetNodeCount() + other.GetNodeCount());
            break;
        }
        case 3: {
            CNode* node = root;
            while (node->GetChildCount() > 0 && node->GetChild(node->GetChildCount() - 1))
                node = node->GetChild(node->GetChildCount() - 1);
            const int64_t kept = node == root ? root->GetNodeCount() : node->GetNodeCount();
            node->MakeRoot(nullptr);
            EXPECT_EQ(live, kept);
            break;
        }
        }
        delete root;
        EXPECT_EQ(live, 0);
    }
}

// Random edits of a tree (appends, insertions below and past the end, removals, new levels,
// emptying, copies, walks) compared after each step with a plain model of the same tree kept in
// vectors: the child slots of the nodes (the first one inside the node, more in a block that
// grows) must hold what the model holds, null slots included, and every child must name its
// parent.
TEST(Tree, ChildSlotsFollowAPlainModelThroughRandomEdits)
{
    struct Model
    {
        std::string value;
        std::vector<std::unique_ptr<Model>> kids; // null: an empty slot
    };
    auto modelShape = [](auto& self, const Model& m) -> std::string {
        std::string s = m.value;
        if (!m.kids.empty()) {
            s += "(";
            for (const auto& k : m.kids)
                s += k ? self(self, *k) : std::string("_");
            s += ")";
        }
        return s;
    };
    auto treeShape = [](auto& self, const Node& n) -> std::string {
        std::string s = n.GetValue();
        if (n.GetChildCount()) {
            s += "(";
            for (int64_t i = 0; i < n.GetChildCount(); ++i) {
                const Node* c = n.GetChild(i);
                if (c && c->GetParent() != &n) return "parent of " + c->GetValue() + " wrong";
                s += c ? self(self, *c) : std::string("_");
            }
            s += ")";
        }
        return s;
    };
    auto modelCount = [](auto& self, const Model& m) -> int64_t {
        int64_t n = 1;
        for (const auto& k : m.kids)
            if (k) n += self(self, *k);
        return n;
    };
    auto modelWalk = [](auto& self, const Model& m, std::string& out) -> void {
        out += m.value;
        for (const auto& k : m.kids)
            if (k) self(self, *k, out);
    };
    // The nodes of both in pre-order (null slots skipped), pairwise.
    auto collect = [](auto& self, Node* n, Model* m, std::vector<std::pair<Node*, Model*>>& out) -> void {
        out.emplace_back(n, m);
        for (int64_t i = 0; i < n->GetChildCount(); ++i)
            if (n->GetChild(i)) self(self, n->GetChild(i), m->kids[static_cast<size_t>(i)].get(), out);
    };

    std::mt19937 rng(11);
    int made = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        auto root = std::make_unique<Node>("r");
        Model model{"r", {}};
        for (int step = 0; step < 120; ++step) {
            std::vector<std::pair<Node*, Model*>> nodes;
            collect(collect, root.get(), &model, nodes);
            auto [n, m] = nodes[rng() % nodes.size()];
            const int64_t count = n->GetChildCount();
            const std::string name = std::to_string(++made % 100);
            switch (rng() % 10) {
            case 0:
            case 1:
            case 2:
            case 3:
                n->InsertChild(new Node(name));
                m->kids.push_back(std::make_unique<Model>(Model{name, {}}));
                break;
            case 4: {
                const int64_t at = static_cast<int64_t>(rng() % static_cast<uint32_t>(count + 4));
                EXPECT_EQ(n->InsertChild(new Node(name), at), at);
                auto kid = std::make_unique<Model>(Model{name, {}});
                if (at < count) {
                    m->kids.insert(m->kids.begin() + at, std::move(kid));
                } else {
                    m->kids.resize(static_cast<size_t>(at) + 1);
                    m->kids[static_cast<size_t>(at)] = std::move(kid);
                }
                break;
            }
            case 5:
            case 6:
                if (count > 0) {
                    const int64_t at = static_cast<int64_t>(rng() % static_cast<uint32_t>(count));
                    Node* out = n->RemoveChildAt(at);
                    if (out) {
                        EXPECT_EQ(out->GetParent(), nullptr);
                    }
                    delete out;
                    m->kids.erase(m->kids.begin() + at);
                }
                EXPECT_THROW(n->RemoveChildAt(n->GetChildCount()), CInvalidArgException);
                EXPECT_THROW(n->GetChild(n->GetChildCount()), CInvalidArgException);
                EXPECT_THROW(n->GetChild(-1), CInvalidArgException);
                break;
            case 7: {
                n->InsertLevel(name);
                auto level = std::make_unique<Model>(Model{name, std::move(m->kids)});
                m->kids.clear();
                m->kids.push_back(std::move(level));
                break;
            }
            case 8:
                if (rng() % 4 == 0) {
                    n->RemoveChildren();
                    m->kids.clear();
                }
                break;
            case 9: {
                // A copy has the same shape and is independent; assigning it back changes nothing.
                Node copy(*n);
                ASSERT_EQ(treeShape(treeShape, copy), modelShape(modelShape, *m));
                *n = copy;
                break;
            }
            }
            ASSERT_EQ(treeShape(treeShape, *root), modelShape(modelShape, model));
            ASSERT_EQ(root->GetNodeCount(), modelCount(modelCount, model));
            std::string walked, expected;
            for (Node* pos = root.get(); pos;)
                walked += Node::GetNext(pos, 0)->GetValue();
            modelWalk(modelWalk, model, expected);
            ASSERT_EQ(walked, expected);
        }
    }
}
} // namespace

namespace {
// A random tree for the teardown tests: up to depth levels below parent, a few children a node,
// sometimes many (blocks of several sizes, one of them the size of a node) or placed past the end
// (null slots between), now and then a long chain of only children. Each value made is the
// pre-order number of its node; made counts the nodes.
template <typename Node> void GrowRandom(std::mt19937& rng, Node* parent, int depth, int& made)
{
    if (depth == 0) return;
    const uint32_t kind = rng() % 16;
    const int n = kind == 0 ? 3 + static_cast<int>(rng() % 12) : static_cast<int>(rng() % 3);
    for (int i = 0; i < n; ++i) {
        auto* child = new Node(made++);
        if (kind == 1 && i == 0)
            parent->InsertChild(child, 3); // from no slots, a block of four
        else if (rng() % 8 == 0)
            parent->InsertChild(child, parent->GetChildCount() + 1 + static_cast<int64_t>(rng() % 3));
        else
            parent->InsertChild(child);
        if (kind == 2) {
            Node* at = child;
            for (int k = 0; k < 40; ++k) {
                auto* next = new Node(made++);
                at->InsertChild(next);
                at = next;
            }
        }
        GrowRandom(rng, child, depth - 1, made);
    }
}

// Deletes the subtree below node one node at a time, the deepest last child first: the reference
// for what a whole teardown must leave behind.
template <typename Node> void DeleteOneByOne(Node* node)
{
    while (node->GetChildCount() > 0) {
        Node* last = node->RemoveChildAt(node->GetChildCount() - 1);
        if (!last) continue;
        DeleteOneByOne(last);
        delete last;
    }
}

template <typename Node> void PreOrder(const Node* node, std::vector<int>& out)
{
    out.push_back(static_cast<int>(node->GetValue()));
    for (int64_t i = 0; i < node->GetChildCount(); ++i)
        if (const Node* c = node->GetChild(i)) PreOrder(c, out);
}

// The blocks that a teardown gives back to the thread's lists, and the blocks taken again when as
// many nodes and child blocks are made afterwards.
struct CTeardownCounts
{
    int64_t kept = 0;
    int64_t reused = 0;
    bool operator==(const CTeardownCounts&) const = default;
};
} // namespace

// Trees whose values have no destructor go in one walk without recursion: deleting the root,
// emptying it, emptying it with a release of each value, assigning over it and MakeRoot give back
// as many blocks as deleting the same tree one node at a time, with the thread's lists on and off,
// and the blocks given back are taken again (AddressSanitizer reports a block freed twice or lost,
// the leak check a node never freed). The release sees every dropped value once, in pre-order.
TEST(Tree, WholeTeardownsGiveBackWhatOneByOneDeletionDoes)
{
    using INode = CZuTree<int>;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const bool pooled = round % 5 != 4;
        const bool wasOn = ZuSetBlockPoolEnabled(pooled);
        auto run = [&](bool whole) {
            std::mt19937 rng(static_cast<uint32_t>(round) * 7919u + 1u);
            int made = 0;
            auto* root = new INode(made++);
            GrowRandom(rng, root, 1 + round % 7, made);
            std::vector<int> expected, released;
            PreOrder(root, expected);
            const CZuBlockPoolStats before = ZuGetBlockPoolStats();
            if (!whole) {
                DeleteOneByOne(root);
                delete root;
            } else {
                switch (round % 4) {
                case 0: delete root; break;
                case 1:
                    root->RemoveChildren([&](int& v) { released.push_back(v); });
                    EXPECT_EQ(root->GetChildCount(), 0);
                    expected.erase(expected.begin());
                    EXPECT_EQ(released, expected);
                    delete root;
                    break;
                case 2: {
                    INode other(-1);
                    *root = other; // the whole old subtree goes
                    EXPECT_EQ(root->GetNodeCount(), 1);
                    delete root;
                    break;
                }
                case 3:
                    root->RemoveChildren();
                    EXPECT_EQ(root->GetChildCount(), 0);
                    root->MakeRoot(nullptr); // a root stays as it is
                    delete root;
                    break;
                }
            }
            const CZuBlockPoolStats after = ZuGetBlockPoolStats();
            // As many nodes again take the blocks back.
            std::vector<std::unique_ptr<INode>> again;
            for (int i = 0; i < made; ++i)
                again.push_back(std::make_unique<INode>(i));
            CTeardownCounts c;
            c.kept = static_cast<int64_t>(after.kept) - static_cast<int64_t>(before.kept);
            c.reused = static_cast<int64_t>(ZuGetBlockPoolStats().reused - after.reused);
            return c;
        };
        const CTeardownCounts whole = run(true);
        const CTeardownCounts each = run(false);
        EXPECT_EQ(whole, each);
        if (!pooled) {
            EXPECT_EQ(whole.kept, 0);
        }
        ZuSetBlockPoolEnabled(wasOn);
    }
}

// Values with a destructor die after their children, children in order, every way a subtree goes.
TEST(Tree, ValuesDieChildrenFirstInOrder)
{
    static std::vector<int> deaths;
    struct CNoted
    {
        int id = -1;
        CNoted() = default;
        CNoted(int i) : id(i) {}
        CNoted(const CNoted&) = default;
        CNoted& operator=(const CNoted&) = default;
        ~CNoted()
        {
            if (id >= 0) deaths.push_back(id);
        }
        explicit operator int() const { return id; }
    };
    using NNode = CZuTree<CNoted>;
    auto postOrder = [](auto& self, const NNode* n, std::vector<int>& out) -> void {
        for (int64_t i = 0; i < n->GetChildCount(); ++i)
            if (const NNode* c = n->GetChild(i)) self(self, c, out);
        out.push_back(n->GetValue().id);
    };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::mt19937 rng(static_cast<uint32_t>(round) + 5u);
        int made = 0;
        auto* root = new NNode(CNoted(made++));
        GrowRandom(rng, root, 1 + round % 6, made);
        std::vector<int> expected;
        postOrder(postOrder, root, expected);
        deaths.clear();
        if (round % 2 == 0) {
            delete root;
        } else {
            expected.pop_back(); // the root's value stays
            root->RemoveChildren();
            EXPECT_EQ(deaths, expected);
            deaths.clear();
            delete root;
            expected = {0};
        }
        EXPECT_EQ(deaths, expected);
    }
}
