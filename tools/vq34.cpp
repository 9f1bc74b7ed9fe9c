// vq34: command-line client of the velquor34 database, built on the public
// exports of libvelquor34_api only.
//
//   vq34 [OPTIONS] COMMAND [ARGS...]      (vq34 --help, vq34 help COMMAND)
//
// Exit codes (scripts may rely on them; docs/man/vq34.1 and README.md):
//   0  success
//   1  standard output could not be written
//   2  usage error: unknown command or option, missing arguments or values,
//      a bad configuration line, a missing or bad configuration file
//   3  connection failure: no server configured, a configured server that
//      cannot be reached, no answer within the time-out
//   4  database error (a name that no server knows, a refused read or write)
//   5  the demonstration could not run (velquor34d not found or not starting)
//
// Configuration files are read here rather than by the library, so that an
// error names the file, the line and the reason; every line is checked
// before it goes to DaAddServer, so that a bad line gives one message of
// vq34's own (the library writes its parser's errors to standard error when
// no server is current).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "velquor34_api.h"

namespace {

// Parses the command line into global options and one command, checks the arguments and every
// configuration line before anything connects, then registers each server with the library and
// runs the command's handler. Results go to standard output either as a Table printed at the end
// or as a RowStream written row by row, in plain, CSV or JSON form. Most calls that wait on a
// server run inside step(), which arms a watchdog thread that ends the process with an exit code
// if the call outlives its bound. Handlers fold per-item failures into one exit code with worse(),
// and g_unreachable, set while servers are added, turns any result into a connection failure.
// Output is flushed and checked by finish_output before the connections are shut down under a
// quiet watchdog bound.
enum Exit { kOk = 0, kOutput = 1, kUsage = 2, kConnection = 3, kDatabase = 4, kDemo = 5 };
// Chosen by --csv or --json, the later of the two winning; Table and RowStream switch on it, and
// number_text uses it to choose between ten significant digits and the shortest exact text.
enum class Format { Plain, Csv, Json };

// Default bound of each step, and also the poll limit probe_reason uses when no bound is set.
constexpr int kDefaultTimeout = 30;  // seconds
// Upper limit of --timeout, and of a line's /T= when that raises the step bound; one day in
// seconds.
constexpr int kMaxTimeout = 86400;
// check_line refuses a line whose text, without trailing white space, is longer than this.
constexpr size_t kMaxLine = 511;     // what the library's parser takes

// Global settings filled in by run() while it parses the command line; every handler reads them
// through g_opt.
struct Options {
    Format format = Format::Plain;
    bool iso = false;
    bool raw = false;
    bool formatted = false;  // read: the server's text in the field's display format
    int timeout = kDefaultTimeout;  // 0: no bound of vq34's own
    // Set only by an explicit --timeout; then it also replaces a line's own /T= and stops /T=
    // values from raising the step bound.
    bool timeout_given = false;
};
// Written only while run() parses the command line, read everywhere after that.
Options g_opt;

// ---- help texts ---------------------------------------------------------------------

const char* kUsageText =
    "usage: vq34 [OPTIONS] COMMAND [ARGS...]\n"
    "\n"
    "commands:\n"
    "  servers                          list the configured servers and their state\n"
    "  resolve NAME...                  record identifiers of record names\n"
    "  read RECORD FIELD[N]...          read fields (or occurrence N) of a record\n"
    "  write RECORD FIELD[N]=VALUE...   write fields (or occurrence N) of a record\n"
    "  create NAME DEFINITION           create a record of a definition\n"
    "  copy SOURCE NAME                 copy a record with its values under a new name\n"
    "  delete NAME                      delete a record\n"
    "  describe NAME                    fields of a record: types, occurrences, formats\n"
    "  history RECORD FIELD --from TIME [--to TIME] [--step D --interpolate | --aggregate D] [--stepped]\n"
    "                                   export a field's history (raw, interpolated, aggregated)\n"
    "  ls [FOLDER]                      records in a folder (default: the root folder)\n"
    "  list [--definition D] [--name PATTERN] [--page N]\n"
    "                                   records by name, of a definition, matching a pattern\n"
    "  history --async RECORD,RECORD... FIELD --from TIME [--to TIME]\n"
    "                                   read many points at once, each shown as it arrives\n"
    "  demo                             run the demonstration against velquor34d --demo\n"
    "  info                             database time, time-zone offset, version, last save\n"
    "  snapshot save|restore NAME       save the whole database as a snapshot, or restore it\n"
    "  help [COMMAND]                   this text, or the help of one command\n"
    "\n"
    "options:\n"
    "  -s, --server LINE    a configuration line \"HOST GROUP [/PORT=N] ...\" (repeatable)\n"
    "  -c, --config FILE    a configuration file (one line per server; '#' comments)\n"
    "  --timeout SECONDS    bound every step (connecting, each look-up, read or write)\n"
    "                       to SECONDS; 0: no bound of vq34's own (default 30)\n"
    "  --csv, --json        machine-readable output (JSON is UTF-8: bytes that are not\n"
    "                       UTF-8 are given as \\u00XX, their Latin-1 reading)\n"
    "  --iso                times as ISO-8601 UTC (2026-03-15T08:30:00Z)\n"
    "  --raw                values exactly as the server sends them (trailing blanks kept)\n"
    "  --formatted          read: values in each field's display format (server-formatted)\n"
    "  -h, --help           this text\n"
    "  --version            versions of vq34 and of the loaded library\n"
    "\n"
    "Without -s or -c the servers come from the file named by $TARVOKRPC, else\n"
    "from TARVOKRPC.CFG in the current directory.\n"
    "\n"
    "exit codes: 0 ok, 1 standard output not writable, 2 usage or configuration\n"
    "            error, 3 connection failure or time-out, 4 database error,\n"
    "            5 demonstration server not available\n";

// Built once on first use; run() also uses its keys as the list of known commands, so a command
// without an entry here is refused as unknown.
const std::map<std::string, const char*>& command_help() {
    static const std::map<std::string, const char*> h = {
        {"servers",
         "usage: vq34 [OPTIONS] servers\n"
         "\n"
         "Lists the configured servers: index, host, port, alias and state.\n"
         "Exit 3 when a server cannot be reached (each is named on standard error\n"
         "with its host, port and the reason).\n"},
        {"resolve",
         "usage: vq34 [OPTIONS] resolve NAME...\n"
         "\n"
         "Record identifier of each record name, searching the servers in order\n"
         "(the first that knows the name answers): name, recid (with the server\n"
         "index in bits 21..30), server index and record number.\n"
         "Exit 4 when a name is unknown to every server.\n"},
        {"read",
         "usage: vq34 [OPTIONS] read RECORD FIELD[N]...\n"
         "\n"
         "Reads fields of a record as text (converted by the server). FIELD[N]\n"
         "reads occurrence N (1..32767) of a repeated field. With --formatted\n"
         "each field is shown in its display format, as the server formats it.\n"
         "Trailing blanks of a value are removed unless --raw is given. With --iso\n"
         "a value that the server gives as a time (and not as a number) is\n"
         "printed as ISO-8601 UTC, e.g. 2026-12-12T06:00:00Z.\n"
         "Exit 4 when a record or field is unknown or a read is refused.\n"},
        {"write",
         "usage: vq34 [OPTIONS] write RECORD FIELD[N]=VALUE...\n"
         "\n"
         "Writes fields (FIELD[N]: occurrence N) of a record; the server converts\n"
         "the text to the field's type. Prints what was written.\n"
         "Exit 4 when a record or field is unknown or the server refuses a value.\n"},
        {"create",
         "usage: vq34 [OPTIONS] create NAME DEFINITION\n"
         "\n"
         "Creates record NAME as an instance of the definition record DEFINITION\n"
         "on the definition's server. Exit 4 when the server refuses (name taken,\n"
         "not a definition, ...).\n"},
        {"copy",
         "usage: vq34 [OPTIONS] copy SOURCE NAME\n"
         "\n"
         "Copies record SOURCE with its values and repeat areas as NAME on the same\n"
         "server. Exit 4 when the server refuses.\n"},
        {"delete",
         "usage: vq34 [OPTIONS] delete NAME\n"
         "\n"
         "Deletes a record. Exit 4 when it is unknown or in use.\n"},
        {"describe",
         "usage: vq34 [OPTIONS] describe NAME\n"
         "\n"
         "Lists the fields of a record: field, data type, occurrences and display\n"
         "format. Exit 4 when the record is unknown.\n"},
        {"history",
         "usage: vq34 [OPTIONS] history RECORD FIELD --from TIME [--to TIME]\n"
         "            [--step DURATION --interpolate | --aggregate DURATION] [--stepped]\n"
         "            [--page ROWS]\n"
         "\n"
         "Exports the history of one field, row by row as the server sends it:\n"
         "  raw (default)   every stored value from --from to --to, both included:\n"
         "                  time, value, status\n"
         "  --interpolate   linear values at --from, --from + step, ... up to --to:\n"
         "                  time, value, status\n"
         "  --aggregate D   one row per interval of length D from --from (the last\n"
         "                  cut at --to): interval, min, max, mean (time-weighted),\n"
         "                  first, last (of the good values), good, bad, status\n"
         "  --stepped       with --interpolate or --aggregate: each value holds until\n"
         "                  the next one (the value in effect; a stepped mean)\n"
         "                  instead of the straight line between values\n"
         "\n"
         "TIME: DD-MMM-YYYY HH:MM[:SS[.T]] (e.g. \"12-DEC-2026 00:00\"; a two-digit\n"
         "year means 1970..2069; the date alone means midnight), ISO-8601\n"
         "YYYY-MM-DDTHH:MM[:SS[.f]][Z], or now. Times are UTC. --to defaults to now.\n"
         "DURATION: N followed by s, m, h or d (15m, 1h), or H:MM[:SS[.T]].\n"
         "Values are read --page ROWS at a time (1..100000, default 1000).\n"
         "Status: 0 good; 32768 (0x8000) bad; 49152 (0xC000) no value (empty\n"
         "value); 8192 (0x2000) the mean does not cover its whole interval.\n"
         "Times print as DD-MMM-YYYY HH:MM:SS.T, with --iso as ISO-8601 UTC. With\n"
         "--csv a header line comes first; --json gives an array of objects\n"
         "(values and counts as numbers, null for none). On a terminal, a long\n"
         "export shows its progress on standard error.\n"
         "With --async RECORD is a comma-separated list of records: one\n"
         "asynchronous raw read per record (up to --page values each) is sent at\n"
         "once, and each answer is printed as it arrives (the server calls back):\n"
         "record, time, value, status. It needs the connection's callback service\n"
         "(a port mapper on this host); without it the read fails with -1007.\n"
         "Exit 2 for a bad time or duration, 4 when the record or field is unknown\n"
         "or the server refuses the read (its message on standard error).\n"},
        {"demo",
         "usage: vq34 [OPTIONS] demo\n"
         "\n"
         "Starts velquor34d --demo on a free loopback port (found through $VQ34D,\n"
         "next to vq34, in ../sbin or in the build tree), shows reads, writes and\n"
         "look-ups, history (a read, hourly aggregates, a write read back) against\n"
         "it and stops it again. Exit 5 when it cannot start.\n"},
        {"info",
         "usage: vq34 [OPTIONS] info\n"
         "\n"
         "Shows the first configured server's database services: its database time,\n"
         "its time-zone offset (local time minus UTC), its version, and the times of\n"
         "its last snapshot save and restore (\"never\" when there was none). Times\n"
         "print as DD-MMM-YYYY HH:MM:SS.T UTC, with --iso as ISO-8601 UTC.\n"
         "Exit 3 when the server cannot be reached.\n"},
        {"snapshot",
         "usage: vq34 [OPTIONS] snapshot save|restore NAME\n"
         "\n"
         "save: saves the first configured server's whole database (values,\n"
         "definitions, history and the services' state) as snapshot NAME in its\n"
         "data directory. restore: replaces the database with snapshot NAME; what\n"
         "changed since is gone. NAME: letters, digits, '.', '_' and '-', not\n"
         "starting with '.'. Prints the records and history values of the snapshot.\n"
         "Exit 4 when the server refuses (no data directory, a name it does not\n"
         "take, no such snapshot), 3 when it cannot be reached.\n"},
        {"ls",
         "usage: vq34 [OPTIONS] ls [FOLDER]\n"
         "\n"
         "Lists the records filed in or linked into a folder (a record name; without\n"
         "one the root folder of the first server), in name order: name, record\n"
         "identifier, kind (definition or record), and \"linked\" for a record that\n"
         "is linked into further folders. Exit 4 when the folder is unknown.\n"},
        {"list",
         "usage: vq34 [OPTIONS] list [--definition D] [--name PATTERN] [--page N]\n"
         "\n"
         "Lists records in name order: name and record identifier. --definition\n"
         "keeps to the records of one definition record (on its server), --name to\n"
         "names (short or long) that match PATTERN (* any characters, ? one; quote\n"
         "it for the shell). Records are fetched N at a time (1..1000, default 100);\n"
         "the walk stays whole while records are created or deleted meanwhile.\n"
         "Exit 4 when the definition is unknown.\n"},
        {"help",
         "usage: vq34 help [COMMAND]\n"
         "\n"
         "Prints the general help, or the help of one command.\n"},
    };
    return h;
}

// ---- output ---------------------------------------------------------------------------

// Everything goes through stdio; a failed write is found by the final flush.
void out(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stdout); }

// Flushes standard output; on failure tells why and gives kOutput (or rc when
// that already says something went wrong).
int finish_output(int rc) {
    // errno is cleared so that a failure stdio reports without setting errno is told as EIO
    // instead of a stale reason.
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return rc;
    int e = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "vq34: cannot write standard output: %s\n", std::strerror(e));
    return rc == kOk ? kOutput : rc;
}

// Length of the well-formed UTF-8 sequence at p (n bytes left); 0 when the
// bytes there are not one.
size_t utf8_sequence(const unsigned char* p, size_t n) {
    unsigned char c = p[0];
    if (c < 0x80) return 1;
    // cont(i, lo, hi): byte i exists and lies in lo..hi; the narrowed ranges for the first
    // continuation byte below reject overlong forms, surrogates and code points above U+10FFFF.
    auto cont = [&](size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return i < n && p[i] >= lo && p[i] <= hi;
    };
    // C0 and C1 could only start overlong two-byte forms, so the lead starts at C2; e.g. C3 A9
    // gives 2, while C3 with nothing after it (n == 1) gives 0.
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    // E0 needs A0..BF next, which excludes three-byte forms of code points that fit in two bytes.
    if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
    // ED needs 80..9F next, which keeps out the UTF-16 surrogates D800..DFFF.
    if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    // F0 needs 90..BF next (no overlong four-byte form) and F4 needs 80..8F (nothing past
    // U+10FFFF); F5..FF and stray continuation bytes fall through to 0.
    if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

// A JSON string. Well-formed UTF-8 passes through; any other byte is taken
// as a Latin-1 character and escaped (\u00XX), so the output is always UTF-8.
std::string json_str(const std::string& s) {
    std::string o = "\"";
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size();
    // Room for one six-character escape and its terminating NUL.
    char b[8];
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        switch (c) {
        case '"': o += "\\\""; ++i; continue;
        case '\\': o += "\\\\"; ++i; continue;
        case '\n': o += "\\n"; ++i; continue;
        case '\r': o += "\\r"; ++i; continue;
        case '\t': o += "\\t"; ++i; continue;
        default: break;
        }
        if (c < 0x20 || c == 0x7F) {
            std::snprintf(b, sizeof b, "\\u%04x", c);
            o += b;
            ++i;
            continue;
        }
        size_t len = utf8_sequence(p + i, n - i);
        if (len == 0) {
            std::snprintf(b, sizeof b, "\\u%04x", c);
            o += b;
            ++i;
            continue;
        }
        o.append(s, i, len);
        i += len;
    }
    return o + "\"";
}

