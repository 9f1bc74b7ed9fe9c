// Every procedure descriptor of the protocol, family by family.
#pragma once

#include "proto/data_ascii.h"
#include "proto/data_fields.h"
#include "proto/data_names.h"
#include "proto/data_occs.h"
#include "proto/data_records.h"
#include "proto/data_services.h"
#include "proto/data_timeconv.h"
#include "proto/data_values.h"
#include "proto/descriptor.h"
#include "proto/handshake.h"
#include "proto/history_async.h"
#include "proto/history_multi.h"
#include "proto/history_reads.h"
#include "proto/history_writes.h"
#include "proto/identity.h"
#include "proto/data_dbservices.h"
#include "proto/data_lists.h"

namespace vq34::proto {

// The history family: single-point reads and information calls, multi-point reads, writes.
using HistoryProcedures = JoinLists<HistoryReadProcedures, HistoryMultiProcedures, HistoryWriteProcedures,
                                    HistoryAsyncProcedures>::type;

using AllProcedures = JoinLists<HandshakeProcedures, IdentityProcedures, ValueProcedures, FieldProcedures,
                                OccurrenceProcedures, NameProcedures, ServiceProcedures, HistoryProcedures,
                                AsciiProcedures, RecordProcedures, TimeConversionProcedures,
                                DbServiceProcedures, ListProcedures>::type;

}  // namespace vq34::proto
