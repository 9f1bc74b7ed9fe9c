// Hand-written coders of the record lifecycle procedures.
#include "proto/data_records.h"

namespace vq34 {
namespace {

bool_t xdr_float_p(XDR* x, float* f) { return xdr_float(x, f); }

bool_t opt_float(XDR* x, Opt<float>* o) {
    return x->x_op == XDR_FREE || xdr_opt(x, &o->present, &o->value, reinterpret_cast<xdrproc_t>(xdr_float_p));
}

}  // namespace

bool_t xdr_TablookupArgs(XDR* x, TablookupArgs* a) {
    return wire::lead(x, &a->lead) && opt_float(x, &a->x) && wire::i32(x, &a->recid) && wire::i32(x, &a->ftx) &&
           wire::i32(x, &a->fty) && opt_float(x, &a->y);
}

bool_t xdr_TablookupResult(XDR* x, TablookupResult* r) {
    return opt_float(x, &r->x) && opt_float(x, &r->y) && wire::opt_errblock(x, &r->eb);
}

bool_t xdr_field_definition(XDR* x, FieldDefinition* d) {
    if (x->x_op == XDR_FREE) return TRUE;
    return xdr_longs(x, d->l, 10) && xdr_shorts(x, d->s, 8) && xdr_longs(x, d->m, 2) && xdr_shorts(x, d->v, 4);
}

bool_t xdr_FieldDefnResult(XDR* x, FieldDefnResult* r) {
    if (x->x_op == XDR_FREE) return TRUE;
    return xdr_opt(x, &r->defn.present, &r->defn.value, reinterpret_cast<xdrproc_t>(xdr_field_definition)) &&
           wire::opt_i16(x, &r->value) && wire::opt_errblock(x, &r->eb);
}

bool_t xdr_RecordSaveArgs(XDR* x, RecordSaveArgs* a) {
    return wire::lead(x, &a->lead) && wire::i32(x, &a->mode) &&
           xdr_string(x, &a->file, x->x_op == XDR_FREE ? ~0u : kRecordTextMax) && wire::i32(x, &a->value) &&
           wire::i32(x, &a->option) && (x->x_op == XDR_FREE || xdr_u_int(x, &a->flags)) &&
           wire::bulk_list(x, &a->ids, xdr_longs) && wire::i32(x, &a->w[0]) && wire::i32(x, &a->w[1]) &&
           wire::i32(x, &a->w[2]) && wire::i32(x, &a->w[3]);
}

}  // namespace vq34
