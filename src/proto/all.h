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
#include "proto/identity.h"

namespace vq34::proto {

using AllProcedures = JoinLists<HandshakeProcedures, IdentityProcedures, ValueProcedures, FieldProcedures,
                                OccurrenceProcedures, NameProcedures, ServiceProcedures,
                                AsciiProcedures, RecordProcedures, TimeConversionProcedures>::type;

}  // namespace vq34::proto
