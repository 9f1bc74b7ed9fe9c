// Between the callers' value memory (as the wire coders leave it) and the
// store's values, and the scratch memory that a reply points into.
//
// Result memory (value buffers, texts, pointer tables) lives in a per-thread
// scratch area that stays valid until the reply has been sent and freed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "proto/data_occs.h"
#include "proto/wire.h"
#include "store/store.h"

namespace vq34::srv {

using store::Value;

// The scratch memory of the request being served on this thread.
struct Scratch {
    std::vector<unsigned char> buf;
    std::deque<std::vector<unsigned char>> bufs;
    std::deque<std::string> texts;
    std::vector<int16_t> types;
    std::vector<void*> ptrs;
    std::vector<ERRBLOCK> ebs;
    std::vector<OccBuffer> occs;
    std::deque<std::vector<double>> doubles;  // runs of doubles handed over whole
    std::deque<std::unique_ptr<unsigned char[]>> raw;
    // n bytes that the caller fills completely (not cleared), aligned for any value.
    void* alloc(size_t n) {
        raw.push_back(std::make_unique_for_overwrite<unsigned char[]>(std::max<size_t>(n, 1)));
        return raw.back().get();
    }
};
// The thread's scratch area, emptied for a new request.
Scratch& scratch();

// Error blocks of the replies.
ERRBLOCK ok();
ERRBLOCK err(int16_t code, int32_t a1 = 0, int32_t a2 = 0);

// A value of data type `type` at `value` (the callers' layout) as a store
// value, and back (texts of variable-text values kept in `s`).
Value from_mem(int16_t type, const void* value);
void to_mem(const Value& v, void* value, Scratch& s);

// A zeroed buffer for values of these types by the value-buffer rule.
unsigned char* value_buffer(Scratch& s, const int16_t* types, int n);
// A zeroed slot for one value of the type (the pointer-list results).
void* value_slot(Scratch& s, int16_t type);
// The value, or past the done count an empty value of its type.
Value carried(const Value& v, bool past_done);
// The per-occurrence error blocks of the scratch area as the result's list.
void set_ebs(EbList& l, Scratch& s);
// The text of one value for the call record.
std::string value_text(int16_t t, const void* p);

}  // namespace vq34::srv
