#include "afx/afxcoll.h"

#include "assert_counter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// ---- Element values for every element type ----------------------------------------------

struct CThing : public CObject {};
CThing g_things[64];

// Distinct, non-zero values of every element type for i from 0 to 63.
template <class T>
T Value(int i) {
    if constexpr (std::is_same_v<T, CString>) {
        CString s;
        s.Format("value %d", i);
        return s;
    } else if constexpr (std::is_same_v<T, CObject*>) {
        return &g_things[i];
    } else if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<T>(static_cast<std::uintptr_t>(i + 1) * 16);
    } else {
        return static_cast<T>(std::numeric_limits<T>::max() - static_cast<T>(i));
    }
}

// ---- Arrays -----------------------------------------------------------------------------

template <class ARRAY>
class ArrayTest : public ::testing::Test {
protected:
    using Element = std::remove_cvref_t<decltype(std::declval<ARRAY&>().ElementAt(0))>;
    static Element V(int i) { return Value<Element>(i); }

    // The array's elements as indexes of V(), -1 for a zero element, -2 for another.
    static std::vector<int> Contents(const ARRAY& a) {
        std::vector<int> out;
        for (int i = 0; i < a.GetSize(); ++i) {
            int found = a.GetAt(i) == Element() ? -1 : -2;
            for (int k = 0; k < 64 && found == -2; ++k)
                if (a.GetAt(i) == V(k))
                    found = k;
            out.push_back(found);
        }
        return out;
    }
    static void Fill(ARRAY& a, std::initializer_list<int> values) {
        a.RemoveAll();
        for (int v : values)
            a.Add(V(v));
    }
};

using ArrayTypes = ::testing::Types<CByteArray, CWordArray, CDWordArray, CUIntArray, CPtrArray,
                                    CObArray, CStringArray>;
TYPED_TEST_SUITE(ArrayTest, ArrayTypes);

using V = std::vector<int>;

TYPED_TEST(ArrayTest, AddSetAndIndex) {
    TypeParam a;
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.GetUpperBound(), -1);
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.Add(this->V(0)), 0);
    EXPECT_EQ(a.Add(this->V(1)), 1);
    EXPECT_EQ(a.Add(this->V(2)), 2);
    EXPECT_EQ(a.GetUpperBound(), 2);
    a.SetAt(1, this->V(5));
    a.ElementAt(2) = this->V(6);
    a[0] = this->V(7);
    EXPECT_EQ(this->Contents(a), (V{7, 5, 6}));
    const TypeParam& ca = a;
    EXPECT_TRUE(ca[1] == this->V(5));
    EXPECT_TRUE(ca.GetData()[2] == this->V(6));
}

TYPED_TEST(ArrayTest, SetSizeAndSetAtGrowFillWithZeros) {
    TypeParam a;
    this->Fill(a, {0, 1});
    a.SetSize(4);
    EXPECT_EQ(this->Contents(a), (V{0, 1, -1, -1}));
    a.SetSize(1);
    EXPECT_EQ(this->Contents(a), (V{0}));
    a.SetAtGrow(3, this->V(3));
    EXPECT_EQ(this->Contents(a), (V{0, -1, -1, 3}));
    a.SetSize(10, 100);
    EXPECT_EQ(a.GetSize(), 10);
    a.FreeExtra();
    EXPECT_EQ(a.GetSize(), 10);
    EXPECT_EQ(this->Contents(a)[3], 3);
    a.SetSize(0);
    EXPECT_EQ(a.GetData(), nullptr);
    a.SetAtGrow(0, this->V(9));
    a.RemoveAll();
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.GetData(), nullptr);
}

TYPED_TEST(ArrayTest, InsertAtAndRemoveAt) {
    TypeParam a;
    this->Fill(a, {0, 1, 2});
    a.InsertAt(1, this->V(8), 2);
    EXPECT_EQ(this->Contents(a), (V{0, 8, 8, 1, 2}));
    a.InsertAt(7, this->V(9));
    EXPECT_EQ(this->Contents(a), (V{0, 8, 8, 1, 2, -1, -1, 9})) << "past the end grows";
    a.RemoveAt(1, 2);
    EXPECT_EQ(this->Contents(a), (V{0, 1, 2, -1, -1, 9}));
    a.RemoveAt(5);
    a.RemoveAt(3, 2);
    EXPECT_EQ(this->Contents(a), (V{0, 1, 2}));

    TypeParam b;
    this->Fill(b, {5, 6});
    a.InsertAt(1, &b);
    EXPECT_EQ(this->Contents(a), (V{0, 5, 6, 1, 2}));
    a.InsertAt(7, &b);
    EXPECT_EQ(this->Contents(a), (V{0, 5, 6, 1, 2, -1, -1, 5, 6}));
    b.InsertAt(0, &b);
    EXPECT_EQ(this->Contents(b), (V{5, 6, 5, 6})) << "an array inserted into itself";
}

