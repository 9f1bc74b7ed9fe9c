// Texts of the record store's status codes (served by r_errmess).
#include <cstdio>

#include "store/store.h"

namespace vq34::store {

namespace {
// One status code with its printf text; status_message passes arg1 and arg2 to every text as ints.
struct StatusRow {
    int16_t code;
    const char* text;
};
// Each text fits the 77 characters of a message once its numbers are in.
constexpr StatusRow kStatusTexts[] = {
    {kArgRange, "Argument out of range."},
    {kNoRecord, "Record %d does not exist."},
    {kNotDefinition, "Record %d is not a definition record."},
    {kNoField, "Record %d has no field with tag %d."},
    {kTextSize, "Text size below 1 for a text data type."},
    {kBadType, "Invalid data type %d."},
    {kTypeMismatch, "A field of type %d cannot be read or written as type %d."},
    {kBadText, "Text cannot be read as a value of the field's type %d."},
    {kNameNotFound, "Name not found."},
    {kValueRange, "Value out of range for data type %d."},
    {kNotSupported, "Data type or call not supported at this protocol version."},
    {kOccRange, "Record %d has no occurrence %d of this field."},
    {kNotRepeated, "Field of record %d is not in a repeat area."},
    {kNoTarget, "Record %d named by the record-pointer value does not exist."},
    {kIdInUse, "Record identifier %d is already in use."},
    {kAreaFull, "Repeat area of record %d cannot grow further."},
    {kHisNoHistory, "Record %d keeps no history of field tag %d."},
    {kHisBadTime, "Invalid history time or time range."},
    {kHisBadStep, "Invalid history step or interval %d (tenths of a second)."},
    {kHisNoCursor, "Continuation word %d names no open history read."},
    {kHisBadCount, "History count %d out of range (1..%d)."},
    {kHisBadItem, "Aggregate item %d cannot go to result list %d."},
    {kHisNoTime, "History values to write carry no time."},
    {kHisBadMethod, "Unknown interpolation method %d."},
    {kHisNoValue, "Record %d has no history value of field tag %d there."},
    {kUnusable, "Record %d is unusable."},
    {kNameTaken, "Name already used by record %d."},
    {kRecordInUse, "Record %d is in use by record %d."},
    {kBadName, "Invalid record name."},
    {kBadPath, "File name leads outside the data directory."},
    {kNoDataDir, "The server has no data directory."},
    {kBadFile, "Record file malformed at line %d."},
    {kFileIo, "File cannot be read or written (system error %d)."},
    {kNoTable, "Record %d has no table entries to look up."},
    {kStorage, "The data directory could not be written; nothing changed."},
    {kCheckFailed, "Database check failed at record %d (%d problems)."},
    {kNoSnapshot, "No snapshot of that name."},
    {kDbFull, "Database full (capacity %d: %d)."},
    {kNotTask, "Record %d is not an external task."},
    {kBadSnapshot, "The snapshot cannot be read."},
    {kListMore, "The list holds more entries than were given."},
    {kNotInFolder, "Record %d is not in folder %d."},
    {kFolderLoop, "Record %d cannot lie inside folder %d, which lies inside it."},
};
}  // namespace

// Linear search in which the first row with the code wins; an unknown code gives nullptr.
const char* status_text(int16_t code) {
    for (const StatusRow& r : kStatusTexts)
        if (r.code == code) return r.text;
    return nullptr;
}

// Formats the code's text with eb.arg1 then eb.arg2 into a 256-byte buffer, which snprintf
// truncates, then cuts the result to max characters. An unknown code gives an empty string. Texts
// with fewer than two %d leave the extra arguments unused. For example, kDbFull with arg1 2 and
// arg2 500 gives "Database full (capacity 2: 500)."
std::string status_message(const ERRBLOCK& eb, size_t max) {
    const char* fmt = status_text(eb.code);
    if (!fmt) return {};
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, eb.arg1, eb.arg2);
    std::string s(buf);
    // A max of 0 yields an empty string.
    if (s.size() > max) s.resize(max);
    return s;
}

}  // namespace vq34::store