std::string csv_str(const std::string& s) {
    // Quoting is needed only for a comma, a quote or a line break; other text, blanks included, is
    // written bare.
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string o = "\"";
    // Quotes inside are doubled: a"b is written as "a""b".
    for (char c : s) o += c == '"' ? std::string("\"\"") : std::string(1, c);
    return o + "\"";
}

// A table printed at the end in the chosen format: plain columns, CSV with a
// header line, or a JSON array of objects.
struct Table {
    // Column headers; each row needs at least as many cells as there are columns, because the JSON
    // form indexes every row by column.
    std::vector<std::string> cols;
    std::vector<std::vector<std::string>> rows;
    std::vector<bool> numeric;  // per column: JSON number instead of string

    // Builds the whole output in one string and writes it once, so nothing appears until every row
    // is collected, unlike RowStream.
    void print() const {
        std::string s;
        if (g_opt.format == Format::Csv) {
            // Header names are written as they are; only cells pass through csv_str.
            for (size_t i = 0; i < cols.size(); ++i) s += (i ? "," : "") + cols[i];
            s += "\n";
            for (auto& r : rows) {
                for (size_t i = 0; i < r.size(); ++i) s += (i ? "," : "") + csv_str(r[i]);
                s += "\n";
            }
        } else if (g_opt.format == Format::Json) {
            s += "[";
            for (size_t k = 0; k < rows.size(); ++k) {
                // Objects after the first start on a new line with a leading comma and a blank,
                // giving one object per line.
                s += k ? ",\n {" : "{";
                for (size_t i = 0; i < cols.size(); ++i) {
                    // A numeric column's cell goes in as it stands, so it must already be JSON
                    // number text; an empty cell there is written as the string "" rather than
                    // null, and a column beyond numeric counts as text.
                    bool num = i < numeric.size() && numeric[i] && !rows[k][i].empty();
                    s += (i ? "," : "") + json_str(cols[i]) + ":" + (num ? rows[k][i] : json_str(rows[k][i]));
                }
                s += "}";
            }
            s += "]\n";
        } else {
            // Plain form: each column is as wide as its widest cell or header, columns are two
            // blanks apart, and the last column is not padded.
            std::vector<size_t> w(cols.size(), 0);
            for (size_t i = 0; i < cols.size(); ++i) w[i] = cols[i].size();
            for (auto& r : rows)
                for (size_t i = 0; i < r.size(); ++i) w[i] = std::max(w[i], r[i].size());
            auto line = [&](const std::vector<std::string>& r) {
                for (size_t i = 0; i < r.size(); ++i) {
                    s += r[i];
                    if (i + 1 < r.size()) s += std::string(w[i] - r[i].size() + 2, ' ');
                }
                s += "\n";
            };
            line(cols);
            for (auto& r : rows) line(r);
        }
        out(s);
    }
};

// ---- time-outs ------------------------------------------------------------------------

// Bounds each step: a step that has not ended when its time is up ends the
// process (a library call cannot be interrupted). The library's own call
// time-out (/T=) is the same number of seconds, so a call that times out
// normally comes back first; this catches what /T= does not reach (the
// connection hand-shake, a server that accepts but never answers).
class Watchdog {
public:
    // Sets quit_ under the lock and wakes the thread so run() leaves its loop, then joins it;
    // nothing is joined when no step was ever armed.
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lk(mu_);
            quit_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    // Arms the bound for one step. `quiet`: end with `code` and no message.
    void arm(const std::string& what, int seconds, int code = kConnection, bool quiet = false) {
        // A bound of 0 or less arms nothing, which is how --timeout 0 turns the watchdog off.
        if (seconds <= 0) return;
        // _exit in run() skips stdio, so output written so far is pushed out now, before the step
        // can hang.
        std::fflush(stdout);
        std::lock_guard<std::mutex> lk(mu_);
        // The thread starts on first use only, so a run without a bound never creates it.
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        what_ = what;
        seconds_ = seconds;
        code_ = code;
        quiet_ = quiet;
        // A second of grace lets the library report its own time-out first.
        deadline_ = Clock::now() + std::chrono::seconds(seconds) + std::chrono::seconds(1);
        armed_ = true;
        // Wakes run() so it waits for this deadline instead of an older one or none.
        cv_.notify_all();
    }
    // Only clears the flag; the thread still wakes at the old deadline, finds armed_ false and
    // goes back to waiting.
    void disarm() {
        std::lock_guard<std::mutex> lk(mu_);
        armed_ = false;
    }

private:
    using Clock = std::chrono::steady_clock;
    // Waits while nothing is armed; when armed, waits until the deadline and ends the process only
    // if that wait timed out, the step is still armed and the deadline really lies past, since a
    // re-arm may have moved it.
    void run() {
        std::unique_lock<std::mutex> lk(mu_);
        while (!quit_) {
            if (!armed_) {
                cv_.wait(lk);
                continue;
            }
            // A wake-up by notify (re-arm, disarm or quit) loops round and reads the state again
            // under the lock.
            if (cv_.wait_until(lk, deadline_) == std::cv_status::timeout && armed_ && Clock::now() >= deadline_) {
                if (!quiet_)
                    std::fprintf(stderr, "vq34: %s: no answer within %d s (--timeout)\n", what_.c_str(), seconds_);
                std::fflush(stderr);
                // _exit runs no destructors and flushes no stdio, so a library call blocked on the
                // main thread cannot keep the process alive; the exit code is the one given to
                // arm.
                _exit(code_);
            }
        }
    }
    // Guards every field below: arm and disarm run on the main thread, run() on the watchdog
    // thread.
    std::mutex mu_;
    std::condition_variable cv_;
    std::thread thread_;
    bool quit_ = false;
    bool armed_ = false;
    bool quiet_ = false;
    int code_ = kConnection;
    int seconds_ = 0;
    std::string what_;
    Clock::time_point deadline_{};
};

// A global, so its destructor stops and joins the thread after main returns.
Watchdog g_watchdog;
// Starts as --timeout in run() and may be raised there by a line's /T=; every step() uses it.
int g_step_seconds = 0;  // bound of one step (0: none)

// Runs one step under the bound.
template <class F>
auto step(const std::string& what, F&& f) {
    // f's result is passed back unchanged; callers whose library call returns nothing wrap it in a
    // lambda that returns 0.
    g_watchdog.arm(what, g_step_seconds);
    auto r = f();
    g_watchdog.disarm();
    return r;
}

// ---- configuration lines -------------------------------------------------------------

long long to_decimal(const char* p) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    // Reads an optional sign and the leading digits after blanks and ignores what follows, so "5s"
    // gives 5 and "x" gives 0; once the value reaches LLONG_MAX / 100 further digits are dropped,
    // so an overlong number stays far above every range it is checked against instead of
    // overflowing.
    bool neg = false;
    if (*p == '+' || *p == '-') neg = *p++ == '-';
    long long v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
        if (v < LLONG_MAX / 100) v = v * 10 + (*p - '0');
    return neg ? -v : v;
}

// Separators of the line syntax: a comma or any white space.
bool is_sep(char c) { return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The tokens of a configuration line as the library's parser makes them:
// words up to the first '/', then one token per option, upper case and
// without blanks; spaces inside an /ALIAS= value survive.
std::vector<std::string> line_tokens(std::string b) {
    size_t pos = 0;
    // Finds the next /ALIAS= at or after a position, ignoring case.
    auto find_alias = [&](size_t from) {
        for (size_t i = from; i + 7 <= b.size(); ++i)
            if (strncasecmp(b.c_str() + i, "/ALIAS=", 7) == 0) return i;
        return std::string::npos;
    };
    // In each alias value, blanks from its second character up to the next '/' become '^' so the
    // normalisation below keeps them; blanks just before that '/' are turned back, so they drop
    // out as separators.
    while ((pos = find_alias(pos)) != std::string::npos) {
        size_t eq = pos + 6;
        // An /ALIAS= with nothing after its '=' ends the scan.
        if (eq + 1 >= b.size()) break;
        // The value's first character is not protected, so a blank right after '=' is still
        // dropped.
        size_t i = eq + 2;
        for (; i < b.size() && b[i] != '/'; ++i)
            if (b[i] == ' ') b[i] = '^';
        if (i < b.size())
            for (size_t j = i; j > eq + 1 && b[j - 1] == '^'; --j) b[j - 1] = ' ';
        pos = i;
    }
    // Normalises to comma-separated tokens: before the first '/', each run of separators between
    // words becomes one comma; from a '/' on, separators vanish and letters go upper case, so
    // "host 0 /port = 5" becomes "host,0,/PORT=5".
    std::string norm;
    bool in_option = false, after_word = false;
    for (char c : b) {
        if (c == '/') {
            // Each option starts a token of its own, without a second comma after the one a word's
            // separator already added.
            if (!norm.empty() && norm.back() != ',') norm += ',';
            norm += '/';
            in_option = true;
            after_word = false;
        } else if (in_option) {
            if (!is_sep(c)) norm += char(std::toupper(static_cast<unsigned char>(c)));
        } else if (is_sep(c)) {
            if (after_word) norm += ',';
            after_word = false;
        } else {
            norm += c;
            after_word = true;
        }
    }
    // A separator after the last word would otherwise leave an empty final token.
    if (!norm.empty() && norm.back() == ',') norm.pop_back();
    // The protected alias blanks come back only now, after upper-casing left '^' unchanged.
    for (char& c : norm)
        if (c == '^') c = ' ';
    std::vector<std::string> t;
    size_t start = 0;
    // Splits at every comma; an empty norm gives no tokens, so a blank line yields an empty
    // vector.
    while (!norm.empty() && start <= norm.size()) {
        size_t comma = norm.find(',', start);
        if (comma == std::string::npos) comma = norm.size();
        t.push_back(norm.substr(start, comma - start));
        start = comma + 1;
    }
    return t;
}

// What check_line learns of a line for later: its own /T=, which add_servers and run() consult
// when setting the call and step bounds.
struct LineInfo {
    bool has_timeout = false;  // the line has its own /T=
    // The /T= value as to_decimal reads it; it is not range-checked.
    long long timeout = 0;
};

// Checks a configuration line against the rules of the library's parser; an
// empty result means the library will take it.
std::string check_line(const std::string& line, LineInfo* info) {
    // Trailing white space does not count towards the length limit.
    size_t used = line.size();
    while (used > 0 && std::isspace(static_cast<unsigned char>(line[used - 1]))) --used;
    if (used > kMaxLine) return "longer than " + std::to_string(kMaxLine) + " characters";
    auto tok = line_tokens(line.substr(0, used));
    // The first token is the host; one starting with '/' means the line begins with an option.
    if (tok.empty() || tok[0].empty() || tok[0][0] == '/') return "no host name";
    if (tok[0].size() > 80) return "host name longer than 80 characters";
    std::string up = tok[0];
    for (char& c : up) c = char(std::toupper(static_cast<unsigned char>(c)));
    // Compared in upper case, so localtarvokdb is refused too.
    if (up == "LOCALTARVOKDB") return "LOCALTARVOKDB is not supported";
    // The second token is a group number or, when it holds any letter, a TCP service name.
    if (tok.size() < 2 || tok[1].empty() || tok[1][0] == '/')
        return "no group number or service name after the host name";
    const std::string& second = tok[1];
    if (std::any_of(second.begin(), second.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); })) {
        if (second.size() > 80) return "service name longer than 80 characters";
        servent se{}, *found = nullptr;
        char buf[4096];
        // The service must be known to the system's services database for TCP.
        if (getservbyname_r(second.c_str(), "tcp", &se, buf, sizeof buf, &found) != 0 || found == nullptr)
            return "\"" + second + "\" is not a TCP service of this system (/etc/services)";
        // The port is cast to int16_t, so ports 32768..65535 turn negative and are refused, as is
        // port 0.
        if (int16_t(ntohs(uint16_t(found->s_port))) <= 0)
            return "service \"" + second + "\" has a port above 32767";
    } else {
        // to_decimal stops at the first non-digit, so only the leading digits are range-checked.
        long long g = to_decimal(second.c_str());
        if (g < 0 || g > INT16_MAX) return "group number " + second + " is outside 0..32767";
    }
    for (size_t i = 2; i < tok.size(); ++i) {
        const std::string& t = tok[i];
        // Options of fewer than four characters, e.g. a bare "/T=", are not checked.
        if (t.size() < 4) continue;
        // /T= is recorded, not range-checked; add_servers decides later whether it stays on the
        // line.
        if (t.compare(0, 3, "/T=") == 0) {
            info->has_timeout = true;
            info->timeout = to_decimal(t.c_str() + 3);
            continue;
        }
        // Anything shorter cannot be one of the options checked below.
        if (t.size() < 6) continue;
        auto value = [&](size_t n) { return to_decimal(t.c_str() + n); };
        if (t.compare(0, 6, "/PORT=") == 0) {
            long long v = value(6);
            if (v < 1 || v > INT16_MAX) return t + ": the port must be 1..32767";
        } else if (t.compare(0, 6, "/NODE=") == 0 || t.compare(0, 13, "/SERVERINDEX=") == 0) {
            // t[1] tells /NODE= (value after six characters) from /SERVERINDEX= (after thirteen).
            long long v = value(t[1] == 'N' ? 6 : 13);
            if (v < 1 || v > DA_MAX_SERVER_INDEX) return t + ": the server index must be 1..1023";
        } else if (t.compare(0, 7, "/ALIAS=") == 0) {
            // The alias may keep inner blanks; the limit counts it without leading and trailing
            // white space.
            std::string a = t.substr(7);
            while (!a.empty() && std::isspace(static_cast<unsigned char>(a.back()))) a.pop_back();
            size_t b = 0;
            while (b < a.size() && std::isspace(static_cast<unsigned char>(a[b]))) ++b;
            if (a.size() - b > 128) return "alias longer than 128 characters";
        } else if (t.compare(0, 11, "/GMTOFFSET=") == 0) {
            // At most fourteen characters of the value go to the library's time-difference parser.
            std::string text = t.substr(11, 14);
            int32_t dt = 0;
            // st starts at 1, so only the parser setting it to 0 counts as success.
            uint8_t st = 1;
            ASCII2DTIM(text.c_str(), int16_t(text.size()), &dt, &st);
            if (st != 0) return t + ": not a time difference such as -5:00";
        }
    }
    // Options not named above pass without a check.
    return "";
}

// One server line together with where it came from, so that every error names the file and line or
// the -s argument.
struct ConfigLine {
    std::string text;
    std::string origin;  // "-s \"...\"" or "FILE line N"
    LineInfo info;
};