TYPED_TEST(ArrayTest, AppendAndCopy) {
    TypeParam a;
    TypeParam b;
    this->Fill(a, {0, 1});
    this->Fill(b, {2, 3, 4});
    EXPECT_EQ(a.Append(b), 2);
    EXPECT_EQ(this->Contents(a), (V{0, 1, 2, 3, 4}));
    EXPECT_EQ(b.Append(b), 3);
    EXPECT_EQ(this->Contents(b), (V{2, 3, 4, 2, 3, 4}));
    a.Copy(b);
    EXPECT_EQ(this->Contents(a), (V{2, 3, 4, 2, 3, 4}));
    a.Copy(a);
    EXPECT_EQ(a.GetSize(), 6);
    b.RemoveAll();
    EXPECT_EQ(a.GetSize(), 6) << "a copy is not shared";
}

// Bad indexes assert; the array is then left as it was and nothing outside it is read
// or written.
TYPED_TEST(ArrayTest, OutOfRangeIsRefusedOrClamped) {
    AssertCounter asserts;
    TypeParam a;
    this->Fill(a, {0, 1, 2});
    for (int index : {-1, 3, 100}) {
        EXPECT_TRUE(a.GetAt(index) == typename TestFixture::Element()) << index;
        a.SetAt(index, this->V(9));
        a.ElementAt(index) = this->V(9);
        EXPECT_EQ(asserts.Take(), AssertCounter::Expected(3)) << index;
    }
    EXPECT_EQ(this->Contents(a), (V{0, 1, 2}));
    EXPECT_TRUE(a.ElementAt(5) == typename TestFixture::Element())
        << "the scratch element starts out zero each time";
    asserts.Take();

    a.RemoveAt(1, 5);
    EXPECT_EQ(asserts.Take(), AssertCounter::Expected(1));
    EXPECT_EQ(this->Contents(a), (V{0})) << "the count is cut at the end";
    a.RemoveAt(-1);
    a.RemoveAt(1);
    a.InsertAt(-1, this->V(9));
    a.InsertAt(0, this->V(9), 0);
    a.SetAtGrow(-1, this->V(9));
    a.SetSize(-1);
    EXPECT_EQ(asserts.Take(), AssertCounter::Expected(6));
    EXPECT_EQ(this->Contents(a), (V{0}));
}

TEST(CStringArray, AddsItsOwnElementWhileGrowing) {
    CStringArray a;
    a.Add("first");
    for (int i = 0; i < 100; ++i)
        a.Add(a[0]); // a pointer into element 0, which moves as the array grows
    ASSERT_EQ(a.GetSize(), 101);
    for (int i = 0; i < a.GetSize(); ++i)
        EXPECT_STREQ(a[i], "first") << i;
    a.SetAtGrow(150, a[3]);
    a.InsertAt(0, a[150], 50);
    EXPECT_STREQ(a[0], "first");
    EXPECT_STREQ(a[200], "first");
}

TEST(CObArray, DoesNotDeleteWhatItHolds) {
    CObject* pThing = new CThing;
    {
        CObArray a;
        a.Add(pThing);
        a.RemoveAll();
        a.Add(pThing);
    }
    EXPECT_TRUE(pThing->IsKindOf(RUNTIME_CLASS(CObject)));
    delete pThing; // the sanitizer would report a double delete
}

// ---- Lists ------------------------------------------------------------------------------

template <class LIST>
class ListTest : public ::testing::Test {
protected:
    using Element = std::remove_cvref_t<decltype(std::declval<LIST&>().GetHead())>;
    static Element V(int i) { return Value<Element>(i); }

