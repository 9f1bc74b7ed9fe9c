// A plain libtirpc client of MRDBVALS (procedure 334), written the way an
// rpcgen-style program would: clnttcp_create, clnt_call and element-by-element
// XDR routines, with no checks, frames or server table. The reference the
// library's MRDBVALS is measured against.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <rpc/rpc.h>
#include <sys/socket.h>

#include <cstdint>

#include "velquor34_api.h"

namespace vq34bench {

struct PlainPair {
    int32_t recid;
    int32_t tag;
};

struct PlainMrdbvalsArgs {
    int32_t lead = 0;
    int16_t count = 0;
    PlainPair* pairs = nullptr;
    int16_t* types = nullptr;
    int16_t* sizes = nullptr;
};

struct PlainMrdbvalsResult {
    int16_t unused = 0;
    int16_t done = 0;
    ERRBLOCK eb{};
    double* values = nullptr;  // the caller's buffer, `room` doubles
    int room = 0;
};

inline bool_t plain_pair(XDR* x, PlainPair* p) { return xdr_int32_t(x, &p->recid) && xdr_int32_t(x, &p->tag); }

inline bool_t plain_args(XDR* x, PlainMrdbvalsArgs* a) {
    u_int n = u_int(a->count);
    char* p = reinterpret_cast<char*>(a->pairs);
    char* t = reinterpret_cast<char*>(a->types);
    char* s = reinterpret_cast<char*>(a->sizes);
    return xdr_int32_t(x, &a->lead) && xdr_int16_t(x, &a->count) &&
           xdr_array(x, &p, &n, n, sizeof(PlainPair), reinterpret_cast<xdrproc_t>(plain_pair)) &&
           xdr_array(x, &t, &n, n, sizeof(int16_t), reinterpret_cast<xdrproc_t>(xdr_int16_t)) &&
           xdr_array(x, &s, &n, n, sizeof(int16_t), reinterpret_cast<xdrproc_t>(xdr_int16_t));
}

// The answer: short, optional short (done), optional error block, then the
// done doubles (every requested type is a double here).
inline bool_t plain_result(XDR* x, PlainMrdbvalsResult* r) {
    if (x->x_op == XDR_FREE) return TRUE;
    u_int flag = 0;
    if (!xdr_int16_t(x, &r->unused) || !xdr_u_int(x, &flag)) return FALSE;
    if (flag && !xdr_int16_t(x, &r->done)) return FALSE;
    if (!xdr_u_int(x, &flag)) return FALSE;
    if (flag && !(xdr_int16_t(x, &r->eb.code) && xdr_int32_t(x, &r->eb.arg1) && xdr_int32_t(x, &r->eb.arg2)))
        return FALSE;
    if (r->done < 0 || r->done > r->room) return FALSE;
    for (int i = 0; i < r->done; ++i)
        if (!xdr_double(x, &r->values[i])) return FALSE;
    return TRUE;
}

// A connected client for program 300363 version 5 on 127.0.0.1:port.
inline CLIENT* plain_client(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int sock = RPC_ANYSOCK;
    return clnttcp_create(&a, 300363, 5, &sock, 0, 0);
}

}  // namespace vq34bench