// Reads a configuration file: blank lines and lines starting with '#' (after
// leading blanks) are skipped, every other line is checked. On failure
// *err says what went wrong with the file name (and line).
bool read_config_file(const std::string& path, std::vector<ConfigLine>* lines, std::string* err) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) {
        *err = "cannot read configuration file " + path + ": " + std::strerror(errno);
        return false;
    }
    // getline grows buf as needed; it is freed once after the loop.
    char* buf = nullptr;
    size_t cap = 0;
    int no = 0;
    bool ok = true;
    // errno is cleared so a read error found by ferror reports its own reason, with EIO when none
    // was set.
    errno = 0;
    for (ssize_t n; (n = getline(&buf, &cap, f)) >= 0;) {
        ++no;
        std::string l(buf, size_t(n));
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        // LF and CRLF endings have been stripped; leading spaces and tabs are skipped before
        // looking for '#', and the stored text starts at the first non-blank.
        size_t b = l.find_first_not_of(" \t\n");
        if (b == std::string::npos || l[b] == '#') continue;
        ConfigLine c{l.substr(b), path + " line " + std::to_string(no), {}};
        std::string why = check_line(c.text, &c.info);
        // The first bad line ends the read; lines read before it remain in *lines but the result
        // is false.
        if (!why.empty()) {
            *err = path + " line " + std::to_string(no) + ": " + why;
            ok = false;
            break;
        }
        lines->push_back(c);
    }
    if (ok && std::ferror(f)) {
        *err = "cannot read configuration file " + path + ": " + std::strerror(errno ? errno : EIO);
        ok = false;
    }
    std::free(buf);
    std::fclose(f);
    return ok;
}

// ---- servers ----------------------------------------------------------------------------

// The library's own text of a status.
std::string message(ERRBLOCK eb) {
    // At most 127 of the len characters ERRMESS reports are used; trailing blanks and NULs are
    // dropped, and an empty text becomes "status N", so the message is never empty.
    char text[128] = {};
    int16_t len = 0;
    ERRMESS(&eb, text, &len);
    std::string s(text, size_t(len > 0 ? std::min<int>(len, 127) : 0));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    if (s.empty()) s = "status " + std::to_string(eb.code);
    return s;
}

// The statuses treated as a connection failure (exit 3); fail() and add_servers map every other
// status to a database or configuration error.
bool is_connection_code(int code) { return code == -1000 || code == -1001 || code == -1002; }

// The exit code of two outcomes: a connection failure outranks a database
// error, which outranks success.
int worse(int a, int b) {
    // kConnection (3) outranks kDatabase (4) despite its smaller number, so it is checked first;
    // otherwise the larger code wins, e.g. worse(kOk, kDatabase) is kDatabase.
    if (a == kConnection || b == kConnection) return kConnection;
    return std::max(a, b);
}

// What add_servers learned of one server, used only in messages; port 0 is shown by describe() and
// probed by probe_reason as a port-mapper look-up.
struct ServerState {
    std::string host;
    int port = 0;
    bool reachable = false;
};
std::map<int, ServerState> g_servers;  // by server index
// Set by add_servers; not_found and run() then give exit 3 instead of a plain result.
bool g_unreachable = false;             // some configured server could not be reached

// Text naming a server for messages, e.g. "server 1 (plant port 5000)"; an index never added gives
// just "server N".
std::string describe(int index) {
    auto it = g_servers.find(index);
    if (it == g_servers.end()) return "server " + std::to_string(index);
    return "server " + std::to_string(index) + " (" + it->second.host + " port " +
           (it->second.port > 0 ? std::to_string(it->second.port) : std::string("from the port mapper")) + ")";
}

// Why a server cannot be reached, as far as a TCP connection of our own
// tells: the system's reason, or what answered instead.
std::string probe_reason(const std::string& host, int port, int timeout_s) {
    // A port of 0 or less means the port comes from the port mapper, so its well-known port 111 is
    // tried instead.
    const bool portmapper = port <= 0;
    const int p = portmapper ? 111 : port;
    addrinfo hints{};
    // IPv4 only, and only the first address getaddrinfo returns is tried.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    int rc = getaddrinfo(host.c_str(), nullptr, &hints, &res);
    if (rc != 0) return std::string("cannot resolve the host name: ") + gai_strerror(rc);
    sockaddr_in a{};
    std::memcpy(&a, res->ai_addr, std::min<size_t>(sizeof a, res->ai_addrlen));
    freeaddrinfo(res);
    a.sin_port = htons(uint16_t(p));
    // Non-blocking, so the connect can be bounded by poll.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return std::string("socket: ") + std::strerror(errno);
    int err = 0;
    // An immediate success leaves err at 0.
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        err = errno;
        if (err == EINPROGRESS) {
            pollfd pf{fd, POLLOUT, 0};
            // Waits for the connect to finish, bounded by the step's seconds or kDefaultTimeout
            // when there is no bound; the outcome is then read with SO_ERROR.
            int n = poll(&pf, 1, (timeout_s > 0 ? timeout_s : kDefaultTimeout) * 1000);
            socklen_t len = sizeof err;
            // poll returning 0 means nothing answered in time.
            if (n == 0)
                err = ETIMEDOUT;
            else if (n < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
                err = errno;
        }
    }
    close(fd);
    std::string prefix = portmapper ? "port mapper (port 111): " : "";
    // When a TCP connection opens, the failure lay beyond it, and the message says what answered
    // instead.
    if (err != 0) return prefix + std::strerror(err);
    if (portmapper) return "the port mapper knows no velquor34 server (program 300363) there";
    return "a TCP connection opens, but no velquor34 server answered on it";
}

// Adds every line; unreachable servers are reported (host, port, reason).
// Returns kOk, or the exit code of a line the library refused.
int add_servers(const std::vector<ConfigLine>& lines) {
    for (const auto& l : lines) {
        // A copy, so the added /T= never reaches the caller's lines.
        std::string text = l.text;
        // --timeout bounds the library's calls too; a line's own /T= stays
        // unless --timeout was given.
        if (g_opt.timeout > 0 && (g_opt.timeout_given || !l.info.has_timeout))
            text += " /T=" + std::to_string(g_opt.timeout);
        // Host and port for messages come from the text as written, without the added /T=.
        auto tokens = line_tokens(l.text);
        std::string host = tokens[0], where = host;
        int port = 0;
        // A service name as the second token gives the port from the services database.
        if (tokens.size() > 1 &&
            std::any_of(tokens[1].begin(), tokens[1].end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); })) {
            servent se{}, *found = nullptr;
            char buf[4096];
            if (getservbyname_r(tokens[1].c_str(), "tcp", &se, buf, sizeof buf, &found) == 0 && found != nullptr) {
                port = ntohs(uint16_t(found->s_port));
                where = host + " port " + std::to_string(port);
            }
        }
        // An explicit /PORT= overrides that, the last one winning.
        for (const auto& t : tokens)
            if (t.compare(0, 6, "/PORT=") == 0) {
                port = int(to_decimal(t.c_str() + 6));
                where = host + " port " + std::to_string(port);
            }
        ERRBLOCK eb{};
        // DaAddServer returns the new server's index, or 0 when the line was not taken.
        int32_t index = step("connecting to " + where, [&] { return DaAddServer(text.c_str(), &eb); });
        if (index == 0) {
            if (eb.code == DA_CONNECTION_FATAL) {
                // /FATAL: the server was not added because it cannot be reached.
                std::string why = step("checking " + where, [&] { return probe_reason(host, port, g_step_seconds); });
                std::fprintf(stderr, "vq34: %s: cannot connect to %s: %s\n", l.origin.c_str(), where.c_str(),
                             why.c_str());
                return kConnection;
            }
            std::fprintf(stderr, "vq34: %s: %s\n", l.origin.c_str(), message(eb).c_str());
            // A refused line whose status is not a connection status is a configuration error,
            // exit 2.
            return is_connection_code(eb.code) ? kConnection : kUsage;
        }
        DA_SERVER_INFO info{};
        info.size = sizeof info;
        info.mask = DA_INFO_ALL;
        ServerState st;
        st.host = host;
        // When the query fails the host stays as written, the port 0, and the server counts as
        // unreachable.
        if (DaGetServerInfo(int16_t(index), &info)) {
            st.host = info.identity.host_name;
            st.port = info.identity.port;
            st.reachable = info.state == DA_STATE_CONNECTED;
        }
        g_servers[index] = st;
        // An unreachable server does not stop the loop: later lines are still added and the
        // command still runs, but run() turns its result into exit 3.
        if (!st.reachable) {
            g_unreachable = true;
            std::string why = step("checking " + st.host, [&] { return probe_reason(st.host, st.port, g_step_seconds); });
            std::fprintf(stderr, "vq34: %s: cannot connect: %s\n", describe(index).c_str(), why.c_str());
        }
    }
    return kOk;
}

int cmd_servers() {
    // Room for the largest possible number of servers; every entry gets its size and mask before
    // the library fills the first n.
    std::vector<DA_SERVER_INFO> info(DA_MAX_SERVER_INDEX);
    for (auto& i : info) {
        std::memset(&i, 0, sizeof i);
        i.size = sizeof(DA_SERVER_INFO);
        i.mask = DA_INFO_ALL;
    }
    int n = DaGetServerList(DA_INFO_ALL, info.data(), int32_t(info.size()));
    Table t{{"index", "host", "port", "alias", "state"}, {}, {true, false, true, false, false}};
    for (int k = 0; k < n; ++k) {
        const auto& i = info[size_t(k)];
        t.rows.push_back({std::to_string(i.server_index), i.identity.host_name, std::to_string(i.identity.port),
                          i.alias, i.state == DA_STATE_CONNECTED ? "connected" : "not connected"});
    }
    t.print();
    // Exit 3 when add_servers found any server unreachable, even though the table lists it.
    return g_unreachable ? kConnection : kOk;
}

// The exit code and message of a failed call on a server.
int fail(const ERRBLOCK& eb, const std::string& what, int index) {
    // For a connection status the message also names the server with describe(index); both forms
    // end with the numeric code.
    if (is_connection_code(eb.code))
        std::fprintf(stderr, "vq34: %s: %s: %s (%d)\n", what.c_str(), describe(index).c_str(), message(eb).c_str(),
                     eb.code);
    else
        std::fprintf(stderr, "vq34: %s: %s (%d)\n", what.c_str(), message(eb).c_str(), eb.code);
    return is_connection_code(eb.code) ? kConnection : kDatabase;
}

// A name no reachable server knows: a database error, unless a server that
// might know it could not be asked.
int not_found(const std::string& what) {
    // A name missing from the reachable servers may live on an unreachable one, so this counts as
    // a connection failure.
    if (g_unreachable) {
        std::fprintf(stderr, "vq34: %s: not found on the servers that could be reached\n", what.c_str());
        return kConnection;
    }
    // A what with a blank is a "RECORD FIELD" text from decode_field, where either part may be the
    // unknown one.
    std::fprintf(stderr, "vq34: %s: no such %s\n", what.c_str(),
                 what.find(' ') == std::string::npos ? "record" : "record or field");
    return kDatabase;
}

// ---- names and fields -------------------------------------------------------------------

int cmd_resolve(const std::vector<std::string>& names) {
    // recid, server and record are JSON numbers.
    Table t{{"name", "recid", "server", "record"}, {}, {false, true, true, true}};
    int rc = kOk;
    for (auto& name : names) {
        ERRBLOCK eb{};
        // -1 stays when the call sets nothing, so a silent failure counts as not found.
        int32_t id = -1;
        step("looking up " + name, [&] {
            // The length is capped at INT16_MAX to fit the library's int16_t length argument.
            DECODNAM(name.c_str(), int16_t(std::min<size_t>(name.size(), INT16_MAX)), &id, &eb);
            return 0;
        });
        // Index 0 goes to fail because no server is known yet for the name.
        if (eb.code != 0 || id < 0) {
            rc = worse(rc, is_connection_code(eb.code) ? fail(eb, name, 0) : not_found(name));
            continue;
        }
        // The identifier is split into its server index and record number, the columns shown after
        // recid.
        t.rows.push_back({name, std::to_string(id), std::to_string(DaGetServerIndex(id)),
                          std::to_string(DaGetRecordId(id))});
    }
    t.print();
    return rc;
}

// FIELD or FIELD[N].
struct FieldRef {
    std::string name;
    int occ = 0;  // 0: the field itself
    // The argument as typed, shown in output and messages.
    std::string label;
};

bool parse_field(const std::string& s, FieldRef* f, std::string* err) {
    // label is set first, so messages show the argument even when parsing fails.
    f->label = s;
    size_t br = s.find('[');
    if (br == std::string::npos) {
        f->name = s;
        // Without '[', a stray ']' or an empty text is refused.
        if (s.find(']') != std::string::npos || s.empty()) {
            *err = "bad field \"" + s + "\" (expected FIELD or FIELD[N])";
            return false;
        }
        return true;
    }
    f->name = s.substr(0, br);
    std::string num = s.substr(br + 1);
    // With '[', a name must come before it and the text must end in ']': "A[3]" gives name A and
    // occurrence 3, while "[3]", "A[" and "A[]" are refused.
    bool ok = !f->name.empty() && num.size() >= 2 && num.back() == ']';
    if (ok) {
        num.pop_back();
        // One to five digits only, so strtol cannot overflow; "A[00007]" passes as 7, and "A[0]"
        // is refused by the range check below.
        ok = !num.empty() && num.size() <= 5 &&
             std::all_of(num.begin(), num.end(), [](char c) { return c >= '0' && c <= '9'; });
    }
    long v = ok ? std::strtol(num.c_str(), nullptr, 10) : 0;
    if (!ok || v < 1 || v > INT16_MAX) {
        *err = "bad occurrence in \"" + s + "\" (expected FIELD[N] with N in 1..32767)";
        return false;
    }
    f->occ = int(v);
    return true;
}

// Record and field tag of "RECORD FIELD" (search over the servers); the
// exit code when it fails.
bool decode_field(const std::string& record, const std::string& field, int32_t* id, int32_t* ft, int* rc) {
    // Record and field travel as one blank-separated text, the form DECODRAF is given.
    std::string text = record + " " + field;
    ERRBLOCK eb{};
    step("looking up " + text, [&] {
        DECODRAF(text.c_str(), int16_t(std::min<size_t>(text.size(), INT16_MAX)), id, ft, &eb);
        return 0;
    });
    // Both identifiers must be positive; a zero status with a zero or negative identifier still
    // counts as not found.
    if (eb.code == 0 && *id > 0 && *ft > 0) return true;
    *rc = worse(*rc, is_connection_code(eb.code) ? fail(eb, text, 0) : not_found(text));
    return false;
}

// Reads (or writes) one value, the field itself or one occurrence, in one data type.
void read_value(int32_t id, int32_t ft, int occ, int16_t type, void* value, int16_t* done, ERRBLOCK* eb) {
    // An occurrence is read as the range occ..occ, exactly one; otherwise the field is read as a
    // list of one.
    if (occ > 0)
        RDBOCCS(id, ft, int16_t(occ), int16_t(occ), type, value, done, eb);
    else
        RDBVALS(id, 1, &ft, &type, value, done, eb);
}
void write_value(int32_t id, int32_t ft, int occ, int16_t type, void* value, int16_t* done, ERRBLOCK* eb) {
    // Mirrors read_value with the write calls.
    if (occ > 0)
        WDBOCCS(id, ft, int16_t(occ), int16_t(occ), type, value, done, eb);
    else
        WDBVALS(id, 1, &ft, &type, value, done, eb);
}