    static int IndexOf(const Element& e) {
        for (int k = 0; k < 64; ++k)
            if (e == V(k))
                return k;
        return e == Element() ? -1 : -2;
    }
    // Walks the list forward, and backward to check the links agree.
    static std::vector<int> Contents(const LIST& l) {
        std::vector<int> forward;
        for (POSITION pos = l.GetHeadPosition(); pos != NULL;)
            forward.push_back(IndexOf(l.GetNext(pos)));
        std::vector<int> backward;
        for (POSITION pos = l.GetTailPosition(); pos != NULL;)
            backward.insert(backward.begin(), IndexOf(l.GetPrev(pos)));
        EXPECT_EQ(forward, backward) << "forward and backward links disagree";
        EXPECT_EQ(static_cast<int>(forward.size()), l.GetCount());
        return forward;
    }
    static void Fill(LIST& l, std::initializer_list<int> values) {
        l.RemoveAll();
        for (int v : values)
            l.AddTail(V(v));
    }
};

using ListTypes = ::testing::Types<CPtrList, CObList, CStringList>;
TYPED_TEST_SUITE(ListTest, ListTypes);

TYPED_TEST(ListTest, AddsAtBothEnds) {
    TypeParam l;
    EXPECT_TRUE(l.IsEmpty());
    EXPECT_EQ(l.GetHeadPosition(), nullptr);
    EXPECT_EQ(l.GetTailPosition(), nullptr);
    const POSITION pos1 = l.AddTail(this->V(1));
    l.AddTail(this->V(2));
    l.AddHead(this->V(0));
    EXPECT_EQ(this->Contents(l), (V{0, 1, 2}));
    EXPECT_TRUE(l.GetHead() == this->V(0));
    EXPECT_TRUE(l.GetTail() == this->V(2));
    EXPECT_TRUE(l.GetAt(pos1) == this->V(1));
    l.SetAt(pos1, this->V(5));
    l.GetHead() = this->V(6);
    POSITION pos = l.GetTailPosition();
    l.GetPrev(pos) = this->V(7);
    EXPECT_EQ(this->Contents(l), (V{6, 5, 7}));
}

TYPED_TEST(ListTest, InsertsBeforeAndAfter) {
    TypeParam l;
    this->Fill(l, {1, 3});
    const POSITION pos3 = l.FindIndex(1);
    const POSITION pos2 = l.InsertBefore(pos3, this->V(2));
    EXPECT_TRUE(l.GetAt(pos2) == this->V(2));
    l.InsertAfter(pos3, this->V(4));
    l.InsertBefore(l.GetHeadPosition(), this->V(0));
    l.InsertBefore(NULL, this->V(10)); // NULL: at the head
    l.InsertAfter(NULL, this->V(11));  // NULL: at the tail
    EXPECT_EQ(this->Contents(l), (V{10, 0, 1, 2, 3, 4, 11}));
}

