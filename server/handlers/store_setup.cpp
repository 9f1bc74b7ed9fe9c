// The record store that velquor34d serves, the options that fill it at
// start (--db, --demo) and the texts of its status codes.
#include <cstdio>
#include <string>

#include "kernel/dispatch.h"
#include "store/store.h"

namespace vq34::store {
Store& server_store() {
    static Store s;
    return s;
}
}  // namespace vq34::store

namespace vq34::srv {
namespace {

store::Store& db() { return store::server_store(); }

std::string g_db_file;
bool g_demo = false;

OptionRegistration g_opt_db("--db", true, [](const char* v) { g_db_file = v; return true; },
                            "load the database file FILE at start (docs/database-file.md)");
OptionRegistration g_opt_demo("--demo", false, [](const char*) { g_demo = true; return true; },
                              "load the built-in demonstration plant at start");
StartupRegistration g_start([] {
    std::string err;
    if (!g_db_file.empty() && g_demo) {
        std::fprintf(stderr, "velquor34d: --db and --demo exclude each other\n");
        return false;
    }
    if (!g_db_file.empty() && !db().load_file(g_db_file, &err)) {
        std::fprintf(stderr, "velquor34d: %s\n", err.c_str());
        return false;
    }
    if (g_demo && !db().load_text(store::demo_database(), "demo.db", &err)) {
        std::fprintf(stderr, "velquor34d: %s\n", err.c_str());
        return false;
    }
    return true;
});

// ---- status texts -----------------------------------------------------------------

StatusTextRegistration g_texts{{
    {store::kArgRange, store::status_text(store::kArgRange)},
    {store::kNoRecord, store::status_text(store::kNoRecord)},
    {store::kNotDefinition, store::status_text(store::kNotDefinition)},
    {store::kNoField, store::status_text(store::kNoField)},
    {store::kTextSize, store::status_text(store::kTextSize)},
    {store::kBadType, store::status_text(store::kBadType)},
    {store::kTypeMismatch, store::status_text(store::kTypeMismatch)},
    {store::kBadText, store::status_text(store::kBadText)},
    {store::kNameNotFound, store::status_text(store::kNameNotFound)},
    {store::kValueRange, store::status_text(store::kValueRange)},
    {store::kNotSupported, store::status_text(store::kNotSupported)},
    {store::kOccRange, store::status_text(store::kOccRange)},
    {store::kNotRepeated, store::status_text(store::kNotRepeated)},
    {store::kNoTarget, store::status_text(store::kNoTarget)},
    {store::kIdInUse, store::status_text(store::kIdInUse)},
    {store::kAreaFull, store::status_text(store::kAreaFull)},
}};

}  // namespace
}  // namespace vq34::srv
