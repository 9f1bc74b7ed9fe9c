// velquor34d: the connection hand-shake procedures, the probes, r_errmess
// and the server's own status texts.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kernel/dispatch.h"
#include "proto/procedures.h"
#include "proto/handshake.h"

namespace vq34::srv {
namespace {

// The lead is recorded only when it is nonzero.
void rec_lead(Recorder& r, int32_t lead) {
    if (lead != 0) r.num("lead", lead);
}

// Texts of the server's own status codes (families add theirs).
StatusTextRegistration g_texts{{
    {-1, "Request failed."},
    {-2, "Client machine not authorized to access database server."},
    {-3, "Argument out of range."},
}};

// All entries here answer with kReply.
Registration g_handshake{{
    serve<proto::InitDa>(
        [](Request&, InitDaArgs&, InitDaResult& r) {
            // Replies with the configured initial status and this process's id; the other two
            // words are always 0.
            r.status = options().init_status;
            r.pid.set(int32_t(getpid()));
            r.word2.set(0);
            r.word3.set(0);
            return kReply;
        },
        [](Recorder& rec, const InitDaArgs& a) {
            rec_lead(rec, a.lead);
            rec.num("group", a.group);
            rec.num("start", a.start_param);
        }),
    serve<proto::Inisetc>(
        [](Request&, LeadArgs&, StatusResult& r) {
            // Inisetc and Endsetc do nothing else and always reply status 1.
            r.status = 1;
            return kReply;
        },
        [](Recorder& rec, const LeadArgs& a) { rec_lead(rec, a.lead); }),
    serve<proto::Endsetc>(
        [](Request&, LeadArgs&, StatusResult& r) {
            r.status = 1;
            return kReply;
        },
        [](Recorder& rec, const LeadArgs& a) { rec_lead(rec, a.lead); }),
    serve<proto::RoundTrip>(
        [](Request&, RoundTripArgs& a, RoundTripResult& r) {
            // Echoes the client's tick unchanged, with status 0 and measure false.
            r.status = 0;
            r.tick = a.tick;
            r.measure = false;
            return kReply;
        },
        [](Recorder& rec, const RoundTripArgs& a) {
            rec_lead(rec, a.lead);
            rec.num("tick_present", a.tick.present);
        }),
    serve<proto::ServerVersion>(
        [](Request&, LeadArgs&, ServerVersionResult& r) {
            // The version comes from the server options, not from the client.
            r.version.set(options().protocol_version);
            return kReply;
        },
        [](Recorder& rec, const LeadArgs& a) { rec_lead(rec, a.lead); }),
    serve<proto::ClientVersion>(
        [](Request&, ClientVersionArgs&, StatusResult& r) {
            // Any client version is accepted with status 0.
            r.status = 0;
            return kReply;
        },
        [](Recorder& rec, const ClientVersionArgs& a) {
            rec_lead(rec, a.lead);
            rec.num("a", a.a);
            rec.num("b", a.b);
        }),
    serve<proto::ClientVersionEx>(
        [](Request&, ClientVersionExArgs&, StatusResult& r) {
            r.status = 0;
            return kReply;
        },
        [](Recorder& rec, const ClientVersionExArgs& a) {
            rec_lead(rec, a.lead);
            rec.num("a", a.a);
            rec.num("b", a.b);
            rec.num("c", a.c);
        }),
    serve<proto::Errmess>(
        [](Request&, ErrmessArgs& a, ErrmessResult& r) {
            char buf[256];
            // A missing error block is read as a zero-initialised ERRBLOCK, whose code then goes
            // through the lookup.
            const ERRBLOCK eb = a.eb.present ? a.eb.value : ERRBLOCK{};
            // A registered text is used as a printf format that may take arg1 and arg2; codes with
            // no text get "Unknown status N.".
            const char* fmt = status_text(eb.code);
            if (fmt != nullptr) {
                std::snprintf(buf, sizeof buf, fmt, eb.arg1, eb.arg2);
            } else {
                std::snprintf(buf, sizeof buf, "Unknown status %d.", eb.code);
            }
            // Keeps at most kErrmessTextMax - 1 bytes so the NUL fits; buf itself was already cut
            // at 255 by snprintf.
            size_t n = std::min(std::strlen(buf), size_t(kErrmessTextMax - 1));
            std::memcpy(r.text, buf, n);
            r.text[n] = '\0';
            r.text_count = u_int(kErrmessTextMax);  // the whole 78-byte field, NUL-padded
            // The length excludes the NUL; for example, "Request failed." gives 15.
            r.length.set(int16_t(n));
            return kReply;
        },
        [](Recorder& rec, const ErrmessArgs& a) {
            rec_lead(rec, a.lead);
            rec.num("eb_present", a.eb.present);
            if (a.eb.present) {
                rec.num("code", a.eb.value.code);
                rec.num("arg1", a.eb.value.arg1);
                rec.num("arg2", a.eb.value.arg2);
            }
        }),
}};

}  // namespace
}  // namespace vq34::srv