TYPED_TEST(ListTest, FindsByValueAndIndex) {
    TypeParam l;
    this->Fill(l, {1, 2, 1, 3});
    const POSITION first = l.Find(this->V(1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, l.GetHeadPosition());
    const POSITION second = l.Find(this->V(1), first);
    EXPECT_EQ(second, l.FindIndex(2));
    EXPECT_EQ(l.Find(this->V(1), second), nullptr);
    EXPECT_EQ(l.Find(this->V(9)), nullptr);
    EXPECT_EQ(l.FindIndex(3), l.GetTailPosition());
    EXPECT_EQ(l.FindIndex(4), nullptr);
    EXPECT_EQ(l.FindIndex(-1), nullptr);
}

TYPED_TEST(ListTest, RemovesAnywhere) {
    TypeParam l;
    this->Fill(l, {0, 1, 2, 3, 4});
    EXPECT_TRUE(l.RemoveHead() == this->V(0));
    EXPECT_TRUE(l.RemoveTail() == this->V(4));
    l.RemoveAt(l.FindIndex(1));
    EXPECT_EQ(this->Contents(l), (V{1, 3}));
    l.RemoveAt(l.GetHeadPosition());
    l.RemoveAt(l.GetTailPosition());
    EXPECT_EQ(this->Contents(l), V{});
    EXPECT_EQ(l.GetHeadPosition(), nullptr);
    l.AddTail(this->V(8));
    EXPECT_EQ(this->Contents(l), (V{8}));
}

TYPED_TEST(ListTest, AddsWholeLists) {
    TypeParam l;
    TypeParam other;
    this->Fill(l, {5});
    this->Fill(other, {1, 2});
    l.AddHead(&other);
    l.AddTail(&other);
    EXPECT_EQ(this->Contents(l), (V{1, 2, 5, 1, 2}));
    EXPECT_EQ(this->Contents(other), (V{1, 2}));
    other.AddTail(&other);
    EXPECT_EQ(this->Contents(other), (V{1, 2, 1, 2})) << "a list added to itself";
    other.AddHead(&other);
    EXPECT_EQ(other.GetCount(), 8);
}

TYPED_TEST(ListTest, EmptyListAndNullPositionsAreRefused) {
    AssertCounter asserts;
    TypeParam l;
    const TypeParam& cl = l;
    EXPECT_TRUE(l.RemoveHead() == typename TestFixture::Element());
    EXPECT_TRUE(l.RemoveTail() == typename TestFixture::Element());
    EXPECT_TRUE(cl.GetHead() == typename TestFixture::Element());
    EXPECT_TRUE(cl.GetTail() == typename TestFixture::Element());
    l.GetHead() = this->V(1); // goes to the scratch element
    EXPECT_EQ(asserts.Take(), AssertCounter::Expected(5));
    EXPECT_TRUE(l.IsEmpty());

    POSITION pos = NULL;
    l.GetNext(pos);
    l.GetPrev(pos);
    EXPECT_EQ(pos, nullptr);
    l.RemoveAt(NULL);
    l.SetAt(NULL, this->V(1));
    EXPECT_EQ(asserts.Take(), AssertCounter::Expected(4));
    EXPECT_TRUE(l.IsEmpty());
}

TEST(CStringList, FindComparesText) {
    CStringList l;
    l.AddTail("setup.inf");
    l.AddTail("SETUP.INF");
    CString wanted("SETUP");
    wanted += ".INF";
    EXPECT_EQ(l.Find(wanted), l.GetTailPosition());
    EXPECT_EQ(l.Find("Setup.inf"), nullptr);
}

// ---- Maps -------------------------------------------------------------------------------

TEST(MapHash, IsTheClassLibrarys) {
    const CMapStringToPtr strings;
    struct Row {
        const char* key;
        UINT hash;
    };
    const Row rows[] = {
        {"", 0},
        {"a", 97},
        {"ab", 97 * 33 + 98},
        {"\xE9", 0xFFFFFFE9u}, // bytes count as signed: -23
        {"\xE9"
         "a",
         0u - 23u * 33u + 97u}, // -662 in 32 bits
    };
    for (const Row& row : rows)
        EXPECT_EQ(strings.HashKey(row.key), row.hash) << row.key;

    const CMapWordToPtr words;
    EXPECT_EQ(words.HashKey(0x1234), 0x123u);
    EXPECT_EQ(words.HashKey(0x000F), 0u);
    const CMapPtrToPtr pointers;
    EXPECT_EQ(pointers.HashKey(reinterpret_cast<void*>(0x12345678)), 0x1234567u);
    if constexpr (sizeof(void*) == 8) {
        const auto key = static_cast<std::uintptr_t>(0x123456789ABCDEF0ULL);
        EXPECT_EQ(pointers.HashKey(reinterpret_cast<void*>(key)), 0x89ABCDEFu)
            << "the shift comes before the cut to 32 bits";
    }
}

std::vector<std::string> KeysInOrder(const CMapStringToPtr& map) {
    std::vector<std::string> keys;
    for (POSITION pos = map.GetStartPosition(); pos != NULL;) {
        CString key;
        void* value = NULL;
        map.GetNextAssoc(pos, key, value);
        keys.push_back(static_cast<LPCTSTR>(key));
    }
    return keys;
}

using Keys = std::vector<std::string>;

// Insertion order b, a, \xE9a, ab, r, A. With 17 buckets: ab -> 1 (3299 = 17 * 194 + 1),
// \xE9a -> 2 (-662 = 1 - 663 modulo 2^32 and 17), a -> 12, r -> 12 (114), b -> 13, A -> 14.
// A bucket lists its newest key first, so r comes before a.
TEST(MapOrder, StringKeysWith17Buckets) {
    CMapStringToPtr map;
    EXPECT_EQ(map.GetHashTableSize(), 17u);
    for (const char* key : {"b", "a",
                            "\xE9"
                            "a",
                            "ab", "r", "A"})
        map.SetAt(key, NULL);
    EXPECT_EQ(map.GetHashTableSize(), 17u);
    EXPECT_EQ(KeysInOrder(map), (Keys{"ab",
                                      "\xE9"
                                      "a",
                                      "r", "a", "b", "A"}));

    // Replacing a value keeps the order; removing and adding again makes a key newest.
    map["a"] = &map;
    EXPECT_EQ(KeysInOrder(map), (Keys{"ab",
                                      "\xE9"
                                      "a",
                                      "r", "a", "b", "A"}));
    EXPECT_TRUE(map.RemoveKey("r"));
    map.SetAt("r", NULL);
    map.RemoveKey("a");
    map.SetAt("a", NULL);
    EXPECT_EQ(KeysInOrder(map), (Keys{"ab",
                                      "\xE9"
                                      "a",
                                      "a", "r", "b", "A"}));
}

// With 7 buckets: \xE9a -> 0 (2^32 = 4 modulo 7, 662 = 4), b -> 0 (98), ab -> 2 (3299),
// r -> 2 (114), A -> 2 (65), a -> 6 (97).
TEST(MapOrder, StringKeysWithAnotherTableSize) {
    for (BOOL bAllocNow : {TRUE, FALSE}) {
        CMapStringToPtr map;
        map.InitHashTable(7, bAllocNow);
        EXPECT_EQ(map.GetHashTableSize(), 7u);
        for (const char* key : {"b", "a",
                                "\xE9"
                                "a",
                                "ab", "r", "A"})
            map.SetAt(key, NULL);
        EXPECT_EQ(KeysInOrder(map), (Keys{"\xE9"
                                          "a",
                                          "b", "A", "r", "ab", "a"}))
            << bAllocNow;

        // RemoveAll keeps the size for the next table.
        map.RemoveAll();
        EXPECT_EQ(map.GetStartPosition(), nullptr);
        EXPECT_EQ(map.GetHashTableSize(), 7u);
        map.SetAt("b", NULL);
        map.SetAt("r", NULL);
        EXPECT_EQ(KeysInOrder(map), (Keys{"b", "r"}));
    }
}

TEST(MapOrder, InitHashTableOnlyOnAnEmptyMap) {
    AssertCounter asserts;
    CMapStringToPtr map;
    map.SetAt("x", NULL);
    map.InitHashTable(31);
    EXPECT_EQ(asserts.Take(), AssertCounter::Expected(1));
    EXPECT_EQ(map.GetHashTableSize(), 17u);
    EXPECT_EQ(map.GetCount(), 1);

    CMapStringToPtr empty;
    empty.InitHashTable(0);
    EXPECT_EQ(asserts.Take(), AssertCounter::Expected(1));
    EXPECT_EQ(empty.GetHashTableSize(), 17u);
}

// Words: 0x05 and 0x110 share bucket 0 (0 and 17), 0x10 -> 1, 0x20 -> 2, 0xFFFF -> 15
// (4095 = 17 * 240 + 15). Pointers: 0x10 -> 1, 0x100 and 0x210 share bucket 16 (16, 33).
TEST(MapOrder, WordAndPointerKeys) {
    CMapWordToPtr words;
    for (WORD key : {0x20, 0x05, 0x110, 0x10, 0xFFFF})
        words[key] = NULL;
    std::vector<WORD> wordOrder;
    for (POSITION pos = words.GetStartPosition(); pos != NULL;) {
        WORD key = 0;
        void* value = NULL;
        words.GetNextAssoc(pos, key, value);
        wordOrder.push_back(key);
    }
    EXPECT_EQ(wordOrder, (std::vector<WORD>{0x110, 0x05, 0x10, 0x20, 0xFFFF}));

    CMapPtrToWord pointers;
    for (std::uintptr_t key : {0x100u, 0x10u, 0x210u})
        pointers[reinterpret_cast<void*>(key)] = static_cast<WORD>(key);
    std::vector<std::uintptr_t> pointerOrder;
    for (POSITION pos = pointers.GetStartPosition(); pos != NULL;) {
        void* key = NULL;
        WORD value = 0;
        pointers.GetNextAssoc(pos, key, value);
        EXPECT_EQ(value, static_cast<WORD>(reinterpret_cast<std::uintptr_t>(key)));
        pointerOrder.push_back(reinterpret_cast<std::uintptr_t>(key));
    }
    EXPECT_EQ(pointerOrder, (std::vector<std::uintptr_t>{0x10, 0x210, 0x100}));
}

// The operations every map has, over each map class.
template <class MAP, class KEY, class VALUE>
struct MapKind {
    using Map = MAP;
    using Key = KEY;
    using Value = VALUE;
};

template <class KIND>
class MapTest : public ::testing::Test {
protected:
    using Key = typename KIND::Key;
    using Value = typename KIND::Value;
    static Key K(int i) { return Value_<Key>(i); }
    static Value V(int i) { return Value_<Value>(i); }

private:
    template <class T>
    static T Value_(int i) {
        return ::Value<T>(i);
    }
};

using MapKinds =
    ::testing::Types<MapKind<CMapStringToPtr, CString, void*>,
                     MapKind<CMapStringToOb, CString, CObject*>,
                     MapKind<CMapStringToString, CString, CString>,
                     MapKind<CMapWordToPtr, WORD, void*>, MapKind<CMapWordToOb, WORD, CObject*>,
                     MapKind<CMapPtrToPtr, void*, void*>, MapKind<CMapPtrToWord, void*, WORD>>;
TYPED_TEST_SUITE(MapTest, MapKinds);

TYPED_TEST(MapTest, LookupSetRemove) {
    typename TypeParam::Map map;
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    for (int i = 0; i < 40; ++i)
        map.SetAt(this->K(i), this->V(i));
    EXPECT_EQ(map.GetCount(), 40);
    map.SetAt(this->K(3), this->V(50));
    map[this->K(4)] = this->V(51);
    EXPECT_EQ(map.GetCount(), 40);

    typename TypeParam::Value value = this->V(60);
    EXPECT_TRUE(map.Lookup(this->K(3), value));
    EXPECT_TRUE(value == this->V(50));
    EXPECT_TRUE(map.Lookup(this->K(4), value));
    EXPECT_TRUE(value == this->V(51));
    EXPECT_TRUE(map.Lookup(this->K(39), value));
    EXPECT_TRUE(value == this->V(39));
    value = this->V(60);
    EXPECT_FALSE(map.Lookup(this->K(45), value));
    EXPECT_TRUE(value == this->V(60)) << "a failed Lookup leaves the value alone";

    EXPECT_TRUE(map[this->K(46)] == typename TypeParam::Value()) << "a new key has a zero value";
    EXPECT_EQ(map.GetCount(), 41);
    EXPECT_TRUE(map.RemoveKey(this->K(46)));
    EXPECT_FALSE(map.RemoveKey(this->K(46)));
    EXPECT_EQ(map.GetCount(), 40);

    // Every association is visited once, and the current one may be removed on the way.
    int visited = 0;
    for (POSITION pos = map.GetStartPosition(); pos != NULL;) {
        typename TypeParam::Key key{};
        typename TypeParam::Value v{};
        map.GetNextAssoc(pos, key, v);
        typename TypeParam::Value again{};
        EXPECT_TRUE(map.Lookup(key, again));
        EXPECT_TRUE(again == v);
        EXPECT_TRUE(map.RemoveKey(key));
        ++visited;
    }
    EXPECT_EQ(visited, 40);
    EXPECT_TRUE(map.IsEmpty());

    map.SetAt(this->K(1), this->V(1));
    map.RemoveAll();
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_FALSE(map.Lookup(this->K(1), value));
    EXPECT_FALSE(map.RemoveKey(this->K(1)));
}

TYPED_TEST(MapTest, NullPositionIsRefused) {
    AssertCounter asserts;
    typename TypeParam::Map map;
    map.SetAt(this->K(1), this->V(1));
    POSITION pos = NULL;
    typename TypeParam::Key key = this->K(7);
    typename TypeParam::Value value = this->V(7);
    map.GetNextAssoc(pos, key, value);
    EXPECT_EQ(asserts.Take(), AssertCounter::Expected(1));
    EXPECT_TRUE(key == this->K(7));
    EXPECT_TRUE(value == this->V(7));
}

TEST(CMapStringToString, KeysAreExactAndValuesMayComeFromTheMap) {
    CMapStringToString map;
    map["Key"] = "upper";
    map["key"] = "lower";
    map.SetAt("copy", map["Key"]);
    CString value;
    EXPECT_TRUE(map.Lookup("Key", value));
    EXPECT_STREQ(value, "upper");
    EXPECT_TRUE(map.Lookup("key", value));
    EXPECT_STREQ(value, "lower");
    EXPECT_TRUE(map.Lookup("copy", value));
    EXPECT_STREQ(value, "upper");
    EXPECT_FALSE(map.Lookup("KEY", value));
    EXPECT_EQ(map.GetCount(), 3);
}

TEST(CMapStringToOb, DoesNotDeleteWhatItHolds) {
    CObject* pThing = new CThing;
    {
        CMapStringToOb map;
        map["thing"] = pThing;
        map.RemoveKey("thing");
        map["again"] = pThing;
    }
    EXPECT_TRUE(pThing->IsKindOf(RUNTIME_CLASS(CObject)));
    delete pThing;
}

} // namespace
