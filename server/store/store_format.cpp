// Text of field values with each field's display format (the text calls
// RDBASCII, WDBASCII, I2ASCIIDB and their kin).
//
// Formats (database file: field ... format=F):
//   W.D     numbers: fixed point, right-aligned in W columns (1..64), D
//           decimals (0..15)
//   W       integer fields: right-aligned in W columns (1..64)
//   time10, time8, time5
//           integer and ts fields holding a time of day in tenths:
//           HH:MM:SS.T, HH:MM:SS, HH:MM
//   date0 .. date5
//           integer fields holding a day number: the date texts of
//           formats 0..5 (DD/MM/YY, DD-MMM-YY, MM/DD/YY, MMM-DD-YY,
//           YY/MM/DD, YY-MMM-DD)
// A field without a format gives the store's own text of the value
// (numbers as the shortest text that reads back the same, times as
// "DD-MMM-YYYY HH:MM:SS.T" UTC, record pointers as names, texts as they are).
#include <cmath>
#include <cstdio>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "store/store_impl.h"
#include "util/timeconv.h"

namespace vq34::store {
namespace {

struct Format {
    enum K { None, Fixed, Width, Time, Date } k = None;
    int width = 0, decimals = 0, sub = 0;
};

bool number(std::string_view s, int lo, int hi, int* v) {
    if (s.empty() || s.size() > 3) return false;
    int x = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        x = x * 10 + (c - '0');
    }
    if (x < lo || x > hi) return false;
    *v = x;
    return true;
}

Format parse_format(std::string_view f) {
    Format r;
    if (f.empty()) return r;
    if (f == "time10" || f == "time8" || f == "time5") {
        r.k = Format::Time;
        r.width = f == "time10" ? 10 : f == "time8" ? 8 : 5;
        return r;
    }
    if (f.size() == 5 && f.substr(0, 4) == "date" && f[4] >= '0' && f[4] <= '5') {
        r.k = Format::Date;
        r.sub = f[4] - '0';
        return r;
    }
    const size_t dot = f.find('.');
    if (dot == std::string_view::npos) {
        if (number(f, 1, 64, &r.width)) r.k = Format::Width;
        return r;
    }
    if (number(f.substr(0, dot), 1, 64, &r.width) && number(f.substr(dot + 1), 0, 15, &r.decimals))
        r.k = Format::Fixed;
    return r;
}

bool is_number_kind(Kind k) { return k == Kind::Int16 || k == Kind::Int32 || k == Kind::Float || k == Kind::Double; }
bool is_integer_kind(Kind k) { return k == Kind::Int16 || k == Kind::Int32 || k == Kind::Ts; }

std::string trimmed(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return std::string(s);
}

// The text of a scalar in the field's format.
ERRBLOCK format_scalar(const Store::Impl& im, const FieldDef& f, const Scalar& s, std::string* out) {
    const Format fm = parse_format(f.format);
    const double x = s.k == Scalar::Int ? double(s.i) : s.d;
    const bool numeric = s.k == Scalar::Int || s.k == Scalar::Flt || s.k == Scalar::Dbl;
    char buf[96];
    switch (fm.k) {
    case Format::Fixed:
    case Format::Width:
        if (!numeric || !std::isfinite(x)) break;
        if (fm.k == Format::Fixed) std::snprintf(buf, sizeof buf, "%*.*f", fm.width, fm.decimals, x);
        else std::snprintf(buf, sizeof buf, "%*.0f", fm.width, std::round(x));
        // A value wider than its columns shows as '*' rather than a cut number.
        *out = std::string(buf).size() > size_t(fm.width) ? std::string(size_t(fm.width), '*') : std::string(buf);
        return eb_make(kOk);
    case Format::Time:
        if (s.k != Scalar::Int || s.i < 0 || s.i >= kTenthsPerDay) return eb_make(kValueRange, -7);
        if (util_time_to_ascii(int32_t(s.i), int16_t(fm.width), buf) != 0) return eb_make(kValueRange, -7);
        *out = std::string(buf, size_t(fm.width));
        return eb_make(kOk);
    case Format::Date:
        if (s.k != Scalar::Int || s.i < 0 || s.i >= kDaysInCentury) return eb_make(kValueRange, -4);
        if (util_date_to_ascii(int32_t(s.i), 9, int16_t(fm.sub), buf) != 0) return eb_make(kValueRange, -4);
        *out = std::string(buf, 9);
        return eb_make(kOk);
    case Format::None: break;
    }
    *out = im.scalar_text(s);
    return eb_make(kOk);
}

// The value that a text gives in the field's format.
ERRBLOCK parse_text(const FieldDef& f, std::string_view text, Value* v) {
    const Format fm = parse_format(f.format);
    const std::string t = trimmed(text);
    if (fm.k == Format::Time || fm.k == Format::Date) {
        int32_t x = 0;
        const int bad = fm.k == Format::Time ? util_ascii_to_time(t.data(), int16_t(t.size()), &x)
                                             : util_ascii_to_date(t.data(), int16_t(t.size()), int16_t(fm.sub), &x);
        if (t.size() > 64 || bad) return eb_make(kBadText, f.type);
        v->type = -4;
        v->i = x;
        return eb_make(kOk);
    }
    const Kind k = kind_of(f.type);
    v->type = -22;
    // Numbers, times and record names are read without the blanks around
    // them; a character field keeps the text as given.
    v->text = (k == Kind::Char || k == Kind::VarText) ? std::string(text) : t;
    return eb_make(kOk);
}

}  // namespace

