#pragma once

// A fixed-capacity table of numbered slots. The caller chooses the number;
// the table only checks it. It does not own what its slots point to: each
// kind of resource makes and frees its own entries.
//
// Every failure leaves its reason in the table detail text
// (reason(ReasonSlot::Table)), which the kinds' messages quote.

class IdTable {
public:
    // All slots empty. Null when the capacity is negative or memory runs out.
    static IdTable* make(int capacity);
    // Frees the table, not its entries. Null is accepted.
    static void destroy(IdTable* table);

    int capacity() const { return capacity_; }

    // 0, or -1 when the ID is out of range or already taken. entry must not
    // be null (a null slot is an empty one).
    int insert(int id, void* entry);
    // Empties the slot without freeing its entry. 0, or -1 when out of range
    // or already empty.
    int remove(int id);
    // The entry, or null. An ID out of range writes the detail text; an empty
    // slot in range empties it.
    void* lookup(int id) const;

    template <class T>
    T* lookupAs(int id) const { return static_cast<T*>(lookup(id)); }

    // Empties every slot in ID order, handing each entry with its ID to
    // `release` once its slot is free: the teardown of a kind at engine stop.
    using Release = void (*)(int id, void* entry, void* context);
    void clear(Release release, void* context = nullptr);

    IdTable(const IdTable&) = delete;
    IdTable& operator=(const IdTable&) = delete;

private:
    IdTable(int capacity, void** slots) : capacity_(capacity), slots_(slots) {}
    ~IdTable();
    bool inRange(int id) const;

    int capacity_;
    void** slots_;
};

// Capacities of the engine's tables.
constexpr int IMAGE_TABLE_CAPACITY = 1000;
constexpr int OBJECT_TABLE_CAPACITY = 1000;
constexpr int LIGHT_TABLE_CAPACITY = 1000;
constexpr int FX_EMITTER_TABLE_CAPACITY = 1000;
constexpr int CAMERA_EFFECT_TABLE_CAPACITY = 200;
constexpr int EFFECT_TABLE_CAPACITY = 1000;
constexpr int MUSIC_TABLE_CAPACITY = 50;
constexpr int FILE_WATCH_TABLE_CAPACITY = 100;
