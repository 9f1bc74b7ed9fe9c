/*
 * history_export: exports one day of a field's history as CSV with the
 * velquor34 client library, in C.
 *
 *   history_export [-d DAYS_BACK] CONFIGURATION_LINE...
 *   history_export "127.0.0.1 0 /PORT=5000" > level.csv
 *
 * Works on the demonstration plant (velquor34d --demo): the one-minute values
 * of TK101_LEVEL IP_VALUE from midnight to midnight (UTC) of the day
 * DAYS_BACK days before today (default 1: yesterday), read a page at a time
 * with RHIS34DATA. Standard output gets "time,value,status" and one line per
 * value (the time as ISO-8601 UTC, an empty value where the history has none;
 * status 0 good, 32768 bad); standard error a summary. Exit status: 0
 * success, 1 a call failed or the day holds no value, 2 usage or a
 * configuration line the library refused.
 */
#define _POSIX_C_SOURCE 200809L /* gmtime_r */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "velquor34_api.h"

#define PAGE 500 /* values per call */

/* Prints what a failed call left in its error block; returns 1. */
static int report(const char* what, ERRBLOCK* eb) {
    char text[80];
    int16_t length = 0;
    ERRMESS(eb, text, &length);
    fprintf(stderr, "history_export: %s: %.*s (status %d)\n", what, (int)length, text, eb->code);
    return 1;
}

/* An XTS as ISO-8601 UTC, tenths shown when not 0. */
static void iso_time(const XTS* t, char* text, size_t size) {
    XUST u = {0, 0};
    time_t secs;
    struct tm tm;
    size_t n;
    XTS2XUST(t, &u);
    secs = (time_t)u.seconds;
    gmtime_r(&secs, &tm);
    n = strftime(text, size, "%Y-%m-%dT%H:%M:%S", &tm);
    if (u.microseconds >= 100000)
        snprintf(text + n, size - n, ".%dZ", (int)(u.microseconds / 100000));
    else
        snprintf(text + n, size - n, "Z");
}

static int run(int days_back) {
    int32_t recid = 0, ftag = 0, nvalues = 0, total = 0, bad = 0, i;
    int16_t more = 0, type = DA_DT_DOUBLE;
    int16_t statuses[PAGE];
    XTS times[PAGE], from, to;
    double values[PAGE];
    void* buffers[1];
    uint32_t options = 0; /* bit 0 on later pages: start after the start time */
    ERRBLOCK eb = {0, 0, 0};
    XUST start;
    char text[40];
    const char* name = "TK101_LEVEL IP_VALUE";

    DECODRAF(name, (int16_t)strlen(name), &recid, &ftag, &eb);
    if (eb.code != 0 || recid <= 0 || ftag <= 0) {
        fprintf(stderr, "history_export: %s: no server knows this record and field\n", name);
        return 1;
    }

    /* Midnight (UTC) DAYS_BACK days ago, and the last tenth of that day: both
       ends of a read are included. */
    start.seconds = (int32_t)((time(NULL) / 86400 - days_back) * 86400);
    start.microseconds = 0;
    XUST2XTS(&start, &from);
    if (from.ts < 0) {
        fprintf(stderr, "history_export: the day lies before 1972\n");
        return 2;
    }
    to = from;
    to.ts += 864000 - 1;
    if (to.ts >= 1262304000) { /* the day runs into the next four-year cycle */
        to.ts -= 1262304000;
        to.cycle += 1;
    }

    printf("time,value,status\n");
    buffers[0] = values;
    for (;;) {
        RHIS34DATA(0, (int32_t)options, 0, recid, 0, &from, &to, 1, &ftag, &type, PAGE, statuses, times, buffers,
                   &nvalues, &more, &eb);
        if (eb.code != 0) return report("RHIS34DATA", &eb);
        for (i = 0; i < nvalues && i < PAGE; ++i) {
            unsigned status = (uint16_t)statuses[i];
            iso_time(&times[i], text, sizeof text);
            if ((status & 0xC000u) == 0xC000u)
                printf("%s,,%u\n", text, status);
            else
                printf("%s,%.17g,%u\n", text, values[i], status);
            if (status & 0x8000u) ++bad;
        }
        total += nvalues;
        /* The next page starts after the last time returned. */
        if (more == 0 || nvalues <= 0) break;
        from = times[nvalues - 1];
        options = 1;
    }
    if (fflush(stdout) != 0) {
        perror("history_export: standard output");
        return 1;
    }
    fprintf(stderr, "history_export: %d values of %s (%d bad)\n", (int)total, name, (int)bad);
    return total > 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    int i, rc, first = 1, days_back = 1;
    if (argc >= 3 && strcmp(argv[1], "-d") == 0) {
        days_back = atoi(argv[2]);
        first = 3;
    }
    if (argc <= first || days_back < 0 || days_back > 10000) {
        fprintf(stderr,
                "usage: history_export [-d DAYS_BACK] CONFIGURATION_LINE...\n"
                "  e.g. history_export \"127.0.0.1 0 /PORT=5000\" > level.csv\n");
        return 2;
    }
    if (!DaInitialize(0)) {
        fprintf(stderr, "history_export: the library did not start\n");
        return 1;
    }
    for (i = first; i < argc; ++i) {
        ERRBLOCK eb = {0, 0, 0};
        if (DaAddServer(argv[i], &eb) == 0) {
            report(argv[i], &eb);
            DaShutdown();
            return 2;
        }
    }
    rc = run(days_back);
    DaShutdown();
    return rc;
}
