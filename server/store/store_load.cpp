// The database file reader (format: docs/database-file.md).
#include <charconv>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "store/store_impl.h"

namespace vq34::store {

namespace {

// Thrown by fail() and caught only in Store::load_text, which turns it into a "source:line:
// message" error text.
struct LoadError {
    int line;
    std::string msg;
};

// Callers rely on this never returning: each check that calls it stops parsing at that point.
[[noreturn]] void fail(int line, std::string msg) { throw LoadError{line, std::move(msg)}; }

// Splits a line into words; "..." is one word (\" and \\ escapes), '#'
// outside quotes starts a comment. A word "key=..." may hold a quoted part
// after the '='.
std::vector<std::string> words_of(std::string_view s, int line) {
    // Example: the line `a "b c"d # x` yields two words, "a" and "b cd", because the quoted part
    // joins the letters around it and the '#' ends the line.
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
        if (i >= s.size() || s[i] == '#') break;
        std::string w;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r') {
            if (s[i] == '"') {
                ++i;
                bool closed = false;
                while (i < s.size()) {
                    char c = s[i++];
                    if (c == '"') { closed = true; break; }
                    // A backslash copies the next character as it stands, so `\"` gives a quote
                    // and `\n` gives the letter n. A backslash that ends the line leaves the quote
                    // unclosed.
                    if (c == '\\' && i < s.size()) c = s[i++];
                    w += c;
                }
                // This also catches a quote opened mid-word, as in `long="abc` with no closing
                // quote.
                if (!closed) fail(line, "unterminated quoted text");
            } else {
                w += s[i++];
            }
        }
        out.push_back(std::move(w));
    }
    return out;
}

// A value: a quoted text (unescaped) or the bare rest of the line up to a
// comment, blanks trimmed.
std::string value_of(std::string_view s, int line) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i < s.size() && s[i] == '"') {
        // A quoted value goes through words_of so that escapes and comments follow the same rules.
        // It must come out as exactly one word: `"a" b` fails, while `"a" # note` passes.
        std::vector<std::string> w = words_of(s.substr(i), line);
        if (w.size() != 1) fail(line, "unexpected text after the quoted value");
        return w[0];
    }
    // For a bare value the first '#' ends it. Example: `  12 # n` gives "12".
    size_t end = s.find('#', i);
    std::string_view v = s.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.remove_suffix(1);
    return std::string(v);
}

int to_int(std::string_view s, int line, const char* what, int lo, int hi) {
    int v = 0;
    // from_chars does not accept leading blanks or '+'. The ptr test rejects trailing text, so
    // "12x" fails. An overflow sets ec and fails. lo and hi are both allowed values.
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v < lo || v > hi)
        fail(line, std::string("invalid ") + what + " \"" + std::string(s) + "\" (" + std::to_string(lo) + ".." +
                       std::to_string(hi) + ")");
    return v;
}

// Only control bytes are refused. Bytes from 0x80 up pass, so UTF-8 names are accepted.
bool valid_name_chars(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

// The name comes from words_of, so a quoted header name may hold blanks or '='. This check rejects
// such names.
void check_short_name(const std::string& n, int line) {
    if (n.empty() || n.size() > size_t(kMaxShortName))
        fail(line, "record name \"" + n + "\" must have 1 to 24 characters");
    // Each character is wrapped in a one-character view so that valid_name_chars can be reused.
    for (char c : n)
        if (c == ' ' || c == '\t' || c == '"' || c == '#' || c == '=' || !valid_name_chars(std::string_view(&c, 1)))
            fail(line, "record name \"" + n + "\" may not contain blanks, quotes, '#' or '='");
}

// One parsed `field` line of a definition block. Pass 3 turns it into a FieldDef.
struct FieldSpec {
    std::string name;
    int16_t type;
    // Set from type_parse, then replaced by the type code itself when that code is positive.
    int cap;
    int occurs;  // -1: not given
    std::string area;
    int line;
    bool history;
    std::string format;
};

// One `FIELD = value` or `FIELD[k] = value` line of a record block. It is applied in pass 4, once
// every record exists.
struct Assign {
    std::string field;
    int occ;  // 0: not given
    std::string value;
    int line;
};

// One `definition` or `record` block, from its header line to its `end`.
struct Block {
    bool is_def = false;
    std::string name, lname, defname;
    // A block left at 0 gets the lowest free identifier from 2 upward in pass 2.
    int32_t id = 0;  // 0: assigned later
    int line = 0;
    std::vector<FieldSpec> fields;
    std::vector<Assign> values;
    std::string folder;              // folder=NAME
    std::vector<std::string> links;  // link=NAME ...
};

}  // namespace