// One value as text: as variable text (-22), or from servers that do not know
// that type, as a 255-character field. Trailing blanks (and NULs) are removed
// on both paths unless --raw is given.
bool read_text(int32_t id, int32_t ft, int occ, std::string* text, ERRBLOCK* eb) {
    // INT16_MAX bytes, the most the int16_t capacity in DA_VARTEXT can state.
    std::vector<char> buf(INT16_MAX);
    DA_VARTEXT v{buf.data(), int16_t(buf.size()), {0, 0, 0}};
    int16_t done = 0;
    read_value(id, ft, occ, DA_DT_VARTEXT, &v, &done, eb);
    // Success needs both a zero status and one value done.
    if (eb->code == 0 && done == 1) {
        // The returned length is clamped to the buffer, so a bad length cannot read past it.
        text->assign(buf.data(), size_t(std::clamp<int>(v.length, 0, int(buf.size()))));
    } else {
        // Only a server too old for variable text gets the fixed-width retry; any other failure
        // returns with its status left in *eb.
        if (eb->code != DA_SERVER_TOO_OLD) return false;
        char chars[256] = {};
        *eb = ERRBLOCK{};
        // The old status is cleared so only the retry decides; type 255 is a 255-character field,
        // positive types being character widths as type_text shows.
        read_value(id, ft, occ, 255, chars, &done, eb);
        if (eb->code != 0 || done != 1) return false;
        // All 255 bytes are taken; trailing blanks and NULs go below unless --raw.
        text->assign(chars, 255);
    }
    if (!g_opt.raw)
        while (!text->empty() && (text->back() == ' ' || text->back() == '\0')) text->pop_back();
    return true;
}

// With --iso: the value as ISO-8601 UTC when the server gives it as a time
// and not as a number.
bool read_iso_time(int32_t id, int32_t ft, int occ, std::string* iso) {
    XUST t{};
    int16_t done = 0;
    ERRBLOCK eb{};
    // First as a time; a field that cannot be read as one keeps its text.
    read_value(id, ft, occ, DA_DT_XUST, &t, &done, &eb);
    if (eb.code != 0 || done != 1) return false;
    double d = 0;
    eb = ERRBLOCK{};
    // Then as a double: a field that also reads as a number keeps its text, so only fields that
    // are times alone are rewritten.
    read_value(id, ft, occ, DA_DT_DOUBLE, &d, &done, &eb);
    if (eb.code == 0) return false;
    time_t secs = t.seconds;
    struct tm tm {};
    if (gmtime_r(&secs, &tm) == nullptr) return false;
    char b[64];
    size_t n = std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%S", &tm);
    std::string s(b, n);
    // Microseconds are shown with trailing zeros removed: 500000 gives ".5", and 0 gives no
    // fraction.
    if (t.microseconds > 0 && t.microseconds < 1000000) {
        std::snprintf(b, sizeof b, ".%06d", int(t.microseconds));
        std::string frac = b;
        while (frac.back() == '0') frac.pop_back();
        s += frac;
    }
    *iso = s + "Z";
    return true;
}

bool write_text(int32_t id, int32_t ft, int occ, const std::string& value, ERRBLOCK* eb) {
    // A text of no characters cannot travel as variable text: one blank,
    // which a character field holds as empty.
    std::string copy = value.empty() ? std::string(" ") : value;
    // Longer text is cut to INT16_MAX characters, the most a DA_VARTEXT length holds.
    if (copy.size() > size_t(INT16_MAX)) copy.resize(INT16_MAX);
    DA_VARTEXT v{copy.data(), int16_t(copy.size()), {0, 0, 0}};
    int16_t done = 0;
    write_value(id, ft, occ, DA_DT_VARTEXT, &v, &done, eb);
    // Only a server too old for variable text gets the fixed-width retry; every other outcome
    // returns at once.
    if (eb->code != DA_SERVER_TOO_OLD) return eb->code == 0;
    char chars[256];
    // The fallback is a blank-filled 255-character field holding at most the first 255 characters
    // of the value; an empty value leaves it all blanks.
    std::memset(chars, ' ', sizeof chars);
    std::memcpy(chars, value.data(), std::min<size_t>(value.size(), 255));
    *eb = ERRBLOCK{};
    write_value(id, ft, occ, 255, chars, &done, eb);
    return eb->code == 0;
}

// One value as the server formats it with the field's display format.
bool read_formatted(int32_t id, int32_t ft, std::string* text, ERRBLOCK* eb) {
    // A 4096-byte buffer; count is clamped to it before the text is taken.
    std::vector<char> buf(4096);
    int16_t count = 0;
    // ft may carry an occurrence in its high half, as cmd_read builds it for --formatted.
    RDBASCII(id, ft, buf.data(), int16_t(buf.size()), &count, eb);
    if (eb->code != 0) return false;
    text->assign(buf.data(), size_t(std::clamp<int>(count, 0, int(buf.size()))));
    if (!g_opt.raw)
        while (!text->empty() && (text->back() == ' ' || text->back() == '\0')) text->pop_back();
    return true;
}

// Record identifier of a name (search over the servers); the exit code when it fails.
bool find_record(const std::string& name, int32_t* id, int* rc) {
    ERRBLOCK eb{};
    step("looking up " + name, [&] {
        DECODNAM(name.c_str(), int16_t(std::min<size_t>(name.size(), INT16_MAX)), id, &eb);
        return 0;
    });
    // Success needs a zero status and a positive identifier; otherwise fail or not_found gives the
    // code, and *rc becomes the worse of it and the old value.
    if (eb.code == 0 && *id > 0) return true;
    *rc = worse(*rc, is_connection_code(eb.code) ? fail(eb, name, 0) : not_found(name));
    return false;
}

// create NAME DEFINITION / copy SOURCE NAME: on the server of the second record.
int cmd_create(const std::string& name, const std::string& from, bool copy) {
    int rc = kOk;
    int32_t src = 0;
    // The second record (definition or source) is looked up first; if it is missing, nothing is
    // created.
    if (!find_record(from, &src, &rc)) return rc;
    const int16_t len = int16_t(std::min<size_t>(name.size(), INT16_MAX));
    // A target of record number 0 with the source's server index places the new record on the
    // source's server.
    const int32_t target = DaEmbedServerIndex(0, int16_t(DaGetServerIndex(src)));
    ERRBLOCK eb{};
    step((copy ? "copying " : "creating ") + name, [&] {
        if (copy) COPYREC(target, src, 0, name.c_str(), len, &eb);
        else CREATEREC(target, src, name.c_str(), len, &eb);
        return 0;
    });
    if (eb.code != 0) return fail(eb, name, DaGetServerIndex(src));
    int32_t id = 0;
    // The new record is looked up by name to print its identifier; that look-up's failure decides
    // the exit code.
    if (!find_record(name, &id, &rc)) return rc;
    Table t{{"record", "recid", "server"}, {}, {}};
    t.rows.push_back({name, std::to_string(id), std::to_string(DaGetServerIndex(id))});
    t.print();
    return kOk;
}

int cmd_delete(const std::string& name) {
    int rc = kOk;
    int32_t id = 0;
    if (!find_record(name, &id, &rc)) return rc;
    ERRBLOCK eb{};
    step("deleting " + name, [&] {
        DELETREC(id, &eb);
        return 0;
    });
    // The server named in the message comes from the record's identifier.
    if (eb.code != 0) return fail(eb, name, DaGetServerIndex(id));
    Table t{{"record", "deleted"}, {}, {}};
    t.rows.push_back({name, "yes"});
    t.print();
    return kOk;
}

// ---- folders and lists -------------------------------------------------------------

struct ListOptions {
    // Values of --definition and --name; run() refuses both with any command but list.
    std::string definition, pattern;
    bool definition_given = false, pattern_given = false;
};
ListOptions g_list;

// Pages of a list call until its cursor ends the walk; `page` fetches one
// page into the arrays and gives the count.
struct ListPage {
    // Names sit in fixed 24-character slots with a length per entry; name(k) takes lens[k]
    // characters of slot k, clamped to 0..24.
    explicit ListPage(size_t n) : ids(n), flags(n), names(n * 24), lens(n) {}
    std::vector<int32_t> ids;
    std::vector<uint8_t> flags;
    std::vector<char> names;
    std::vector<int16_t> lens;
    std::string name(int k) const {
        return std::string(names.data() + size_t(k) * 24, size_t(std::clamp<int16_t>(lens[size_t(k)], 0, 24)));
    }
};

template <class F>
int list_pages(const std::string& what, int index, int32_t size, F fetch, Table* t) {
    // A size of 0 or less still gets one slot.
    ListPage pg(size_t(size > 0 ? size : 1));
    // Cursor 0 starts the walk; after each call, 0 means the walk is done and a negative value an
    // error.
    int32_t cursor = 0;
    for (;;) {
        int32_t count = 0;
        step(what, [&] {
            fetch(&cursor, pg, &count);
            return 0;
        });
        if (cursor < 0) {
            ERRBLOCK eb{};
            // The library's last error becomes the status, with -3 when none is set.
            eb.code = int16_t(DaGetLastError() ? DaGetLastError() : -3);
            return fail(eb, what, index);
        }
        for (int k = 0; k < count; ++k) {
            std::vector<std::string> row = {pg.name(k), std::to_string(pg.ids[size_t(k)])};
            // Only ls's four-column table gets the kind and link columns, from the flag bit values
            // 1 and 8.
            if (t->cols.size() > 2) {
                row.push_back(pg.flags[size_t(k)] & 1 ? "definition" : "record");
                row.push_back(pg.flags[size_t(k)] & 8 ? "linked" : "");
            }
            t->rows.push_back(std::move(row));
        }
        // A non-zero cursor asks for the next page.
        if (cursor == 0) return kOk;
    }
}

int cmd_ls(const std::string& folder) {
    int rc = kOk;
    int32_t id = 0;
    if (folder.empty()) {
        // Without a folder the root folder of the default server is used; 0 or less means that
        // look-up failed.
        id = step("finding the root folder", [] { return ROOTFOLDER(); });
        if (id <= 0) {
            ERRBLOCK eb{};
            eb.code = int16_t(DaGetLastError() ? DaGetLastError() : DA_SERVER_DOWN);
            // GET_DEFAULT_NODE gives the server index named in the message.
            return fail(eb, "root folder", GET_DEFAULT_NODE());
        }
    } else if (!find_record(folder, &id, &rc)) {
        return rc;
    }
    Table t{{"name", "recid", "kind", "links"}, {}, {false, true, false, false}};
    rc = list_pages("listing " + (folder.empty() ? std::string("the root folder") : folder), DaGetServerIndex(id), 1000,
                    [&](int32_t* cursor, ListPage& pg, int32_t* count) {
                        GETRECORDLIST(3, id, 1000, 0, 0, nullptr, 0, cursor, pg.ids.data(), pg.flags.data(),
                                      pg.names.data(), pg.lens.data(), count);
                    },
                    &t);
    // The table is printed only when the walk finished, so a failed walk prints no partial list.
    if (rc == kOk) t.print();
    return rc;
}

int cmd_list(int32_t page) {
    int rc = kOk;
    int32_t def = 0;
    // def stays 0 when no --definition is given; messages then name the default server.
    if (g_list.definition_given && !find_record(g_list.definition, &def, &rc)) return rc;
    const std::string& pat = g_list.pattern;
    Table t{{"name", "recid"}, {}, {false, true}};
    rc = list_pages("listing records", def > 0 ? DaGetServerIndex(def) : GET_DEFAULT_NODE(), page,
                    [&](int32_t* cursor, ListPage& pg, int32_t* count) {
                        // The pattern is passed with its length, not as a terminated string.
                        GETRECLIST(cursor, def, 0, pat.data(), int32_t(pat.size()), page, 0, 0, pg.ids.data(),
                                   pg.flags.data(), pg.names.data(), pg.lens.data(), count);
                    },
                    &t);
    if (rc == kOk) t.print();
    return rc;
}

std::string type_text(int16_t t) {
    // Names of the negative type codes, -1 first, looked up as names[-t - 1]: -6 gives "double"
    // and -22 "text", the variable-text type read_text asks for.
    static const char* names[] = {"recid", "recft", "short", "long", "float", "double", "ts", "xts",
                                  "short+st", "long+st", "float+st", "double+st", "short+st+xts",
                                  "long+st+xts", "float+st+xts", "double+st+xts", "xust", "short+st+xust",
                                  "long+st+xust", "float+st+xust", "double+st+xust", "text", "text+xts",
                                  "text+xust"};
    // Positive codes up to 600 are character fields of that width, e.g. 255 gives char(255); any
    // other code prints as its number.
    if (t >= 1 && t <= 600) return "char(" + std::to_string(t) + ")";
    if (t <= -1 && t >= -24) return names[-t - 1];
    return std::to_string(t);
}

std::string format_text(const int16_t* w) {
    // w[0] is the kind of display format and decides which of the next words appear, e.g. {1, 10,
    // 3} gives "10.3"; an unknown kind shows nothing.
    switch (w[0]) {
    case 1: return std::to_string(w[1]) + "." + std::to_string(w[2]);
    case 2: return std::to_string(w[1]);
    case 3: return "time" + std::to_string(w[1]);
    case 4: return "date" + std::to_string(w[2]);
    default: return "";
    }
}

int cmd_describe(const std::string& name) {
    int rc = kOk;
    int32_t id = 0;
    if (!find_record(name, &id, &rc)) return rc;
    // At most 4096 fields; only the first kMax of total are shown.
    constexpr int kMax = 4096;
    std::vector<int32_t> tags(kMax);
    std::vector<uint8_t> bytes(kMax);
    std::vector<char> names(size_t(kMax) * 24);
    std::vector<int16_t> occs(kMax);
    // GETFLDNAMS gets a pointer to a copy, leaving id untouched for the calls below.
    int32_t total = 0, rid = id;
    int32_t status = 0;
    step("describing " + name, [&] {
        status = GETFLDNAMS(&rid, 0, nullptr, 0, 0, kMax, 0, 0, tags.data(), bytes.data(), names.data(), occs.data(),
                            &total);
        return 0;
    });
    if (status != 0) {
        ERRBLOCK eb{};
        eb.code = int16_t(status);
        return fail(eb, name, DaGetServerIndex(id));
    }
    Table t{{"field", "type", "occurrences", "format"}, {}, {}};
    for (int32_t k = 0; k < std::min(total, kMax); ++k) {
        // Field names come in 24-character slots; trailing blanks and NULs are removed.
        std::string field(names.data() + size_t(k) * 24, 24);
        while (!field.empty() && (field.back() == ' ' || field.back() == '\0')) field.pop_back();
        unsigned char defn[120] = {};
        int16_t count = 0;
        ERRBLOCK eb{};
        step("describing " + name + " " + field, [&] {
            FIELDDEFNINFO(id, tags[size_t(k)], 0, defn, &count, &eb);
            return 0;
        });
        // A field whose definition cannot be read is reported and skipped; the others still
        // appear.
        if (eb.code != 0) {
            rc = worse(rc, fail(eb, name + " " + field, DaGetServerIndex(id)));
            continue;
        }
        int16_t shorts[8];
        // The definition bytes are copied out as int16_t words from byte 40 on, avoiding an
        // unaligned read: word 0 is the data type, words 3 on the display format.
        std::memcpy(shorts, defn + 40, sizeof shorts);
        t.rows.push_back({field, type_text(shorts[0]), std::to_string(count), format_text(shorts + 3)});
    }
    t.print();
    return rc;
}