bool format_valid(std::string_view format, int16_t native) {
    const Format fm = parse_format(format);
    const Kind k = kind_of(native);
    switch (fm.k) {
    case Format::Fixed: return is_number_kind(k);
    case Format::Width: return is_number_kind(k);
    case Format::Time: return is_integer_kind(k);
    case Format::Date: return k == Kind::Int16 || k == Kind::Int32;
    case Format::None: return false;
    }
    return false;
}

ERRBLOCK Store::read_formatted(int32_t recid, int32_t ft, std::string* text) const {
    std::shared_lock lk(impl_->mu);
    const Impl& im = *impl_;
    const Rec* r = nullptr;
    int field = 0, occ = 0;
    ERRBLOCK e = im.locate(recid, ft, &r, &field, &occ);
    if (e.code) return e;
    const FieldDef& f = im.def_of(*r)->fields[size_t(field)];
    Scalar s;
    e = im.cell_to_scalar(r->vals[size_t(field)][size_t(occ - 1)].v, f, s);
    if (e.code) return e;
    return format_scalar(im, f, s, text);
}

ERRBLOCK Store::format_value(int32_t recid, int32_t ft, const Value& v, std::string* text) const {
    std::shared_lock lk(impl_->mu);
    const Impl& im = *impl_;
    const Rec* r = nullptr;
    int field = 0, occ = 0;
    ERRBLOCK e = im.locate(recid, ft, &r, &field, &occ);
    if (e.code) return e;
    const FieldDef& f = im.def_of(*r)->fields[size_t(field)];
    Scalar s;
    e = im.value_to_scalar(v, s);
    if (e.code) return e;
    // The value as the field would hold it, so that the text is the field's.
    Cell c;
    e = im.scalar_to_cell(s, f, c);
    if (!e.code) e = im.cell_to_scalar(c, f, s);
    if (e.code) return e;
    return format_scalar(im, f, s, text);
}

ERRBLOCK Store::write_formatted(int32_t recid, int32_t ft, std::string_view text, bool clear_status) {
    std::unique_lock lk(impl_->mu);
    Impl& im = *impl_;
    const Rec* cr = nullptr;
    int field = 0, occ = 0;
    ERRBLOCK e = im.locate(recid, ft, &cr, &field, &occ);
    if (e.code) return im.commit(e);
    const FieldDef& f = im.def_of(*cr)->fields[size_t(field)];
    if (text.size() > size_t(kMaxTextLen)) return im.commit(eb_make(kBadText, f.type));
    Value v;
    e = parse_text(f, text, &v);
    if (e.code) return im.commit(e);
    Rec& r = *im.rec(recid);
    const Occ before = r.vals[size_t(field)][size_t(occ - 1)];
    e = im.write_one(r, field, occ, v);
    if (e.code) return im.commit(e);
    Occ& o = r.vals[size_t(field)][size_t(occ - 1)];
    o.w[0] = clear_status ? 0 : before.w[0];
    o.w[1] = clear_status ? 0 : before.w[1];
    return im.commit(eb_make(kOk));
}

ERRBLOCK Store::parse_formatted(int32_t recid, int32_t ft, std::string_view text, int32_t* out) const {
    std::shared_lock lk(impl_->mu);
    const Impl& im = *impl_;
    const Rec* r = nullptr;
    int field = 0, occ = 0;
    ERRBLOCK e = im.locate(recid, ft, &r, &field, &occ);
    if (e.code) return e;
    const FieldDef& f = im.def_of(*r)->fields[size_t(field)];
    if (text.size() > size_t(kMaxTextLen)) return eb_make(kBadText, f.type);
    Value v;
    e = parse_text(f, text, &v);
    if (e.code) return e;
    if (v.type == -4) {
        *out = v.i;
        return eb_make(kOk);
    }
    // Through the field's type, then as a 32-bit integer.
    Scalar s;
    Cell c;
    e = im.value_to_scalar(v, s);
    if (!e.code) e = im.scalar_to_cell(s, f, c);
    if (!e.code) e = im.cell_to_scalar(c, f, s);
    if (e.code) return e;
    Value iv;
    iv.type = -4;
    e = im.scalar_to_value(s, f.type, iv, kMaxTextLen);
    if (e.code) return e;
    *out = iv.i;
    return eb_make(kOk);
}

}  // namespace vq34::store
