// velquor34d's text calls of one field (RDBASCII, WDBASCII, NLDBASCII,
// I2ASCIIDB, R2ASCIIDB, D2ASCIIDB, ASCIIDB2I): values as text in each
// field's display format (store/store_format.cpp).
#include <cstdlib>
#include <cstring>
#include <string>

#include "handlers/data_common.h"
#include "proto/data_ascii.h"

namespace vq34::srv {
namespace {

// The answer of a text call: the text blank-padded to the caller's size (a
// text that does not fit: kValueRange, no text), the count of characters
// that the value takes, and the error block.
Outcome text_answer(ERRBLOCK e, std::string text, int16_t size, AsciiTextResult& r) {
    if (!e.code && (size < 1 || text.size() > size_t(size))) e = err(store::kValueRange, -22, int32_t(text.size()));
    if (!e.code) {
        r.count = int16_t(text.size());
        text.resize(size_t(size), ' ');
        r.text.ptr = static_cast<char*>(std::malloc(text.size()));
        if (!r.text.ptr) return kSystemError;
        std::memcpy(r.text.ptr, text.data(), text.size());
        r.text.count = u_int(text.size());
    }
    r.eb.set(e);
    return kReply;
}

std::string text_of(const wire::Bytes& b) { return b.ptr ? std::string(b.ptr, b.count) : std::string(); }

template <class A>
void rec_field(Recorder& rec, const A& a) {
    rec.num("recid", a.recid);
    rec.num("ftag", a.ftag);
}

Registration g_handlers{{
    serve<proto::Rdbascii>([](Request&, AsciiReadArgs& a, AsciiTextResult& r) {
        std::string t;
        ERRBLOCK e = db().read_formatted(a.recid, a.ftag, &t);
        return text_answer(e, std::move(t), a.size, r);
    }, [](Recorder& rec, const AsciiReadArgs& a) {
        rec_field(rec, a);
        rec.num("size", a.size);
    }),
    serve<proto::Nldbascii>([](Request&, NldbasciiArgs& a, AsciiTextResult& r) {
        std::string t;
        ERRBLOCK e = db().read_formatted(a.recid, a.ftag, &t);
        if (a.option) {
            size_t b = t.find_first_not_of(' ');
            t = b == std::string::npos ? std::string() : t.substr(b, t.find_last_not_of(' ') - b + 1);
        }
        return text_answer(e, std::move(t), a.size, r);
    }, [](Recorder& rec, const NldbasciiArgs& a) {
        rec_field(rec, a);
        rec.num("option", a.option);
        rec.num("size", a.size);
    }),
    serve<proto::I2asciidb>([](Request&, I2asciiArgs& a, AsciiTextResult& r) {
        Value v;
        v.type = -4;
        v.i = a.value;
        std::string t;
        ERRBLOCK e = db().format_value(a.recid, a.ftag, v, &t);
        return text_answer(e, std::move(t), a.size, r);
    }, [](Recorder& rec, const I2asciiArgs& a) {
        rec_field(rec, a);
        rec.num("value", a.value);
    }),
    serve<proto::R2asciidb>([](Request&, R2asciiArgs& a, AsciiTextResult& r) {
        Value v;
        v.type = -5;
        v.f = a.value;
        std::string t;
        ERRBLOCK e = db().format_value(a.recid, a.ftag, v, &t);
        return text_answer(e, std::move(t), a.size, r);
    }, [](Recorder& rec, const R2asciiArgs& a) {
        rec_field(rec, a);
        rec.raw("value", std::to_string(a.value));
    }),
    serve<proto::D2asciidb>([](Request&, D2asciiArgs& a, AsciiTextResult& r) {
        Value v;
        v.type = -6;
        v.d = a.value;
        std::string t;
        ERRBLOCK e = db().format_value(a.recid, a.ftag, v, &t);
        return text_answer(e, std::move(t), a.size, r);
    }, [](Recorder& rec, const D2asciiArgs& a) {
        rec_field(rec, a);
        rec.raw("value", std::to_string(a.value));
    }),
    serve<proto::Wdbascii>([](Request&, WdbasciiArgs& a, AsciiWriteResult& r) {
        r.eb.set(db().write_formatted(a.recid, a.ftag, text_of(a.text), a.option != 0));
        return kReply;
    }, [](Recorder& rec, const WdbasciiArgs& a) {
        rec_field(rec, a);
        rec.text("text", a.text.ptr ? a.text.ptr : "", a.text.ptr ? a.text.count : 0);
        rec.num("option", a.option);
    }),
    serve<proto::Asciidb2i>([](Request&, Asciidb2iArgs& a, Asciidb2iResult& r) {
        int32_t v = 0;
        ERRBLOCK e = db().parse_formatted(a.recid, a.ftag, text_of(a.text), &v);
        if (!e.code) r.value.set(v);
        r.eb.set(e);
        return kReply;
    }, [](Recorder& rec, const Asciidb2iArgs& a) {
        rec_field(rec, a);
        rec.text("text", a.text.ptr ? a.text.ptr : "", a.text.ptr ? a.text.count : 0);
    }),
}};

}  // namespace
}  // namespace vq34::srv