int cmd_read(const std::string& record, const std::vector<FieldRef>& fields) {
    Table t{{"record", "field", "value"}, {}, {}};
    int rc = kOk;
    for (auto& f : fields) {
        int32_t id = 0, ft = 0;
        // A field that cannot be found is reported and skipped; the table still shows the fields
        // that were read.
        if (!decode_field(record, f.name, &id, &ft, &rc)) continue;
        ERRBLOCK eb{};
        std::string value;
        const std::string what = record + " " + f.label;
        const std::string from = what + " from " + describe(DaGetServerIndex(id));
        // For --formatted the occurrence is packed above the field tag: occurrence 3 of tag 0x1234
        // gives 0x00031234, only the tag's low 16 bits being kept.
        const int32_t ftocc = f.occ > 0 ? int32_t((uint32_t(f.occ) << 16) | (uint32_t(ft) & 0xFFFFu)) : ft;
        if (!step("reading " + from, [&] {
                return g_opt.formatted ? read_formatted(id, ftocc, &value, &eb) : read_text(id, ft, f.occ, &value, &eb);
            })) {
            rc = worse(rc, fail(eb, what, DaGetServerIndex(id)));
            continue;
        }
        if (g_opt.iso) {
            std::string iso;
            // The text is replaced only when read_iso_time finds a time that is not also a number;
            // its failure is not an error.
            if (step("reading " + from, [&] { return read_iso_time(id, ft, f.occ, &iso); })) value = iso;
        }
        t.rows.push_back({record, f.label, value});
    }
    t.print();
    return rc;
}

int cmd_write(const std::string& record, const std::vector<std::pair<FieldRef, std::string>>& assigns) {
    Table t{{"record", "field", "value"}, {}, {}};
    int rc = kOk;
    for (auto& [f, value] : assigns) {
        int32_t id = 0, ft = 0;
        if (!decode_field(record, f.name, &id, &ft, &rc)) continue;
        ERRBLOCK eb{};
        const std::string what = record + " " + f.label;
        if (!step("writing " + what + " on " + describe(DaGetServerIndex(id)),
                  [&] { return write_text(id, ft, f.occ, value, &eb); })) {
            rc = worse(rc, fail(eb, what, DaGetServerIndex(id)));
            continue;
        }
        // The row shows the value as given, not as the server stored it.
        t.rows.push_back({record, f.label, value});
    }
    t.print();
    return rc;
}

// ---- history ------------------------------------------------------------------------------

// What `vq34 history` was asked for (checked before anything is connected).
enum class HistoryMode { Raw, Interpolate, Aggregate };
// Filled by history_arguments from the command line, or set directly by cmd_demo, and read by
// every history handler.
struct HistoryRequest {
    std::string record, field;
    bool async = false;                // --async: one asynchronous read per record
    std::vector<std::string> records;  // --async: the records
    HistoryMode mode = HistoryMode::Raw;
    // ts -1 marks a time not yet set.
    XTS from{-1, 0}, to{-1, 0};
    int32_t step = 0;      // tenths: the interpolation step or the aggregate interval
    // Also the value limit of each --async read.
    int32_t page = 1000;   // rows (points, intervals) per call
    int32_t method = 0;    // interpolation and mean: 0 linear, 1 stepped
};

// Command-line options of the history command (given as global options).
struct HistoryOptions {
    // Texts as given; history_arguments parses and checks them.
    std::string from, to, step, aggregate, page;
    bool from_given = false, to_given = false, step_given = false, aggregate_given = false, page_given = false;
    bool interpolate = false;
    bool stepped = false;
    bool async = false;
    // True when any history option was given, so run() can refuse them with other commands.
    bool any() const {
        return from_given || to_given || step_given || aggregate_given || page_given || interpolate || stepped ||
               async;
    }
};
HistoryOptions g_hist;

constexpr int64_t kCycleTenths = 1262304000;  // one four-year cycle of XTS

// Flattens an XTS to tenths as cycle × kCycleTenths + ts; tenths_xts splits it back, e.g.
// 1262304005 gives ts 5 in cycle 1. Both expect a non-negative value.
int64_t xts_tenths(const XTS& t) { return int64_t(t.cycle) * kCycleTenths + t.ts; }
XTS tenths_xts(int64_t v) { return XTS{int32_t(v % kCycleTenths), int32_t(v / kCycleTenths)}; }

// Upper-case month names of the DD-MMM-YYYY form, indexed by month - 1.
const char* const kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// An XTS from a UTC calendar time and tenths; false before 1 January 1972
// (where history times start) or past what the Unix conversions carry.
bool utc_to_xts(int year, int mon, int day, int64_t tenths_of_day, XTS* out) {
    // Midnight of the date comes from timegm, then the whole seconds of the day are added and the
    // leftover tenth becomes microseconds: 06:00:00.5 is 216005 tenths, so 21600 s and 500000 µs.
    struct tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = mon - 1;
    tm.tm_mday = day;
    time_t secs = timegm(&tm);
    if (secs == time_t(-1)) return false;
    long long s = (long long)secs + tenths_of_day / 10;
    // XUST seconds are 32-bit, so later times are refused.
    if (s > INT32_MAX) return false;
    XUST u{int32_t(s), int32_t(tenths_of_day % 10) * 100000};
    XTS x{};
    XUST2XTS(&u, &x);
    // A negative ts from XUST2XTS marks a time the XTS form cannot hold.
    if (x.ts < 0) return false;
    *out = x;
    return true;
}

// Also false when fewer than n characters remain.
bool digits(const std::string& s, size_t at, size_t n) {
    if (at + n > s.size()) return false;
    for (size_t i = at; i < at + n; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// A time of day text of the library's form (HH:MM, HH:MM:SS or HH:MM:SS.T) in tenths.
bool time_of_day(const std::string& s, int32_t* tenths) {
    // Ten characters is the longest form, HH:MM:SS.T.
    if (s.empty() || s.size() > 10) return false;
    // st starts at 1, so only the parser setting it to 0 counts as success.
    uint8_t st = 1;
    int32_t t = 0;
    ASCII2TIME(s.c_str(), int16_t(s.size()), &t, &st);
    if (st != 0) return false;
    *tenths = t;
    return true;
}

// A time argument: "now", the library's date-time text DD-MMM-YY[YY] [HH:MM[:SS[.T]]]
// (the date checked by ASCII2DATE, the time of day by ASCII2TIME), or
// ISO-8601 YYYY-MM-DD[THH:MM[:SS[.f]]][Z]. Times are UTC.
bool parse_history_time(std::string s, XTS* out) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.erase(0, 1);
    // now is the current second, with no tenths.
    if (strcasecmp(s.c_str(), "now") == 0) {
        XUST u{int32_t(std::time(nullptr)), 0};
        XUST2XTS(&u, out);
        return out->ts >= 0;
    }
    // ISO-8601.
    if (digits(s, 0, 4) && s.size() >= 10 && s[4] == '-' && digits(s, 5, 2) && s[7] == '-' && digits(s, 8, 2)) {
        // The date must be YYYY-MM-DD at the very start; month and day ranges are checked after
        // the time.
        int year = std::atoi(s.substr(0, 4).c_str()), mon = std::atoi(s.substr(5, 2).c_str()),
            day = std::atoi(s.substr(8, 2).c_str());
        std::string rest = s.substr(10);
        // A trailing Z is accepted and ignored, since every time is taken as UTC.
        if (!rest.empty() && (rest.back() == 'Z' || rest.back() == 'z')) rest.pop_back();
        int64_t tod = 0;
        if (!rest.empty()) {
            // Date and time may be joined by T, t or a blank.
            if (rest[0] != 'T' && rest[0] != 't' && rest[0] != ' ') return false;
            rest.erase(0, 1);
            // Fractions beyond tenths are cut to the tenth (history keeps tenths).
            size_t dot = rest.find('.');
            std::string frac;
            if (dot != std::string::npos) {
                frac = rest.substr(dot + 1);
                rest = rest.substr(0, dot);
                // A fraction needs seconds before it and digits only; "08:30:00.25" becomes
                // "08:30:00.2".
                if (frac.empty() || !digits(frac, 0, frac.size()) || rest.size() != 8) return false;
                rest += "." + frac.substr(0, 1);
            }
            // HH:MM, HH:MM:SS or HH:MM:SS.T only; a date alone leaves tod at 0, midnight.
            if (rest.size() != 5 && rest.size() != 8 && rest.size() != 10) return false;
            int32_t t = 0;
            if (!time_of_day(rest, &t)) return false;
            tod = t;
        }
        if (mon < 1 || mon > 12 || day < 1) return false;
        static const int mdays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        // The month table allows 29 February, refused here in years that are not leap years by the
        // Gregorian rule.
        if (day > mdays[mon - 1] || (mon == 2 && day == 29 && !leap)) return false;
        return utc_to_xts(year, mon, day, tod, out);
    }
    // DD-MMM-YY[YY] [time].
    size_t sp = s.find(' ');
    // The date runs to the first blank; what follows, leading blanks removed, is the time of day.
    std::string date = s.substr(0, sp), tod_text;
    if (sp != std::string::npos) {
        tod_text = s.substr(sp + 1);
        while (!tod_text.empty() && tod_text.front() == ' ') tod_text.erase(0, 1);
    }
    size_t d1 = date.find('-'), d2 = d1 == std::string::npos ? d1 : date.find('-', d1 + 1);
    // The first '-' must follow one or two day digits and the second must come four characters
    // later, leaving exactly three for the month, as in D-MMM-YY or DD-MMM-YYYY.
    if (d2 == std::string::npos || d1 < 1 || d1 > 2 || d2 != d1 + 4) return false;
    std::string y = date.substr(d2 + 1);
    if (!(y.size() == 2 || y.size() == 4) || !digits(y, 0, y.size()) || !digits(date, 0, d1)) return false;
    int year = std::atoi(y.c_str());
    // Two-digit years map 00..69 to 2000..2069 and 70..99 to 1970..1999.
    if (y.size() == 2) year += year < 70 ? 2000 : 1900;
    // The library's date parser checks the day against the month (two-digit year).
    std::string short_date = date.substr(0, d2 + 1) + y.substr(y.size() - 2);
    int32_t dd = 0;
    uint8_t st = 1;
    ASCII2DATE(short_date.c_str(), int16_t(short_date.size()), 1, &dd, &st);
    if (st != 0) return false;
    std::string mon_name = date.substr(d1 + 1, 3);
    for (char& c : mon_name) c = char(std::toupper(static_cast<unsigned char>(c)));
    int mon = 0;
    for (int i = 0; i < 12; ++i)
        if (mon_name == kMonths[i]) mon = i + 1;
    int day = std::atoi(date.substr(0, d1).c_str());
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // ASCII2DATE saw only two year digits, so 29 February is checked again with the full year: a
    // century year such as 2100 shares its digits with the leap year 2000 and would pass there.
    if (mon == 0 || (mon == 2 && day == 29 && !leap)) return false;
    int32_t tod = 0;
    // No time of day means midnight.
    if (!tod_text.empty() && !time_of_day(tod_text, &tod)) return false;
    return utc_to_xts(year, mon, day, tod, out);
}

// A duration: N followed by s, m, h or d (e.g. 15m, 1h), or the library's
// period text H:MM[:SS[.T]] (ASCII2PTIM); in tenths, at least one.
bool parse_duration(const std::string& s, int32_t* tenths) {
    if (s.empty()) return false;
    // Anything with a colon is a period text for ASCII2PTIM: at most 20 characters, and at least
    // one tenth long.
    if (s.find(':') != std::string::npos) {
        int32_t p = 0;
        uint8_t st = 1;
        if (s.size() > 20) return false;
        ASCII2PTIM(s.c_str(), int16_t(s.size()), &p, &st);
        if (st != 0 || p < 1) return false;
        *tenths = p;
        return true;
    }
    size_t n = 0;
    while (n < s.size() && std::isdigit(static_cast<unsigned char>(s[n]))) ++n;
    // One to nine digits, so the product below stays well inside long long.
    if (n == 0 || n > 9) return false;
    std::string unit = s.substr(n);
    // Units in tenths: s 10, m 600, h 36000, d 864000; any other suffix, or none, gives 0 and so
    // fails. 15m gives 9000, while 2500d (2160000000) exceeds INT32_MAX and is refused.
    long long mult = unit == "s" ? 10 : unit == "m" ? 600 : unit == "h" ? 36000 : unit == "d" ? 864000 : 0;
    long long v = std::atoll(s.substr(0, n).c_str()) * mult;
    if (v < 1 || v > INT32_MAX) return false;
    *tenths = int32_t(v);
    return true;
}

// A history time as text: DD-MMM-YYYY HH:MM:SS.T, or with --iso ISO-8601 UTC
// (tenths shown only when not 0).
std::string history_time_text(const XTS& t) {
    XUST u{};
    XTS2XUST(&t, &u);
    // An unset time (negative ts) or one at the Unix epoch itself prints as empty text.
    if (t.ts < 0 || (u.seconds == 0 && u.microseconds == 0)) return "";
    time_t secs = u.seconds;
    struct tm tm {};
    if (gmtime_r(&secs, &tm) == nullptr) return "";
    // Only whole tenths are shown: 250000 µs prints as .2.
    int tenth = u.microseconds / 100000;
    char b[64];
    if (g_opt.iso) {
        size_t n = std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%S", &tm);
        std::string s(b, n);
        if (tenth > 0) s += "." + std::to_string(tenth);
        return s + "Z";
    }
    // The plain form always carries one tenth digit, .0 included.
    std::snprintf(b, sizeof b, "%02d-%s-%04d %02d:%02d:%02d.%d", tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, tenth);
    return b;
}

// A number in full (shortest text that reads back the same); plain output,
// meant for people, shows ten significant digits.
std::string number_text(double v) {
    // NaN and infinities give empty text, which RowStream's JSON writes as null.
    if (!std::isfinite(v)) return "";
    char b[64];
    if (g_opt.format == Format::Plain) {
        std::snprintf(b, sizeof b, "%.10g", v);
        return b;
    }
    // to_chars without a format gives the shortest text that reads back to the same double, e.g.
    // 0.1 stays "0.1".
    auto r = std::to_chars(b, b + sizeof b, v);
    return std::string(b, r.ptr);
}

// Both top bits must be set: 0xC000 is no value, while 0x8000 alone is a bad value that still has
// a number.
bool is_no_value(int status) { return (status & 0xC000) == 0xC000; }

// Rows written as they arrive, in the chosen format: plain columns of fixed
// width, CSV with a header line, or a JSON array of objects (closed also
// when the export fails half-way, so that what was written stays valid).
class RowStream {
public:
    RowStream(std::vector<std::string> cols, std::vector<bool> numeric) : cols_(std::move(cols)), numeric_(std::move(numeric)) {}
    // Called once before any row(): the CSV header, the JSON '[' or the plain header line.
    void begin() {
        std::string s;
        if (g_opt.format == Format::Csv) {
            for (size_t i = 0; i < cols_.size(); ++i) s += (i ? "," : "") + cols_[i];
            s += "\n";
        } else if (g_opt.format == Format::Json) {
            s = "[";
        } else {
            s = plain(cols_);
        }
        out(s);
    }
    void row(const std::vector<std::string>& r) {
        std::string s;
        if (g_opt.format == Format::Csv) {
            for (size_t i = 0; i < r.size(); ++i) s += (i ? "," : "") + csv_str(r[i]);
            s += "\n";
        } else if (g_opt.format == Format::Json) {
            // rows_ counts the rows written, so only the first object lacks the leading comma.
            s += rows_ ? ",\n {" : "{";
            for (size_t i = 0; i < cols_.size(); ++i) {
                std::string v;
                // An empty cell in a numeric column becomes null, e.g. the value of a no-value
                // row.
                if (i < numeric_.size() && numeric_[i])
                    v = r[i].empty() ? "null" : r[i];
                else
                    v = json_str(r[i]);
                s += (i ? "," : "") + json_str(cols_[i]) + ":" + v;
            }
            s += "}";
        } else {
            s = plain(r);
        }
        ++rows_;
        out(s);
    }
    // Plain and CSV output need no closing.
    void end() {
        if (g_opt.format == Format::Json) out("]\n");
    }
    // Pushes what was written so far; false when standard output fails.
    bool flush() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }
    long long rows() const { return rows_; }

private:
    std::string plain(const std::vector<std::string>& r) const {
        std::string s;
        for (size_t i = 0; i < r.size(); ++i) {
            s += r[i];
            // The time column is 22 characters wide, the numbers at most 17.
            size_t w = i == 0 ? 24 : 13;
            // A cell that fits is padded to the width w; a longer one gets two blanks: a
            // 22-character time pads to 24, a 15-digit number gets just two.
            if (i + 1 < r.size()) s += std::string(r[i].size() + 2 <= w ? w - r[i].size() : 2, ' ');
        }
        return s + "\n";
    }
    std::vector<std::string> cols_;
    std::vector<bool> numeric_;
    long long rows_ = 0;
};

