// One typed descriptor per remote procedure: its number, its argument record
// with the record's coder and its result record with the record's coder.
// The library's workers call a procedure by its descriptor (call<P>,
// servers/call_step.h) and velquor34d serves it by the same descriptor
// (serve<P>, server/kernel/dispatch.h), so the two sides cannot pair a
// procedure with other records or coders.
//
// Each family's protocol header lists its descriptors with VQ34_PROCEDURE and
// gathers them in a ProcedureList; proto/all.h joins the lists.
#pragma once

#include <rpc/types.h>
#include <rpc/xdr.h>

#include <cstdint>

#include "proto/procedures.h"

namespace vq34::proto {

template <uint32_t Number, class A, bool_t (*XA)(XDR*, A*), class R, bool_t (*XR)(XDR*, R*)>
struct Procedure {
    static constexpr uint32_t number = Number;
    using Args = A;
    using Result = R;
    static constexpr bool_t (*args_coder)(XDR*, A*) = XA;
    static constexpr bool_t (*result_coder)(XDR*, R*) = XR;
    static xdrproc_t xargs() { return reinterpret_cast<xdrproc_t>(XA); }
    static xdrproc_t xres() { return reinterpret_cast<xdrproc_t>(XR); }
};

// A list of descriptors (a family's, or all of them).
template <class... P>
struct ProcedureList {};

template <class... L>
struct JoinLists;
template <class... A>
struct JoinLists<ProcedureList<A...>> {
    using type = ProcedureList<A...>;
};
template <class... A, class... B, class... Rest>
struct JoinLists<ProcedureList<A...>, ProcedureList<B...>, Rest...> {
    using type = typename JoinLists<ProcedureList<A..., B...>, Rest...>::type;
};

}  // namespace vq34::proto

// VQ34_PROCEDURE(Name, label, Args, args_coder, Result, result_coder):
// the descriptor proto::Name of procedure kProc_<label> (proto/procedures.def).
#define VQ34_PROCEDURE(Name, label, Args, args_coder, Result, result_coder) \
    using Name = ::vq34::proto::Procedure<::vq34::kProc_##label, Args, args_coder, Result, result_coder>
