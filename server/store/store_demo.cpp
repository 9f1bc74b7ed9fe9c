// The demonstration plant built into velquor34d (--demo). The text is that of
// server/plants/demo.db; the store tests check that the two stay the same.
#include "store/store.h"

namespace vq34::store {

namespace {
// The plant text sits in a raw string with the DEMO delimiter, so its quotes, brackets and '#'
// lines need no escaping. Pointer fields name other records: SUPPLY_TANK = TK101 gives a record,
// and FLOW_POINT gives a record and a field together in one quoted text. Repeat fields are indexed
// from 1, and a record may set only some of its occurrences.
constexpr char kDemo[] = R"DEMO(# velquor34 demonstration plant: a small tank farm.
# Format: docs/database-file.md.

# An analog measurement with engineering units and alarm limits, and the
# last ten readings in a repeat area. IP_VALUE keeps history (the built-in
# plant has 30 days of one-minute values of it, docs/history.md).
definition AnalogDef id=10
    field IP_DESCRIPTION  text(80)
    field IP_VALUE        double   history
    field IP_ENG_UNITS    char(12)
    field IP_HIGH_LIMIT   double
    field IP_LOW_LIMIT    double
    field IP_VALUE_TIME   xts
    field IP_QUALITY      short
    field IP_HIST_VALUE   double   occurs=10 area=IP_HISTORY
    field IP_HIST_TIME    xts      occurs=10 area=IP_HISTORY
end

# A pump: running state, speed, the tank it draws from (a record pointer)
# and the analog point that measures its flow (record and field).
definition PumpDef id=11
    field IP_DESCRIPTION  text(80)
    field RUNNING         short
    field SPEED_RPM       long
    field SUPPLY_TANK     recid
    field FLOW_POINT      recft
    field START_COUNT     long
    field MAINT_NOTES     char(40)  occurs=3
end

# A tank: capacity and its level point.
definition TankDef id=12
    field IP_DESCRIPTION  text(80)
    field CAPACITY_M3     float
    field LEVEL_POINT     recid
    field PRODUCT         char(16)
    field LAST_INSPECTION xust
end

record TK101 TankDef id=100 long="Tank 101 crude oil north"
    IP_DESCRIPTION  = "Crude oil storage tank, north farm"
    CAPACITY_M3     = 5000
    LEVEL_POINT     = TK101_LEVEL
    PRODUCT         = "CRUDE"
    LAST_INSPECTION = "15-MAR-2026 08:30:00.0"
end

record TK102 TankDef id=101 long="Tank 102 diesel south"
    IP_DESCRIPTION  = "Diesel storage tank, south farm"
    CAPACITY_M3     = 2500
    LEVEL_POINT     = TK102_LEVEL
    PRODUCT         = "DIESEL"
end

record TK101_LEVEL AnalogDef id=200 long="Tank 101 level"
    IP_DESCRIPTION = "Level of tank 101"
    IP_VALUE       = 12.5
    IP_ENG_UNITS   = "m"
    IP_HIGH_LIMIT  = 18.0
    IP_LOW_LIMIT   = 1.5
    IP_VALUE_TIME  = "12-DEC-2026 06:00:00.0"
    IP_QUALITY     = 192
    IP_HIST_VALUE[1] = 12.1
    IP_HIST_VALUE[2] = 12.3
    IP_HIST_VALUE[3] = 12.5
    IP_HIST_TIME[1]  = "12-DEC-2026 04:00:00.0"
    IP_HIST_TIME[2]  = "12-DEC-2026 05:00:00.0"
    IP_HIST_TIME[3]  = "12-DEC-2026 06:00:00.0"
end

record TK102_LEVEL AnalogDef id=201 long="Tank 102 level"
    IP_DESCRIPTION = "Level of tank 102"
    IP_VALUE       = 7.25
    IP_ENG_UNITS   = "m"
    IP_HIGH_LIMIT  = 14.0
    IP_LOW_LIMIT   = 1.0
    IP_QUALITY     = 192
end

record TK101_TEMP AnalogDef id=202 long="Tank 101 temperature"
    IP_DESCRIPTION = "Product temperature in tank 101"
    IP_VALUE       = 38.2
    IP_ENG_UNITS   = "degC"
    IP_HIGH_LIMIT  = 60
    IP_LOW_LIMIT   = 5
    IP_QUALITY     = 192
end

record P101_FLOW AnalogDef id=203 long="Pump 101 discharge flow"
    IP_DESCRIPTION = "Discharge flow of pump 101"
    IP_VALUE       = 145.0
    IP_ENG_UNITS   = "m3/h"
    IP_HIGH_LIMIT  = 220
    IP_LOW_LIMIT   = 0
    IP_QUALITY     = 192
end

record P101 PumpDef id=300 long="Pump 101 crude transfer"
    IP_DESCRIPTION = "Crude transfer pump from tank 101"
    RUNNING        = 1
    SPEED_RPM      = 1480
    SUPPLY_TANK    = TK101
    FLOW_POINT     = "P101_FLOW IP_VALUE"
    START_COUNT    = 212
    MAINT_NOTES[1] = "2026-01-10 seal replaced"
    MAINT_NOTES[2] = "2026-06-02 bearing check"
end

record P102 PumpDef id=301 long="Pump 102 diesel transfer"
    IP_DESCRIPTION = "Diesel transfer pump from tank 102"
    RUNNING        = 0
    SPEED_RPM      = 0
    SUPPLY_TANK    = TK102
    START_COUNT    = 57
end
)DEMO";
}  // namespace

// The array holds the text plus its terminating null, so sizeof counts one more than the text. For
// example, "ab" has sizeof 3 and gives a view of length 2. The view points into static storage, so
// it stays valid for the life of the program.
std::string_view demo_database() { return std::string_view(kDemo, sizeof kDemo - 1); }

}  // namespace vq34::store