// The progress line on standard error: only on a terminal, and only once the
// export takes more than one call.
class Progress {
public:
    // on_ is fixed at construction by whether descriptor 2 is a terminal.
    Progress(const XTS& from, const XTS& to)
        : on_(isatty(2) == 1), from_(xts_tenths(from)), to_(xts_tenths(to)) {}
    void show(long long rows, const XTS& at) {
        if (!on_) return;
        int64_t span = to_ - from_;
        // The share of from..to reached so far, clamped to 0..100, an empty span counting as 100:
        // from 0 to 36000 tenths, at 9000, shows 25%.
        int pct = span != 0 ? int(std::clamp<int64_t>((xts_tenths(at) - from_) * 100 / span, 0, 100)) : 100;
        // The leading carriage return redraws the same line; the trailing blanks cover what a
        // longer earlier line left.
        std::fprintf(stderr, "\rvq34: history: %lld rows, at %s (%d%%)   ", rows, history_time_text(at).c_str(), pct);
        std::fflush(stderr);
        shown_ = true;
    }
    ~Progress() {
        if (shown_) {
            // Blanks out the line when anything was shown, so later messages start at the left
            // edge.
            std::fprintf(stderr, "\r%*s\r", 72, "");
            std::fflush(stderr);
        }
    }

private:
    bool on_;
    int64_t from_, to_;
    bool shown_ = false;
};

// One field's history read page by page into rows of time, value and status.
// `read` reads one page from t1 into the lists (room entries); `next` gives
// where the page after a full one starts (false: the export is complete).
template <class Read, class Next>
int history_rows(const HistoryRequest& h, int32_t id, const std::string& doing, const std::string& what, Read read,
                 Next next) {
    // time is text; value and status are JSON numbers, an empty value becoming null.
    RowStream rs({"time", "value", "status"}, {false, true, true});
    rs.begin();
    Progress progress(h.from, h.to);
    // page rows per call; the three arrays run in parallel, entry i being one row.
    const int32_t room = h.page;
    std::vector<int16_t> statuses(size_t(room), 0);
    std::vector<XTS> times(static_cast<size_t>(room));
    std::vector<double> values(size_t(room), 0.0);
    // One value buffer, for the single field read.
    void* bufs[1] = {values.data()};
    XTS t1 = h.from;
    int rc = kOk;
    for (int page = 0;; ++page) {
        ERRBLOCK eb{};
        int32_t n = 0;
        int16_t more = 0;
        step(doing + " " + what, [&] {
            read(page, t1, room, statuses.data(), times.data(), bufs, &n, &more, &eb);
            return 0;
        });
        // A failed page is reported; rows already written stay, and the stream is still closed
        // below.
        if (eb.code != 0) {
            rc = fail(eb, what, DaGetServerIndex(id));
            break;
        }
        // n is clamped to the room so a bad count cannot index past the arrays.
        n = std::clamp<int32_t>(n, 0, room);
        for (int32_t i = 0; i < n; ++i) {
            // Statuses are read as unsigned 16-bit words, so 0x8000 prints as 32768 and not as a
            // negative number.
            int st = uint16_t(statuses[size_t(i)]);
            rs.row({history_time_text(times[size_t(i)]), is_no_value(st) ? "" : number_text(values[size_t(i)]),
                    std::to_string(st)});
        }
        // A failed write stops the export; the error stays set on stdout, so finish_output later
        // gives exit 1.
        if (!rs.flush()) break;
        // The export ends when the server reports no more, when a page is empty, or when next()
        // finds no further start.
        if (more == 0 || n == 0 || !next(times[size_t(n - 1)], &t1)) break;
        // Progress appears only after a page that asked for another, so a one-page export never
        // shows it.
        progress.show(rs.rows(), t1);
    }
    rs.end();
    return rc;
}

int history_raw(int32_t id, int32_t ft, const HistoryRequest& h, const std::string& what) {
    const int16_t type = DA_DT_DOUBLE;
    // Raw rows from --from to --to: the first page starts at t1 itself, later pages after the last
    // time returned, so a row at a page boundary is not repeated.
    return history_rows(
        h, id, "reading the history of", what,
        [&](int page, XTS& t1, int32_t room, int16_t* statuses, XTS* times, void** bufs, int32_t* n, int16_t* more,
            ERRBLOCK* eb) {
            // Pages after the first start after the last row's time (option 1).
            RHIS34DATA(0, page == 0 ? 0 : 1, 0, id, 0, &t1, &h.to, 1, &ft, &type, room, statuses, times, bufs, n, more,
                       eb);
        },
        [](const XTS& last, XTS* t1) {
            *t1 = last;
            // A raw walk always goes on from the last row; only the server's more flag or an empty
            // page ends it.
            return true;
        });
}

int history_interpolate(int32_t id, int32_t ft, const HistoryRequest& h, const std::string& what) {
    const int16_t type = DA_DT_DOUBLE;
    return history_rows(
        h, id, "interpolating the history of", what,
        [&](int, XTS& t1, int32_t room, int16_t* statuses, XTS* times, void** bufs, int32_t* n, int16_t* more,
            ERRBLOCK* eb) {
            // h.method selects linear (0) or stepped (1) interpolation, h.step the spacing in
            // tenths.
            RHIS34INTERPOLATE(0, h.method, h.step, 0, id, 0, &t1, &h.to, nullptr, 1, &ft, &type, room, statuses, times,
                              bufs, n, more, eb);
        },
        [&](const XTS& last, XTS* t1) {
            // The next page starts one step after the last point.
            const int64_t next = xts_tenths(last) + h.step;
            // Stops when the next point would lie past --to: with step 9000 and the last point
            // 5000 tenths before --to, nothing more is read.
            if (next > xts_tenths(h.to)) return false;
            *t1 = tenths_xts(next);
            return true;
        });
}

int history_aggregate(int32_t id, int32_t ft, const HistoryRequest& h, const std::string& what) {
    RowStream rs({"interval", "min", "max", "mean", "first", "last", "good", "bad", "status"},
                 {false, true, true, true, true, true, true, true, true});
    rs.begin();
    Progress progress(h.from, h.to);
    // Item codes: the interval's start (times); minimum, maximum, mean, first,
    // last, good and bad counts (doubles); the interval's and the mean's status.
    const int16_t codes1[1] = {8};
    const int16_t codes2[7] = {1, 2, 3, 4, 5, 6, 7};
    const int16_t codes3[2] = {8, 3};
    // Items per interval in each array: interval j's doubles are values[j*7 .. j*7+6] in the order
    // of codes2, its two status words words[j*2] and words[j*2+1].
    const int32_t k1 = 1, k2 = 7, k3 = 2;
    const int32_t room = h.page;
    std::vector<XTS> times(size_t(room) * k1);
    std::vector<double> values(size_t(room) * k2, 0.0);
    std::vector<int16_t> words(size_t(room) * k3, 0);
    XTS t1 = h.from;
    int rc = kOk;
    for (;;) {
        ERRBLOCK eb{};
        int32_t n = 0;
        step("aggregating the history of " + what, [&] {
            RHIS34AGGREG(h.step, h.method, id, ft, &t1, &h.to, nullptr, 0, 0, room, k1, k2, k3, codes1, codes2, codes3,
                         times.data(), values.data(), words.data(), &n, &eb);
            return 0;
        });
        if (eb.code != 0) {
            rc = fail(eb, what, DaGetServerIndex(id));
            break;
        }
        n = std::clamp<int32_t>(n, 0, room);
        for (int32_t j = 0; j < n; ++j) {
            const double* v = &values[size_t(j) * k2];
            int status = uint16_t(words[size_t(j) * k3]);
            // The mean has a status of its own; a no-value mean status also blanks the mean.
            int mean_status = uint16_t(words[size_t(j) * k3 + 1]);
            // good is the count of good values (v[5]); with none, min, max, mean, first and last
            // are left empty, while both counts are always shown.
            bool good = v[5] > 0;
            auto num = [&](double d, bool have) { return have ? number_text(d) : std::string(); };
            rs.row({history_time_text(times[size_t(j)]), num(v[0], good), num(v[1], good),
                    num(v[2], good && !is_no_value(mean_status)), num(v[3], good), num(v[4], good),
                    number_text(v[5]), number_text(v[6]), std::to_string(status)});
        }
        if (!rs.flush()) break;
        // A page with fewer intervals than room ends the export.
        if (n < room || n == 0) break;
        // The next call starts one interval after the last interval's start: with 1 h intervals
        // and the last at 10:00, at 11:00; the export stops once that reaches --to.
        int64_t next = xts_tenths(times[size_t(n - 1)]) + h.step;
        if (next >= xts_tenths(h.to)) break;
        t1 = tenths_xts(next);
        progress.show(rs.rows(), t1);
    }
    rs.end();
    return rc;
}

// ---- history --async --------------------------------------------------------------

// Answers that have arrived (ids), told by the completion routine on the
// library's notifier thread.
std::mutex g_answers_lock;
std::condition_variable g_answers_cv;
// Request ids in arrival order; history_async reads them by position, so nothing is ever removed.
std::vector<int32_t> g_answers;

// Only records the id; the results are fetched later on the main thread with AMRHIS34DATA_RDY.
void on_answer(int32_t id, int32_t, ERRBLOCK*) {
    std::lock_guard<std::mutex> g(g_answers_lock);
    g_answers.push_back(id);
    g_answers_cv.notify_all();
}

// How long one answer may take to come back.
constexpr auto kAnswerWait = std::chrono::seconds(300);

int history_async(const HistoryRequest& h) {
    int rc = kOk;
    const int16_t type = DA_DT_DOUBLE;
    // Requests still waiting, by id; whatever remains after the loop is cancelled and reported.
    std::map<int32_t, std::string> asked;  // request id -> record
    // Sized once before the loop, so the field-tag pointers handed to each query do not move while
    // later records are added.
    std::vector<int32_t> ftags(h.records.size(), 0);
    for (size_t i = 0; i < h.records.size(); ++i) {
        const std::string& record = h.records[i];
        int32_t id = 0;
        if (!decode_field(record, h.field, &id, &ftags[i], &rc)) continue;
        HisDataQuery q{};
        q.recid = id;
        q.time1 = h.from;
        q.time2 = h.to;
        q.nfields = 1;
        q.ftags = &ftags[i];
        q.dtypes = &type;
        q.limit = h.page;
        ERRBLOCK eb{};
        int32_t rid = 0;
        step("asking the history of " + record + " " + h.field, [&] {
            // Sends this record's query; rid receives the request id that on_answer reports when
            // the answer comes.
            AMRHIS34DATA(&rid, 0, 300, 1, &q, on_answer, &eb);
            return 0;
        });
        if (eb.code != 0) {
            rc = worse(rc, fail(eb, record + " " + h.field, DaGetServerIndex(id)));
            continue;
        }
        asked[rid] = record;
    }
    RowStream rs({"record", "time", "value", "status"}, {false, false, true, true});
    rs.begin();
    size_t shown = 0;
    while (!asked.empty()) {
        int32_t rid = 0;
        {
            std::unique_lock<std::mutex> l(g_answers_lock);
            // Waits up to kAnswerWait for an answer beyond those already handled; a wait that runs
            // out ends the loop, leaving the rest in asked.
            if (!g_answers_cv.wait_for(l, kAnswerWait, [&] { return shown < g_answers.size(); })) break;
            rid = g_answers[shown++];
        }
        auto it = asked.find(rid);
        // An id that is not waiting is ignored.
        if (it == asked.end()) continue;
        const std::string record = it->second;
        asked.erase(it);
        HisDataRequest* r = nullptr;
        int32_t count = 0;
        ERRBLOCK eb{};
        AMRHIS34DATA_RDY(rid, &r, &count, &eb);
        // A single result with a non-zero status of its own is a failed read, reported like a call
        // status.
        if (eb.code == 0 && count == 1 && r[0].status != 0) {
            eb.code = r[0].status;
            eb.arg1 = r[0].recid;
        }
        if (eb.code != 0) {
            rc = worse(rc, fail(eb, record + " " + h.field, DaGetServerIndex(rid)));
        } else if (count == 1 && r[0].values) {
            const auto* v = static_cast<const double*>(r[0].values[0]);
            // At most limit values are printed, even if nvalues reports more.
            for (int32_t k = 0; k < std::clamp(r[0].nvalues, 0, r[0].limit); ++k) {
                int st = uint16_t(r[0].statuses[k]);
                rs.row({record, history_time_text(r[0].times[k]), is_no_value(st) ? "" : number_text(v[k]),
                        std::to_string(st)});
            }
        }
        // The results are freed on every path, failures included.
        AMRHIS34DATA_FREE(r, count);
        if (!rs.flush()) break;
    }
    rs.end();
    // Each request still waiting is cancelled and counts as a connection failure.
    for (auto& [rid, record] : asked) {
        AMRHIS34DATA_CANCEL(rid, 0);
        std::fprintf(stderr, "vq34: %s %s: no answer\n", record.c_str(), h.field.c_str());
        rc = worse(rc, kConnection);
    }
    return rc;
}

int cmd_history(const HistoryRequest& h) {
    // --async looks its records up one by one itself and skips the single look-up below.
    if (h.async) return history_async(h);
    int32_t id = 0, ft = 0;
    int rc = kOk;
    // An unknown record or field prints nothing on standard output.
    if (!decode_field(h.record, h.field, &id, &ft, &rc)) return rc;
    const std::string what = h.record + " " + h.field;
    switch (h.mode) {
    case HistoryMode::Raw: return history_raw(id, ft, h, what);
    case HistoryMode::Interpolate: return history_interpolate(id, ft, h, what);
    case HistoryMode::Aggregate: return history_aggregate(id, ft, h, what);
    }
    return rc;
}

