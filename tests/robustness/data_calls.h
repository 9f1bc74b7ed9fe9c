// The table of database calls of the sweep: every field-value, occurrence and
// name call, each run with one argument pattern, one pointer left null at a
// time, or a null error block.
#pragma once

#include <string>
#include <vector>

#include "sweep.h"

namespace vq34sweep {

// One argument pattern: record, field, counts, occurrence range, data type.
struct Pattern {
    std::string name;
    int32_t recid;
    int32_t ftag;
    int16_t count;
    int16_t first, last;
    int16_t type;
    bool valid = false;  // every argument sound (the call may succeed)
};

// Buffers sized for a pattern: every count the pattern names fits.
struct Buffers {
    explicit Buffers(const Pattern& p);
    void reset();  // back to the starting contents
    int n;                  // entries of every list
    size_t slot;            // bytes per value slot
    std::vector<int32_t> ftags;
    std::vector<int16_t> types;
    std::vector<DA_RECID_PAIR> pairs;
    std::vector<ERRBLOCK> occ_eb;
    std::vector<int32_t> ids;
    std::vector<const char*> names;
    std::vector<void*> ptrs;
    std::vector<int32_t> tags64;
    std::vector<int16_t> list16;
    std::vector<uint8_t> bytes;
    Field values;           // n slots, zero-filled (variable texts: null text, length 0)
    Field block;            // name blocks, 770 bytes or more
    Field names_out;        // GETFLDNAMS name blocks

private:
    Pattern pat_;
};

struct Ctx {
    const Pattern& pat;
    Buffers& b;
    ERRBLOCK* eb;
    unsigned nullmask;  // bit i: pointer argument i is given as null
    template <class T> T* P(int i, T* p) const { return ((nullmask >> i) & 1u) ? nullptr : p; }
};

struct DataCall {
    const char* name;
    int pointers;                      // pointer arguments besides the error block
    bool has_eb;                       // takes an error block
    void (*run)(Ctx&, int32_t* ret);   // *ret: the call's result where it has one
};

const std::vector<DataCall>& data_calls();
std::vector<Pattern> hostile_patterns();

// Runs every call with every pattern and every null pointer; `check` judges
// each (the error block after the call, the result, whether eb was given).
struct Outcome {
    const DataCall& call;
    const Pattern& pat;
    unsigned nullmask;
    bool eb_given;
    ERRBLOCK eb;
    int32_t ret;
    int32_t last_error;
};
void sweep_data_calls(const std::vector<Pattern>& patterns, const std::function<void(const Outcome&)>& check);

}  // namespace vq34sweep
