// velquor34d's typed single-field procedures (DB2SHRT ... CHBF2DB).
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "proto/data_fields.h"
#include "handlers/data_common.h"

namespace vq34::srv {
namespace {

using FH = std::function<Outcome(Request&, FieldArgs&, FieldResult&)>;

// Builds the handler for one typed read procedure, where the type code picks both the Value type
// asked of the store and the result member filled by the switch below: -3 goes to the 16-bit
// member, -5 and -6 to the floating members, -8 and -2 to the pair, -22 to counted text, and -4,
// -7 and -1 fall to the long member.
template <class P>
Handler field_read(int16_t type) {
    // DB2CHBF reads the field as text of the size the caller gives.
    constexpr bool chbf = std::is_same_v<P, proto::Db2chbf>;
    return serve<P>(
        FH([=](Request&, FieldArgs& a, FieldResult& r) {
            Value v;
            v.type = type;
            // Other reads use the store's largest text length; only DB2CHBF replaces it with the
            // caller's 16-bit size argument.
            int text_size = store::kMaxTextLen;
            if (chbf) {
                v.type = -22;
                text_size = a.value.s;
            }
            ERRBLOCK e = db().read({a.recid, a.ftag}, v, text_size);
            r.eb.set(e);
            // A failed read sends no value (the text call an empty text).
            r.present = e.code ? 0 : 1;
            if (e.code) return kReply;
            switch (type) {
            // The store integer is narrowed to 16 bits, so a value outside the int16_t range
            // wraps.
            case -3: r.value.s = int16_t(v.i); break;
            case -5: r.value.f = v.f; break;
            case -6: r.value.d = v.d; break;
            case -8: r.value.pair[0] = v.t[0]; r.value.pair[1] = v.t[1]; break;
            // Type -2 sends the identifier and the value's ft as the two halves of the pair.
            case -2: r.value.pair[0] = v.i; r.value.pair[1] = v.ft; break;
            case -22:
                // The counted text is owned by the result (freed by its coder).
                r.value.text_len = int16_t(v.text.size());
                r.value.text.count = u_int(v.text.size());
                if (!v.text.empty()) {
                    // Exactly the text's bytes are copied with no terminator added, since text_len
                    // and count carry the length.
                    r.value.text.ptr = static_cast<char*>(std::malloc(v.text.size()));
                    if (!r.value.text.ptr) return kSystemError;
                    std::memcpy(r.value.text.ptr, v.text.data(), v.text.size());
                }
                break;
            default: r.value.l = v.i; break;
            }
            return kReply;
        }),
        [=](Recorder& rec, const FieldArgs& a) {
            rec.num("recid", a.recid);
            rec.num("ftag", a.ftag);
            if (chbf) rec.num("size", a.value.s);
        });
}

template <class P>
Handler field_write(int16_t type) {
    return serve<P>(
        FH([=](Request&, FieldArgs& a, FieldResult& r) {
            Value v;
            v.type = type;
            switch (type) {
            case -3: v.i = a.value.s; break;
            case -5: v.f = a.value.f; break;
            case -6: v.d = a.value.d; break;
            case -8: v.t[0] = a.value.pair[0]; v.t[1] = a.value.pair[1]; break;
            case -2: v.i = a.value.pair[0]; v.ft = a.value.pair[1]; break;
            case -22: {
                // A null text pointer is read as an empty text, whatever count says.
                size_t n = a.value.text.ptr ? a.value.text.count : 0;
                v.text.assign(a.value.text.ptr ? a.value.text.ptr : "", n);
                // Plain text: a character type of the text's length keeps the status words.
                if (n >= 1 && n <= 600) v.type = int16_t(n);
                else if (n == 0) { v.type = 1; v.text = " "; }
                break;
            }
            default: v.i = a.value.l; break;
            }
            // Without a present value the store is not called and the reply carries a kArgRange
            // error.
            ERRBLOCK e = a.present ? db().write({a.recid, a.ftag}, v) : err(store::kArgRange);
            r.eb.set(e);
            return kReply;
        }),
        [=](Recorder& rec, const FieldArgs& a) {
            rec.num("recid", a.recid);
            rec.num("ftag", a.ftag);
            switch (type) {
            case -3: rec.num("value", a.value.s); break;
            // Floating values go through std::to_string and rec.raw instead of rec.num.
            case -5: rec.raw("value", std::to_string(a.value.f)); break;
            case -6: rec.raw("value", std::to_string(a.value.d)); break;
            // Both pair types record their two halves as one two-element list.
            case -8: case -2: rec.list("value", a.value.pair, 2); break;
            case -22: rec.text("value", a.value.text.ptr, a.value.text.ptr ? a.value.text.count : 0); break;
            default: rec.num("value", a.value.l); break;
            }
        });
}

// Each procedure is bound to the type code that drives both the store value and the union member
// it reads or writes; the reads and writes share the same set of codes.
Registration g_handlers{{
    field_read<proto::Db2shrt>(-3),
    field_read<proto::Db2long>(-4),
    field_read<proto::Db2real>(-5),
    field_read<proto::Db2dubl>(-6),
    field_read<proto::Db2time>(-7),
    field_read<proto::Db2xtim>(-8),
    field_read<proto::Db2reid>(-1),
    field_read<proto::Db2idft>(-2),
    field_read<proto::Db2chbf>(-22),
    field_write<proto::Shrt2db>(-3),
    field_write<proto::Long2db>(-4),
    field_write<proto::Real2db>(-6),
    field_write<proto::Realadd2db>(-5),
    field_write<proto::Dubl2db>(-6),
    field_write<proto::Dubladd2db>(-6),
    field_write<proto::Time2db>(-7),
    field_write<proto::Xtim2db>(-8),
    field_write<proto::Reid2db>(-1),
    field_write<proto::Idft2db>(-2),
    field_write<proto::Chbf2db>(-22),
}};

}  // namespace
}  // namespace vq34::srv