// Checks the history command's arguments; an empty result means they are good.
std::string history_arguments(const std::vector<std::string>& rest, HistoryRequest* h) {
    // rest holds RECORD and FIELD; with --async RECORD is split below.
    if (rest.size() != 2) return "history: expected RECORD FIELD";
    h->record = rest[0];
    h->field = rest[1];
    const auto& o = g_hist;
    if (!o.from_given) return "history: --from is required";
    const char* forms = " (expected DD-MMM-YYYY HH:MM[:SS[.T]], YYYY-MM-DDTHH:MM[:SS]Z or now, from 1972 on)";
    if (!parse_history_time(o.from, &h->from)) return "history: --from \"" + o.from + "\": not a time" + forms;
    // --to defaults to the current time.
    if (!parse_history_time(o.to_given ? o.to : std::string("now"), &h->to))
        return "history: --to \"" + o.to + "\": not a time" + forms;
    if (o.interpolate && o.aggregate_given) return "history: --interpolate and --aggregate exclude each other";
    // With --async, RECORD splits at every comma; an empty name, as in "A,,B" or after a trailing
    // comma, is refused.
    if (o.async) {
        if (o.interpolate || o.aggregate_given) return "history: --async reads raw values only";
        h->async = true;
        size_t start = 0;
        for (;;) {
            const size_t comma = h->record.find(',', start);
            std::string one = h->record.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (one.empty()) return "history: --async: an empty record name in \"" + h->record + "\"";
            h->records.push_back(one);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        if (h->records.size() > 1000) return "history: --async: at most 1000 records";
    }
    if (o.step_given && !o.interpolate) return "history: --step needs --interpolate";
    if (o.interpolate && !o.step_given) return "history: --interpolate needs --step";
    if (o.stepped && !o.interpolate && !o.aggregate_given) return "history: --stepped needs --interpolate or --aggregate";
    // --stepped sets method 1 for both interpolation and the aggregate mean; otherwise 0, linear.
    h->method = o.stepped ? 1 : 0;
    const char* durations = " (expected N followed by s, m, h or d, e.g. 15m, or H:MM[:SS[.T]])";
    if (o.interpolate) {
        h->mode = HistoryMode::Interpolate;
        if (!parse_duration(o.step, &h->step)) return "history: --step \"" + o.step + "\": not a duration" + durations;
        // Interpolation allows --from equal to --to (a single point); aggregation needs a span of
        // at least one tenth.
        if (xts_tenths(h->from) > xts_tenths(h->to)) return "history: --from is later than --to";
    } else if (o.aggregate_given) {
        h->mode = HistoryMode::Aggregate;
        if (!parse_duration(o.aggregate, &h->step))
            return "history: --aggregate \"" + o.aggregate + "\": not a duration" + durations;
        if (xts_tenths(h->from) >= xts_tenths(h->to)) return "history: --from must be earlier than --to";
    }
    if (o.page_given) {
        const std::string& p = o.page;
        // At most six digits before strtol, so the value cannot overflow; the range check does the
        // rest.
        if (p.empty() || p.size() > 6 || !std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return "history: --page \"" + p + "\": expected 1..100000";
        long v = std::strtol(p.c_str(), nullptr, 10);
        if (v < 1 || v > 100000) return "history: --page \"" + p + "\": expected 1..100000";
        h->page = int32_t(v);
    }
    return "";
}

// ---- the demonstration ------------------------------------------------------------

std::string self_dir() {
    // The directory of the running executable from /proc/self/exe, or "." when that link cannot be
    // read.
    char p[4096];
    ssize_t n = readlink("/proc/self/exe", p, sizeof p - 1);
    if (n <= 0) return ".";
    // readlink does not terminate its text; room for the NUL was kept.
    p[n] = 0;
    std::string s(p);
    size_t slash = s.rfind('/');
    return slash == std::string::npos ? "." : s.substr(0, slash);
}

// velquor34d: $VQ34D, next to vq34, in ../sbin (installed), or in the build
// tree's server folder.
std::string find_server() {
    // A non-empty $VQ34D is used as it stands, without checking that it can run.
    if (const char* e = getenv("VQ34D"); e && *e) return e;
    std::string dir = self_dir();
    for (std::string c : {dir + "/velquor34d", dir + "/../sbin/velquor34d", dir + "/../server/velquor34d"}) {
        char real[4096];
        // The first executable candidate wins, given as its absolute path when realpath succeeds.
        if (access(c.c_str(), X_OK) == 0) return realpath(c.c_str(), real) ? std::string(real) : c;
    }
    return "";
}

struct DemoServer {
    // -1 means no child to stop.
    pid_t pid = -1;
    // The port the server announced; 0 until its PORT line has been read.
    int port = 0;

    bool start(const std::string& path) {
        int fds[2];
        // O_CLOEXEC keeps the pipe out of the started server; dup2 onto descriptor 1 makes a copy
        // without that flag, so only the server's standard output leads into the pipe.
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            dup2(fds[1], 1);
            // Only its errors: its other log lines would mix with the output.
            execl(path.c_str(), path.c_str(), "--demo", "--port", "0", "--log-level", "error",
                  static_cast<char*>(nullptr));
            // 127 when the exec itself fails.
            _exit(127);
        }
        // With the write end closed here, read returns 0 once the child ends, so a server that
        // dies ends the wait.
        close(fds[1]);
        // Wait (bounded) for the "PORT n" line.
        std::string got;
        // Up to 100 polls of 100 ms, about ten seconds in all; text is collected until a PORT line
        // is complete.
        for (int waited = 0; waited < 10000 && port == 0;) {
            pollfd p{fds[0], POLLIN, 0};
            int r = poll(&p, 1, 100);
            waited += 100;
            if (r <= 0) continue;
            char b[256];
            ssize_t n = read(fds[0], b, sizeof b);
            if (n <= 0) break;
            got.append(b, size_t(n));
            size_t at = got.find("PORT ");
            // The number after "PORT " is taken only once its line has ended, so a number split
            // across reads is not taken half.
            if (at != std::string::npos && got.find('\n', at) != std::string::npos) port = atoi(got.c_str() + at + 5);
        }
        close(fds[0]);
        // A server that ended or never announced a port counts as not started; the destructor
        // stops it.
        return port > 0;
    }
    void stop() {
        if (pid <= 0) return;
        // SIGTERM first, then up to 50 checks 20 ms apart (one second) before SIGKILL and a
        // blocking wait, so the child is reaped on both paths.
        kill(pid, SIGTERM);
        for (int i = 0; i < 50; ++i) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return;
            }
            usleep(20000);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~DemoServer() { stop(); }
};

void banner(const char* text) { out(std::string("\n== ") + text + "\n"); }

std::vector<FieldRef> fields_of(std::initializer_list<const char*> names) {
    std::vector<FieldRef> v;
    for (const char* n : names) {
        FieldRef f;
        std::string err;
        // The demonstration's names are all well-formed, so the parse result is not checked.
        parse_field(n, &f, &err);
        v.push_back(f);
    }
    return v;
}

int cmd_demo() {
    std::string path = find_server();
    if (path.empty()) {
        std::fprintf(stderr, "vq34: demo: velquor34d not found (set VQ34D to its path)\n");
        return kDemo;
    }
    DemoServer server;
    if (!server.start(path)) {
        std::fprintf(stderr, "vq34: demo: %s did not start\n", path.c_str());
        return kDemo;
    }
    // Group 0 with the announced loopback port.
    std::string line = "127.0.0.1 0 /PORT=" + std::to_string(server.port);
    std::printf("velquor34 demonstration: reference server %s (pid %d) on 127.0.0.1:%d\n", path.c_str(),
                int(server.pid), server.port);
    // The demonstration uses only this line; -s, -c and $TARVOKRPC are not read for it.
    int rc = add_servers({ConfigLine{line, "demo", {}}});
    // Without a reachable server the demonstration ends after the messages add_servers printed.
    if (rc != kOk || g_unreachable) return kConnection;
    // keep folds each part's exit code into rc, so one failing part does not stop the rest.
    auto keep = [&](int r) { rc = worse(rc, r); };
    char text[160];

    banner("Servers (configuration line \"127.0.0.1 0 /PORT=...\")");
    keep(cmd_servers());

    banner("Name look-ups: record names to record identifiers (server index in bits 21..30)");
    keep(cmd_resolve({"TK101", "TK101_LEVEL", "P101"}));

    banner("Reads: tank 101 and its level point, as text");
    keep(cmd_read("TK101", fields_of({"IP_DESCRIPTION", "CAPACITY_M3", "PRODUCT", "LAST_INSPECTION"})));
    keep(cmd_read("TK101_LEVEL", fields_of({"IP_VALUE", "IP_ENG_UNITS", "IP_VALUE_TIME"})));

    banner("Typed read of several fields in one call (RDBVALS: double, short, 12 characters)");
    {
        int32_t id = 0, ft[3] = {0, 0, 0};
        const char* names[3] = {"IP_VALUE", "IP_QUALITY", "IP_ENG_UNITS"};
        int dummy = 0;
        for (int i = 0; i < 3; ++i) decode_field("TK101_LEVEL", names[i], &id, &ft[i], &dummy);
        struct {
            double value;
            int16_t quality;
            char units[12];
        } buf{};
        // One type per tag, in tag order: a double, a 16-bit integer and a 12-character field,
        // read into buf in that order.
        int16_t types[3] = {DA_DT_DOUBLE, DA_DT_INT16, 12}, done = 0;
        ERRBLOCK eb{};
        step("reading TK101_LEVEL", [&] {
            RDBVALS(id, 3, ft, types, &buf, &done, &eb);
            return 0;
        });
        if (eb.code != 0) {
            keep(fail(eb, "RDBVALS", DaGetServerIndex(id)));
        } else {
            // %.12s because the 12 characters carry no NUL of their own.
            std::snprintf(text, sizeof text, "IP_VALUE=%g IP_QUALITY=%d IP_ENG_UNITS=\"%.12s\" (%d values)\n",
                          buf.value, buf.quality, buf.units, done);
            out(text);
        }
    }

    banner("Write: set TK101_LEVEL IP_VALUE to 13.75, then read it back");
    {
        FieldRef f = fields_of({"IP_VALUE"})[0];
        keep(cmd_write("TK101_LEVEL", {{f, "13.75"}}));
        keep(cmd_read("TK101_LEVEL", {f}));
    }

    banner("Record pointers: pump P101 draws from the tank named by SUPPLY_TANK");
    {
        int32_t id = 0, ft = 0;
        int dummy = 0;
        if (decode_field("P101", "SUPPLY_TANK", &id, &ft, &dummy)) {
            int32_t tank = 0;
            ERRBLOCK eb{};
            char name[24];
            int16_t st = 0;
            int32_t named = 0;
            // The tank pointer is read, then its name looked up; ok needs both to succeed and a
            // non-zero identifier back.
            bool ok = step("reading P101", [&] {
                DB2REID(id, ft, &tank, &eb);
                named = tank;
                return eb.code == 0 && GETNAMDB(&named, name, &st) == 0 && named != 0;
            });
            if (ok) {
                // The name is a 24-character slot; trailing blanks and NULs are trimmed for
                // printing.
                int n = 24;
                while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\0')) --n;
                std::snprintf(text, sizeof text, "SUPPLY_TANK = record %d on server %d, named %.*s\n",
                              DaGetRecordId(tank), DaGetServerIndex(tank), n, name);
                out(text);
            } else {
                keep(fail(eb, "P101 SUPPLY_TANK", DaGetServerIndex(id)));
            }
        }
    }

    banner("Occurrences: the last three level readings (FIELD[N] reads occurrence N)");
    keep(cmd_read("TK101_LEVEL", fields_of({"IP_HIST_VALUE[1]", "IP_HIST_VALUE[2]", "IP_HIST_VALUE[3]"})));

    banner("History: the last ten minutes of TK101_LEVEL IP_VALUE (RHIS34DATA)");
    // The current time in tenths, rounded down to the whole minute (600 tenths).
    const int64_t now_minute = [] {
        XTS now{};
        parse_history_time("now", &now);
        return xts_tenths(now) / 600 * 600;
    }();
    {
        HistoryRequest h;
        h.record = "TK101_LEVEL";
        h.field = "IP_VALUE";
        // The ten minutes up to that minute.
        h.from = tenths_xts(now_minute - 10 * 600);
        h.to = tenths_xts(now_minute);
        keep(cmd_history(h));
    }

    banner("History: hourly aggregates of the last six hours (RHIS34AGGREG)");
    {
        HistoryRequest h;
        h.record = "TK101_LEVEL";
        h.field = "IP_VALUE";
        h.mode = HistoryMode::Aggregate;
        h.step = 36000;
        // Rounded down to the whole hour (36000 tenths); six hourly intervals end there.
        const int64_t hour = now_minute / 36000 * 36000;
        h.from = tenths_xts(hour - 6 * 36000);
        h.to = tenths_xts(hour);
        keep(cmd_history(h));
    }

    banner("History write: a value of 12.5 at a time of its own (WHIS34DAT), read back");
    {
        int32_t id = 0, ft = 0;
        int drc = kOk;
        if (decode_field("TK101_LEVEL", "IP_VALUE", &id, &ft, &drc)) {
            // Half a minute past the last demonstration value.
            const XTS at = tenths_xts(now_minute + 300);
            double value = 12.5;
            void* vals[1] = {&value};
            const int16_t type = DA_DT_DOUBLE;
            int16_t stored = 0;
            ERRBLOCK eb{};
            step("writing the history of TK101_LEVEL", [&] {
                // One double at a time of its own; stored receives how many values were kept.
                WHIS34DAT(0, id, 0, 1, &ft, &type, vals, 0, &at, &stored, &eb);
                return 0;
            });
            if (eb.code != 0) {
                keep(fail(eb, "TK101_LEVEL IP_VALUE", DaGetServerIndex(id)));
            } else {
                std::snprintf(text, sizeof text, "stored %d value at %s\n", stored, history_time_text(at).c_str());
                out(text);
                HistoryRequest h;
                h.record = "TK101_LEVEL";
                h.field = "IP_VALUE";
                h.from = at;
                // from equal to to: the raw read, both ends included, returns just the value at
                // that time.
                h.to = at;
                keep(cmd_history(h));
            }
        } else {
            keep(drc);
        }
    }

    banner("A name that no server knows");
    {
        // The identifier is printed as it comes back; it counts as no failure.
        int32_t id = step("looking up NO_SUCH_TANK", [] { return NAME2RECID("NO_SUCH_TANK", 12); });
        std::snprintf(text, sizeof text, "NAME2RECID(\"NO_SUCH_TANK\") = %d\n", id);
        out(text);
    }

    out("\nStopping the reference server.\n");
    // Output is flushed and checked before the shutdown, so its exit code is settled first.
    rc = finish_output(rc);
    // Quiet bound on DaShutdown that exits with the code already known if it hangs.
    g_watchdog.arm("stopping", g_step_seconds, rc, true);
    DaShutdown();
    g_watchdog.disarm();
    server.stop();
    out(rc == kOk ? "Demonstration complete.\n" : "Demonstration finished with errors.\n");
    return rc;
}

// ---- command line ----------------------------------------------------------------------

int usage_error(const std::string& what) {
    // Adds the pointer to --help; config_error gives the same exit 2 without it.
    std::fprintf(stderr, "vq34: %s\nTry 'vq34 --help'.\n", what.c_str());
    return kUsage;
}

// A configuration that cannot be used (also exit 2).
int config_error(const std::string& what) {
    std::fprintf(stderr, "vq34: %s\n", what.c_str());
    return kUsage;
}

int print_help(const std::string& command) {
    // Help goes to standard output and counts as success; help for an unknown command is a usage
    // error.
    if (command.empty()) {
        out(kUsageText);
        return finish_output(kOk);
    }
    auto it = command_help().find(command);
    if (it == command_help().end()) return usage_error("no help for unknown command \"" + command + "\"");
    out(it->second);
    return finish_output(kOk);
}

bool parse_timeout(const std::string& v, int* out) {
    // Digits only, at most six, so strtol cannot overflow; 0 is allowed and turns the bound off.
    if (v.empty() || v.size() > 6 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    long n = std::strtol(v.c_str(), nullptr, 10);
    if (n > kMaxTimeout) return false;
    *out = int(n);
    return true;
}

// ---- database services -----------------------------------------------------------------

// A time-zone offset in tenths of a second as +HH:MM.
std::string offset_text(int32_t tenths) {
    const char sign = tenths < 0 ? '-' : '+';
    // Tenths to whole minutes with the sign kept apart: -180000 tenths is 300 minutes, "-05:00";
    // leftover seconds are dropped.
    const long long m = (tenths < 0 ? -(long long)tenths : (long long)tenths) / 600;
    char b[32];
    std::snprintf(b, sizeof b, "%c%02lld:%02lld", sign, m / 60, m % 60);
    return b;
}

// info: the services of the first configured (the default) server.
int cmd_info() {
    // Every call here goes to the default server; its index is used for messages.
    const int16_t index = GET_DEFAULT_NODE();
    ERRBLOCK eb{};
    int32_t offset = 0;
    step("asking the time-zone offset", [&] {
        GETGMTOFFSET(&offset, 1, &eb);
        return 0;
    });
    if (eb.code == -71) eb.code = -1000;  // the call failed
    if (eb.code != 0) return fail(eb, "info", index);
    // ts -1 marks times the calls left unfilled; a database time still at -1 counts as a failed
    // call.
    XTS now{-1, 0}, saved{-1, 0}, restored{-1, 0};
    int32_t v[3] = {0, 0, 0};
    // The buffer starts all zero and the call is told one byte less, so the last byte stays a
    // terminating NUL.
    char text[256] = "";
    step("asking the database time and version", [&] {
        GETDBXTIM(&now);
        GETDBVERSION(&v[0], &v[1], &v[2], text, int32_t(sizeof text - 1));
        DBSAVETIME(&saved);
        DBRESTORETIME(&restored);
        return 0;
    });
    if (now.ts < 0) {
        eb.code = -1000;
        return fail(eb, "info", index);
    }
    // A save or restore time left at -1 prints as never.
    auto when = [](const XTS& t) { return t.ts < 0 ? std::string("never") : history_time_text(t); };
    Table t{{"item", "value"}, {}, {}};
    t.rows.push_back({"server", describe(index)});
    t.rows.push_back({"database time", history_time_text(now)});
    t.rows.push_back({"time-zone offset", offset_text(offset)});
    t.rows.push_back({"version", std::string(text) + " (" + std::to_string(v[0]) + "." + std::to_string(v[1]) + "." +
                                     std::to_string(v[2]) + ")"});
    t.rows.push_back({"last save", when(saved)});
    t.rows.push_back({"last restore", when(restored)});
    t.print();
    return kOk;
}

// snapshot save|restore NAME on the default server.
int cmd_snapshot(bool save, const std::string& name) {
    ERRBLOCK eb{};
    int32_t records = 0, values = 0;
    // run() limits NAME to 64 characters, so the int16_t length fits.
    const int16_t len = int16_t(name.size());
    step((save ? "saving snapshot " : "restoring snapshot ") + name, [&] {
        if (save) SAVESNAP(name.c_str(), len, &records, &values, &eb);
        else RESTORSNAP(name.c_str(), len, &records, &values, &eb);
        return 0;
    });
    if (eb.code != 0) return fail(eb, "snapshot " + name, GET_DEFAULT_NODE());
    Table t{{"snapshot", "action", "records", "history values"}, {}, {false, false, true, true}};
    t.rows.push_back({name, save ? "saved" : "restored", std::to_string(records), std::to_string(values)});
    t.print();
    return kOk;
}

int run(int argc, char** argv) {
    std::vector<std::string> args;
    std::vector<ConfigLine> s_lines;
    std::string config;
    bool help = false, version = false, options_done = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Anything not starting with '-', a lone "-", and everything after "--" is positional;
        // options may come before or after the command.
        if (options_done || a.size() < 2 || a[0] != '-') {
            args.push_back(a);
            continue;
        }
        if (a == "--") {
            options_done = true;
            continue;
        }
        // "--name=value" or "--name value"; "-s value" or "-svalue".
        std::string name = a, value;
        bool inline_value = false;
        // --name=value splits at the first '='; -sVALUE and -cVALUE carry their value directly, no
        // other short option does.
        if (a.compare(0, 2, "--") == 0) {
            size_t eq = a.find('=');
            if (eq != std::string::npos) {
                name = a.substr(0, eq);
                value = a.substr(eq + 1);
                inline_value = true;
            }
        } else if (a.size() > 2 && (a[1] == 's' || a[1] == 'c')) {
            name = a.substr(0, 2);
            value = a.substr(2);
            inline_value = true;
        }
        // Takes the inline value or the next argument; false when the last argument still needs a
        // value.
        auto take_value = [&]() -> bool {
            if (inline_value) return true;
            if (i + 1 >= argc) return false;
            value = argv[++i];
            return true;
        };
        if (name == "-s" || name == "--server") {
            if (!take_value()) return usage_error("option " + name + " needs a configuration line");
            ConfigLine c{value, "-s \"" + value + "\"", {}};
            // Each -s line is checked at once, so a bad one ends the run before anything else
            // happens.
            std::string why = check_line(value, &c.info);
            if (!why.empty()) return config_error(c.origin + ": " + why);
            s_lines.push_back(c);
        } else if (name == "-c" || name == "--config") {
            if (!take_value()) return usage_error("option " + name + " needs a file name");
            // An empty file name, e.g. from --config=, is refused.
            if (value.empty()) return usage_error("option " + name + " needs a file name");
            // A later -c replaces an earlier one; only one file is read.
            config = value;
        } else if (name == "--timeout") {
            if (!take_value()) return usage_error("option --timeout needs a number of seconds");
            if (!parse_timeout(value, &g_opt.timeout))
                return usage_error("--timeout " + value + ": expected whole seconds, 0.." + std::to_string(kMaxTimeout));
            g_opt.timeout_given = true;
        } else if (name == "--from" || name == "--to" || name == "--step" || name == "--aggregate" ||
                   name == "--page") {
            if (!take_value()) return usage_error("option " + name + " needs a value");
            if (name == "--from") {
                g_hist.from = value;
                g_hist.from_given = true;
            } else if (name == "--to") {
                g_hist.to = value;
                g_hist.to_given = true;
            } else if (name == "--step") {
                g_hist.step = value;
                g_hist.step_given = true;
            } else if (name == "--aggregate") {
                g_hist.aggregate = value;
                g_hist.aggregate_given = true;
            } else {
                g_hist.page = value;
                g_hist.page_given = true;
            }
        } else if (name == "--definition" || name == "--name") {
            if (!take_value()) return usage_error("option " + name + " needs a value");
            (name == "--definition" ? g_list.definition : g_list.pattern) = value;
            (name == "--definition" ? g_list.definition_given : g_list.pattern_given) = true;
        } else if (name == "--interpolate" && !inline_value) {
            // Flags take no value: --interpolate=1 and the like fall through to unknown option.
            g_hist.interpolate = true;
        } else if (name == "--stepped" && !inline_value) {
            g_hist.stepped = true;
        } else if (name == "--async" && !inline_value) {
            g_hist.async = true;
        } else if (name == "--csv" && !inline_value) {
            // --csv and --json set the same field, so the last one given wins.
            g_opt.format = Format::Csv;
        } else if (name == "--json" && !inline_value) {
            g_opt.format = Format::Json;
        } else if (name == "--iso" && !inline_value) {
            g_opt.iso = true;
        } else if (name == "--raw" && !inline_value) {
            g_opt.raw = true;
        } else if (name == "--formatted" && !inline_value) {
            g_opt.formatted = true;
        } else if ((name == "-h" || name == "--help") && !inline_value) {
            help = true;
        } else if (name == "--version" && !inline_value) {
            version = true;
        } else {
            return usage_error("unknown option " + a);
        }
    }
    // --version answers before --help and before any command check.
    if (version) {
        out(std::string("vq34 (velquor34) ") + VELQUOR34_VERSION_STRING + "\nlibrary " + vq34_version() + "\n");
        return finish_output(kOk);
    }
    // With --help the first positional names the command whose help is shown; none, or "help",
    // gives the general text.
    if (help) return print_help(args.empty() || args[0] == "help" ? "" : args[0]);
    if (args.empty()) {
        // No command at all: the general usage goes to standard error with exit 2.
        std::fputs(kUsageText, stderr);
        return kUsage;
    }
    const std::string cmd = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (cmd == "help") {
        if (rest.size() > 1) return usage_error("help takes at most one command");
        return print_help(rest.empty() ? "" : rest[0]);
    }
    // Commands are known by their help entries.
    if (command_help().count(cmd) == 0) return usage_error("unknown command \"" + cmd + "\"");

    // Arguments are checked before anything is connected.
    std::vector<FieldRef> read_fields;
    std::vector<std::pair<FieldRef, std::string>> assigns;
    HistoryRequest hist;
    // --page on its own is also list's page size.
    const bool page_only = g_hist.page_given && !g_hist.from_given && !g_hist.to_given && !g_hist.step_given &&
                           !g_hist.aggregate_given && !g_hist.interpolate && !g_hist.stepped && !g_hist.async;
    if (g_hist.any() && cmd != "history" && !(cmd == "list" && page_only))
        return usage_error(cmd +
                           ": --from, --to, --step, --interpolate, --stepped, --aggregate, --async and --page belong to "
                           "history");
    // list's options are refused with every other command.
    if ((g_list.definition_given || g_list.pattern_given) && cmd != "list")
        return usage_error(cmd + ": --definition and --name belong to list");
    int32_t list_page = 100;
    if (cmd == "history") {
        std::string why = history_arguments(rest, &hist);
        if (!why.empty()) return usage_error(why);
    } else if (cmd == "snapshot") {
        if (rest.size() != 2 || (rest[0] != "save" && rest[0] != "restore"))
            return usage_error("snapshot: expected save NAME or restore NAME");
        if (rest[1].empty() || rest[1].size() > 64) return usage_error("snapshot: NAME must have 1 to 64 characters");
    } else if (cmd == "servers" || cmd == "demo" || cmd == "info") {
        if (!rest.empty()) return usage_error(cmd + " takes no arguments");
    } else if (cmd == "ls" || cmd == "list") {
        if (rest.size() > (cmd == "ls" ? 1u : 0u))
            return usage_error(cmd == "ls" ? "ls: expected at most one folder" : "list takes options only");
        // list's --page is stricter than history's: 1..1000, and the whole text must be a number.
        if (g_hist.page_given) {
            char* end = nullptr;
            const long n = std::strtol(g_hist.page.c_str(), &end, 10);
            if (g_hist.page.empty() || *end != '\0' || n < 1 || n > 1000)
                return usage_error("list: --page " + g_hist.page + ": expected 1..1000");
            list_page = int32_t(n);
        }
    } else if (cmd == "create" || cmd == "copy") {
        if (rest.size() != 2)
            return usage_error(cmd + (cmd == "create" ? ": expected NAME DEFINITION" : ": expected SOURCE NAME"));
    } else if (cmd == "delete" || cmd == "describe") {
        if (rest.size() != 1) return usage_error(cmd + ": expected one record name");
    } else if (cmd == "resolve") {
        // resolve takes one or more names.
        if (rest.empty()) return usage_error("resolve: missing record names");
    } else if (rest.size() < 2) {
        // Only read and write are left, both needing RECORD and at least one field.
        return usage_error(cmd + (cmd == "read" ? ": expected RECORD FIELD..." : ": expected RECORD FIELD=VALUE..."));
    } else {
        for (size_t i = 1; i < rest.size(); ++i) {
            std::string spec = rest[i], value, err;
            if (cmd == "write") {
                // Splits at the first '=', so the value may hold further '=' signs or be empty; a
                // leading '=' leaves no field and is refused.
                size_t eq = spec.find('=');
                if (eq == std::string::npos || eq == 0)
                    return usage_error("write: expected FIELD=VALUE, got \"" + rest[i] + "\"");
                value = spec.substr(eq + 1);
                spec = spec.substr(0, eq);
            }
            FieldRef f;
            if (!parse_field(spec, &f, &err)) return usage_error(cmd + ": " + err);
            if (cmd == "read")
                read_fields.push_back(f);
            else
                assigns.emplace_back(f, value);
        }
    }

    // The step bound starts as --timeout (default 30); 0 means no watchdog at all.
    g_step_seconds = g_opt.timeout;
    // demo brings its own server and skips the configuration below.
    if (cmd == "demo") {
        if (!DaInitialize(0)) {
            std::fprintf(stderr, "vq34: the library could not start\n");
            return kConnection;
        }
        return finish_output(cmd_demo());
    }

    // Servers: the configuration file (-c, else $TARVOKRPC, else
    // TARVOKRPC.CFG when it exists), then the -s lines.
    std::vector<ConfigLine> lines;
    std::string err;
    // -c replaces the file search; -s lines alone also skip $TARVOKRPC and TARVOKRPC.CFG.
    if (!config.empty()) {
        if (!read_config_file(config, &lines, &err)) return config_error(err);
    } else if (s_lines.empty()) {
        const char* env = std::getenv("TARVOKRPC");
        if (env != nullptr && *env != '\0') {
            if (!read_config_file(env, &lines, &err)) return config_error(err + " (named by $TARVOKRPC)");
        } else if (access("TARVOKRPC.CFG", F_OK) == 0) {
            // TARVOKRPC.CFG is read only when it exists; without it and without -s lines the
            // no-server message below follows.
            if (!read_config_file("TARVOKRPC.CFG", &lines, &err)) return config_error(err);
        }
    }
    // File lines come first, so their servers are added before the -s servers.
    lines.insert(lines.end(), s_lines.begin(), s_lines.end());
    if (lines.empty()) {
        std::fprintf(stderr, "vq34: no server configured (use -s, -c or $TARVOKRPC)\n");
        return kConnection;
    }
    // A line's own /T= may ask for longer calls than the default bound.
    if (!g_opt.timeout_given && g_step_seconds > 0)
        for (auto& l : lines)
            if (l.info.has_timeout && l.info.timeout > g_step_seconds)
                g_step_seconds = int(std::min<long long>(l.info.timeout, kMaxTimeout));

    if (!DaInitialize(0)) {
        std::fprintf(stderr, "vq34: the library could not start\n");
        return kConnection;
    }
    // Stops at the first line the library refuses; an unreachable server lets the remaining lines
    // and the command go on.
    int rc = add_servers(lines);
    if (rc == kOk) {
        // copy passes NAME first and SOURCE second, the order cmd_create takes.
        if (cmd == "servers")
            rc = cmd_servers();
        else if (cmd == "resolve")
            rc = cmd_resolve(rest);
        else if (cmd == "read")
            rc = cmd_read(rest[0], read_fields);
        else if (cmd == "create")
            rc = cmd_create(rest[0], rest[1], false);
        else if (cmd == "copy")
            rc = cmd_create(rest[1], rest[0], true);
        else if (cmd == "delete")
            rc = cmd_delete(rest[0]);
        else if (cmd == "describe")
            rc = cmd_describe(rest[0]);
        else if (cmd == "history")
            rc = cmd_history(hist);
        else if (cmd == "info")
            rc = cmd_info();
        else if (cmd == "snapshot")
            rc = cmd_snapshot(rest[0] == "save", rest[1]);
        else if (cmd == "ls")
            rc = cmd_ls(rest.empty() ? "" : rest[0]);
        else if (cmd == "list")
            rc = cmd_list(list_page);
        else
            rc = cmd_write(rest[0], assigns);
        // Every command fails when a configured server could not be reached.
        if (g_unreachable) rc = kConnection;
    }
    // The exit code is settled here, output errors included.
    rc = finish_output(rc);
    // Ending the connections is bounded too; the outcome is known by now.
    g_watchdog.arm("stopping", g_step_seconds, rc, true);
    DaShutdown();
    g_watchdog.disarm();
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    // A closed output pipe is reported as a write error (exit 1) rather than
    // ending the program by signal.
    signal(SIGPIPE, SIG_IGN);
    return run(argc, argv);
}