// Everything runs under the store's mutex and starts from a reset store. Pass 1 reads the text
// into Blocks. Pass 2 checks and assigns identifiers and names. Pass 3 builds definitions, then
// records, then folders. Pass 4 stores initial values. A LoadError or std::exception resets the
// store again and returns false, so a failed load leaves nothing behind.
bool Store::load_text(std::string_view text, const std::string& source, std::string* err) {
    std::unique_lock lk(impl_->mu);
    Impl& im = *impl_;
    im.reset();
    std::vector<Block> blocks;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 byte-order mark
    try {
        // ---- pass 1: read the blocks ----
        Block* open = nullptr;
        int lineno = 0;
        size_t pos = 0;
        // Using `<=` reads the text after the last newline as a final line. "a\nb" gives the lines
        // "a" and "b"; "a\n" gives "a" and an empty line, which is skipped. Setting pos to size+1
        // ends the loop.
        while (pos <= text.size()) {
            size_t nl = text.find('\n', pos);
            std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
            pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
            ++lineno;
            if (line.find('\0') != std::string_view::npos) fail(lineno, "NUL character in the file");
            std::vector<std::string> w = words_of(line, lineno);
            if (w.empty()) continue;
            // Keywords and option keys are matched regardless of case through upper().
            const std::string kw = upper(w[0]);
            // Outside a block, only a header line may appear.
            if (!open) {
                if (kw != "DEFINITION" && kw != "RECORD")
                    fail(lineno, "expected \"definition\" or \"record\", found \"" + w[0] + "\"");
                Block b;
                b.is_def = kw == "DEFINITION";
                b.line = lineno;
                // A definition header needs NAME; a record header needs NAME and the definition's
                // name. Any words after that are key=value options.
                size_t need = b.is_def ? 2 : 3;
                if (w.size() < need)
                    fail(lineno, b.is_def ? "usage: definition NAME [id=N] [long=\"...\"]"
                                          : "usage: record NAME DEFINITION [id=N] [long=\"...\"]");
                b.name = w[1];
                check_short_name(b.name, lineno);
                if (!b.is_def) b.defname = w[2];
                for (size_t k = need; k < w.size(); ++k) {
                    std::string opt = w[k];
                    size_t eq = opt.find('=');
                    std::string key = upper(opt.substr(0, eq));
                    // The missing-'=' test runs after key is built. That is harmless because
                    // substr(0, npos) takes the whole word.
                    if (eq == std::string::npos) fail(lineno, "unexpected \"" + opt + "\"");
                    std::string val = opt.substr(eq + 1);
                    if (key == "ID") {
                        // Identifiers below 2 are refused here. 0 stays free to mean "assign
                        // later".
                        b.id = to_int(val, lineno, "record identifier", 2, kMaxRecordId);
                    } else if (key == "LONG") {
                        if (val.empty() || val.size() > size_t(kMaxLongName) || !valid_name_chars(val))
                            fail(lineno, "long name must have 1 to 256 printable characters");
                        if (val.front() == ' ' || val.back() == ' ')
                            fail(lineno, "long name may not begin or end with a blank");
                        b.lname = val;
                    } else if (key == "FOLDER" && !val.empty()) {
                        b.folder = val;
                    } else if (key == "LINK" && !val.empty()) {
                        b.links.push_back(val);
                    } else {
                        fail(lineno, "unknown option \"" + opt.substr(0, eq) + "\"");
                    }
                }
                blocks.push_back(std::move(b));
                // blocks grows only at a header line, and a header is accepted only when no block
                // is open. So this pointer is never held across a push_back.
                open = &blocks.back();
                continue;
            }
            if (kw == "END") {
                if (w.size() != 1) fail(lineno, "unexpected text after \"end\"");
                // A definition must have at least one field. A record block with no values is
                // accepted.
                if (open->is_def && open->fields.empty()) fail(lineno, "definition " + open->name + " has no fields");
                open = nullptr;
                continue;
            }
            // A header inside an open block means the previous block lacks its `end`.
            if (kw == "DEFINITION" || kw == "RECORD")
                fail(lineno, "\"" + w[0] + "\" inside the block opened at line " + std::to_string(open->line) +
                                 " (missing \"end\")");
            if (open->is_def) {
                if (kw != "FIELD") fail(lineno, "expected \"field NAME TYPE\" or \"end\", found \"" + w[0] + "\"");
                if (w.size() < 3) fail(lineno, "usage: field NAME TYPE [occurs=N] [area=NAME] [format=F] [history]");
                // occurs starts at -1 ("not given") and is told apart from an explicit occurs=0.
                FieldSpec f{w[1], 0, 0, -1, "", lineno, false, ""};
                if (f.name.size() > size_t(kMaxShortName) || f.name.find('[') != std::string::npos ||
                    f.name.find('=') != std::string::npos || !valid_name_chars(f.name))
                    fail(lineno, "field name \"" + f.name + "\" must have 1 to 24 characters and no '[' or '='");
                // An empty name keeps all_digits true, so `field "" text` is also rejected here.
                bool all_digits = true;
                for (char c : f.name) all_digits = all_digits && c >= '0' && c <= '9';
                if (all_digits) fail(lineno, "field name \"" + f.name + "\" may not be a number");
                // type_parse returns 0 for an unknown type. A variable text with no size given
                // gets kMaxTextLen as its capacity.
                f.type = type_parse(w[2], &f.cap);
                if (f.type == 0) fail(lineno, "unknown data type \"" + w[2] + "\"");
                if (f.type >= 1) f.cap = f.type;
                else if (type_is_vartext(f.type) && f.cap == 0) f.cap = kMaxTextLen;
                for (size_t k = 3; k < w.size(); ++k) {
                    // `history` is the one option without '='.
                    if (upper(w[k]) == "HISTORY") {
                        f.history = true;
                        continue;
                    }
                    size_t eq = w[k].find('=');
                    std::string key = upper(w[k].substr(0, eq));
                    if (eq == std::string::npos) fail(lineno, "unexpected \"" + w[k] + "\"");
                    std::string val = w[k].substr(eq + 1);
                    if (key == "OCCURS") f.occurs = to_int(val, lineno, "occurrence count", 0, kMaxOccurrences);
                    else if (key == "AREA" && !val.empty()) f.area = upper(val);
                    else if (key == "FORMAT" && format_valid(val, f.type)) f.format = val;
                    else if (key == "FORMAT") fail(lineno, "display format \"" + val + "\" does not suit the field's type");
                    else fail(lineno, "unknown option \"" + w[k] + "\"");
                }
                // A field with occurs= or area= belongs to a repeat area and cannot use history.
                if (f.history && (f.occurs >= 0 || !f.area.empty()))
                    fail(lineno, "field " + f.name + " is in a repeat area and cannot keep history");
                // Field names must differ within one definition, ignoring case.
                for (const FieldSpec& g : open->fields)
                    if (upper(g.name) == upper(f.name))
                        fail(lineno, "field " + f.name + " is already defined at line " + std::to_string(g.line));
                open->fields.push_back(std::move(f));
                continue;
            }
            // Record body: FIELD = value, FIELD[k] = value.
            size_t eq = std::string_view::npos;
            // Finds the first '=' outside quotes, so `Note = "a=b"` splits before the value. The
            // quote toggle does not look at backslashes.
            bool inq = false;
            for (size_t k = 0; k < line.size(); ++k) {
                if (line[k] == '"') inq = !inq;
                if (line[k] == '=' && !inq) { eq = k; break; }
            }
            if (eq == std::string_view::npos) fail(lineno, "expected \"FIELD = value\" or \"end\"");
            std::string lhs(trim_name(line.substr(0, eq)));
            Assign a{lhs, 0, value_of(line.substr(eq + 1), lineno), lineno};
            size_t br = lhs.find('[');
            // `Phone[2] = x` gives field Phone and occurrence 2. A name without brackets keeps occ
            // 0, meaning "not given".
            if (br != std::string::npos) {
                if (lhs.back() != ']') fail(lineno, "expected FIELD[occurrence]");
                a.field = std::string(trim_name(std::string_view(lhs).substr(0, br)));
                a.occ = to_int(std::string_view(lhs).substr(br + 1, lhs.size() - br - 2), lineno, "occurrence", 1,
                               kMaxOccurrences);
            }
            if (a.field.empty()) fail(lineno, "missing field name before '='");
            open->values.push_back(std::move(a));
        }
        // The text ran out while a block was still open. The error points at that block's header
        // line.
        if (open)
            fail(open->line, std::string(open->is_def ? "definition " : "record ") + open->name +
                                 " has no \"end\" (the file ends at line " + std::to_string(lineno) + ")");

        // ---- pass 2: identifiers and names ----
        std::map<int32_t, int> id_line;
        id_line[kDefinitionDefId] = 0;
        std::map<std::string, int> name_line;
        name_line[upper("DefinitionDef")] = 0;
        for (const Block& b : blocks) {
            if (b.id) {
                auto [it, fresh] = id_line.emplace(b.id, b.line);
                if (!fresh)
                    fail(b.line, "record identifier " + std::to_string(b.id) + " is already used at line " +
                                     std::to_string(it->second));
            }
            // Short and long names share one case-insensitive namespace across all blocks. A long
            // name equal to the block's own short name, ignoring case, is not counted as a clash.
            for (const std::string& n : {b.name, b.lname}) {
                if (n.empty()) continue;
                auto [it, fresh] = name_line.emplace(upper(n), b.line);
                if (!fresh && !(n == b.lname && upper(b.lname) == upper(b.name)))
                    fail(b.line, "name \"" + n + "\" is already used" +
                                     (it->second ? " at line " + std::to_string(it->second) : std::string(" (built in)")));
            }
        }
        // Free identifiers are handed out in block order. Example: with explicit ids 2 and 4, two
        // unnumbered blocks get 3 and 5.
        int32_t next = 2;
        for (Block& b : blocks) {
            if (b.id) continue;
            while (id_line.count(next)) ++next;
            if (next > kMaxRecordId) fail(b.line, "no record identifier left");
            b.id = next;
            id_line[next] = b.line;
        }

        // ---- pass 3: definitions, then records ----
        std::map<std::string, int32_t> def_by_name;
        // Listing the built-in definition lets a record that names it get the specific error below
        // instead of "unknown definition".
        def_by_name[upper("DefinitionDef")] = kDefinitionDefId;
        // Definitions are built before records, so a record may use a definition written later in
        // the file.
        for (const Block& b : blocks) {
            if (!b.is_def) continue;
            Def d;
            std::map<std::string, int> area_index;
            for (const FieldSpec& f : b.fields) {
                FieldDef fd;
                fd.name = f.name;
                fd.type = f.type;
                fd.cap = f.cap;
                fd.history = f.history;
                fd.format = f.format;
                std::string key = upper(f.name);
                // Field numbers are shared across definitions by upper-cased name. The same name
                // in two definitions gets the same fno, its index in tag_names.
                auto t = im.tag_by_name.find(key);
                if (t == im.tag_by_name.end()) {
                    if (im.tag_names.size() > 0xFFFF) fail(f.line, "too many field names");
                    fd.fno = int(im.tag_names.size());
                    im.tag_by_name[key] = fd.fno;
                    im.tag_names.push_back(f.name);
                } else {
                    fd.fno = t->second;
                }
                // A field with occurs= but no area= forms its own area, named after the field.
                // Example: `field Phone text occurs=3` makes area PHONE with 3 occurrences.
                std::string area = f.area.empty() && f.occurs >= 0 ? key : f.area;
                if (!area.empty()) {
                    auto [it, fresh] = area_index.emplace(area, int(d.areas.size()));
                    // An area first met through a field without occurs= starts at -1. A later
                    // member of the area may supply the count.
                    if (fresh) d.areas.push_back(AreaDef{area, f.occurs >= 0 ? f.occurs : -1, {}});
                    AreaDef& ad = d.areas[size_t(it->second)];
                    if (f.occurs >= 0) {
                        // All fields of one area that give occurs= must agree on the count.
                        if (ad.initial >= 0 && ad.initial != f.occurs)
                            fail(f.line, "field " + f.name + " gives repeat area " + area + " " +
                                             std::to_string(f.occurs) + " occurrences, another field " +
                                             std::to_string(ad.initial));
                        ad.initial = f.occurs;
                    }
                    fd.area = it->second;
                    ad.fields.push_back(int(d.fields.size()));
                }
                // by_fno maps the shared field number to this definition's field index.
                d.by_fno[fd.fno] = int(d.fields.size());
                d.fields.push_back(std::move(fd));
            }
            // Every area needs a count from at least one member field.
            for (AreaDef& ad : d.areas) {
                if (ad.initial < 0)
                    fail(b.line, "repeat area " + ad.name + " of definition " + b.name + " has no occurs=N");
            }
            // Each definition is also stored as a record of the built-in definition, so it takes
            // part in names, folders and lookups.
            im.defs[b.id] = std::move(d);
            def_by_name[upper(b.name)] = b.id;
            if (!b.lname.empty()) def_by_name[upper(b.lname)] = b.id;
            Rec r;
            r.id = b.id;
            r.sname = b.name;
            r.lname = b.lname;
            r.def = kDefinitionDefId;
            r.is_def = true;
            im.add_record(std::move(r));
        }
        for (const Block& b : blocks) {
            if (b.is_def) continue;
            // A record may name its definition by short or long name, ignoring case.
            auto it = def_by_name.find(upper(b.defname));
            if (it == def_by_name.end()) fail(b.line, "unknown definition \"" + b.defname + "\"");
            if (it->second == kDefinitionDefId)
                fail(b.line, "definition records are written as \"definition NAME\" blocks");
            const Def& d = im.defs.at(it->second);
            Rec r;
            r.id = b.id;
            r.sname = b.name;
            r.lname = b.lname;
            r.def = it->second;
            // A new record starts with each area's initial count. Each field holds default values:
            // one for a plain field, or the area's initial count for a repeated one.
            for (const AreaDef& ad : d.areas) r.area_count.push_back(ad.initial);
            for (const FieldDef& f : d.fields)
                r.vals.emplace_back(size_t(f.area < 0 ? 1 : d.areas[size_t(f.area)].initial), im.default_occ(f));
            im.add_record(std::move(r));
        }

        // ---- folders: every record is filed in the root unless named ----
        for (const Block& b : blocks) {
            // Folders are resolved after every record exists, so folder= and link= may name later
            // blocks.
            Rec& r = *im.rec(b.id);
            auto folder_of = [&](const std::string& name) {
                // A result of 0 or less is treated as "not found".
                const int32_t f = im.find_record(name);
                if (f <= 0) fail(b.line, "unknown folder \"" + name + "\"");
                if (f == b.id) fail(b.line, "record " + b.name + " cannot be filed in itself");
                return f;
            };
            if (!b.folder.empty()) r.folder = folder_of(b.folder);
            for (const std::string& l : b.links) r.links.push_back(folder_of(l));
        }
        for (const Block& b : blocks) {
            // A folder may not lie inside itself.
            int32_t f = im.rec(b.id)->folder;
            // The walk is bounded by the block count, so a loop that does not pass through b
            // itself still ends with an error.
            for (size_t steps = 0; f > 0; ++steps) {
                if (f == b.id || steps > blocks.size()) fail(b.line, "folder " + b.name + " lies inside itself");
                f = im.rec(f)->folder;
            }
        }

        // ---- pass 4: initial values (record pointers may name later records) ----
        for (const Block& b : blocks) {
            // Values come last, so a record-pointer value can name any record in the file.
            for (const Assign& a : b.values) {
                int32_t tag = im.find_tag(a.field);
                const Rec* r = nullptr;
                int field = 0, occ = 0;
                ERRBLOCK e = eb_make(kNoField);
                // locate runs only when find_tag yields a tag with no occurrence of its own.
                // Otherwise e keeps kNoField and fails below. a.occ is passed through and is 0
                // when not given.
                if (tag != 0 && ft_occ(tag) == 0) e = im.locate(b.id, ft_make(ft_field(tag), a.occ), &r, &field, &occ);
                if (e.code == kNoField)
                    fail(a.line, "record " + b.name + " (definition " + b.defname + ") has no field " + a.field);
                if (e.code == kOccRange)
                    fail(a.line, "field " + a.field + " of record " + b.name + " has no occurrence " +
                                     std::to_string(a.occ));
                if (e.code) fail(a.line, status_message(e));
                // The assignment's text is handed to write_one as it stands. write_one's error
                // codes are turned into readable reasons below.
                Value v;
                v.type = -22;
                v.text = a.value;
                Rec& wr = *im.rec(b.id);
                e = im.write_one(wr, field, occ, v);
                if (e.code) {
                    const FieldDef& f = im.def_of(wr)->fields[size_t(field)];
                    std::string why = e.code == kValueRange ? "value out of range"
                                      : e.code == kNoTarget ? "no record with identifier " + std::to_string(e.arg1)
                                      : e.code == kNameNotFound ? "no record of that name"
                                      : e.code == kNoField ? "that record has no such field"
                                      : e.code == kBadText ? "not a valid value of that type"
                                                           : status_message(e);
                    fail(a.line, "cannot store \"" + a.value + "\" in field " + f.name + " (" + type_name(f.type) +
                                     "): " + why);
                }
            }
        }
        // Loading is every record's first change.
        im.audited_ids.clear();
        // Every record gets the same load time as its first audited change.
        const int64_t loaded = im.now();
        for (auto& [id, r] : im.recs) r.audited = loaded;
    } catch (const LoadError& le) {
        // Any error undoes the partial load, so the caller sees an empty store along with the
        // message.
        im.reset();
        if (err) *err = source + ":" + std::to_string(le.line) + ": " + le.msg;
        return false;
    } catch (const std::exception& ex) {
        im.reset();
        if (err) *err = source + ": " + ex.what();
        return false;
    }
    return true;
}

bool Store::load_file(const std::string& path, std::string* err) {
    // Binary mode keeps '\r' in the text; words_of and value_of skip it as a blank.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (err) *err = path + ": cannot be read";
        std::unique_lock lk(impl_->mu);
        // A file that cannot be opened also leaves the store reset, under the same lock that
        // load_text uses.
        impl_->reset();
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return load_text(ss.str(), path, err);
}

}  // namespace vq34::store
