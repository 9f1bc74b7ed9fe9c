// Every procedure descriptor of the protocol, family by family.
#pragma once

#include "proto/data_services.h"
#include "proto/data_values.h"
#include "proto/descriptor.h"
#include "proto/handshake.h"
#include "proto/identity.h"

namespace vq34::proto {

using AllProcedures = JoinLists<HandshakeProcedures, IdentityProcedures, ValueProcedures, ServiceProcedures>::type;

}  // namespace vq34::proto
