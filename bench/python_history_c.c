/*
 * The C side of bench/python_history.py: reads the raw history of one field
 * between two times with RHIS34DATA, page after page, into one array of
 * values and one of times, as the Python package does, and prints
 * "<values> <seconds>".
 *
 *   python_history_c CONFIG_LINE RECORD FIELD START_TS START_CYCLE END_TS END_CYCLE
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "velquor34_api.h"

/* ROOM is both the page size handed to RHIS34DATA and the starting capacity of the accumulated
   arrays; the per-page buffers stay at ROOM entries for the whole run. */
enum { ROOM = 100000 };

/* Reads the monotonic clock as seconds with a fractional part, so the measured interval cannot
   jump with wall-clock changes. */
static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    if (argc != 8) {
        fprintf(stderr, "usage: python_history_c CONFIG_LINE RECORD FIELD START_TS START_CYCLE END_TS END_CYCLE\n");
        return 2;
    }
    ERRBLOCK eb = {0, 0, 0};
    if (!DaInitialize(0) || !DaAddServer(argv[1], &eb) || eb.code != 0) {
        fprintf(stderr, "python_history_c: no server (%d)\n", eb.code);
        return 1;
    }
    char name[200];
    snprintf(name, sizeof name, "%s %s", argv[2], argv[3]);
    int32_t recid = 0, ftag = 0;
    /* DECODRAF resolves the "RECORD FIELD" name built above into the record id and field tag that
       every RHIS34DATA call uses; a nonzero code stops the program before any memory is taken. */
    DECODRAF(name, (int16_t)strlen(name), &recid, &ftag, &eb);
    if (eb.code != 0) return 1;
    XTS t1 = {atoi(argv[4]), atoi(argv[5])}, t2 = {atoi(argv[6]), atoi(argv[7])};
    const int16_t type = -6;
    size_t cap = ROOM, total = 0;
    double* all_values = malloc(cap * sizeof(double));
    XTS* all_times = malloc(cap * sizeof(XTS));
    int16_t* all_status = malloc(cap * sizeof(int16_t));
    double* values = malloc(ROOM * sizeof(double));
    XTS* times = malloc(ROOM * sizeof(XTS));
    int16_t* statuses = malloc(ROOM * sizeof(int16_t));
    double start = now();
    int32_t options = 0;
    for (;;) {
        int32_t n = 0;
        int16_t more = 0;
        /* One destination buffer per requested field, and only one field is read. */
        void* const ptrs[1] = {values};
        RHIS34DATA(0, options, 0, recid, 0, &t1, &t2, 1, &ftag, &type, ROOM, statuses, times, ptrs, &n, &more, &eb);
        if (eb.code != 0) {
            fprintf(stderr, "python_history_c: RHIS34DATA %d\n", eb.code);
            return 1;
        }
        /* Capacity doubles until the page fits: with cap 100000, total 100000 and n 100000 it
           becomes 200000. All three arrays grow together, so one index still matches a value, its
           time and its status. */
        if (total + (size_t)n > cap) {
            while (total + (size_t)n > cap) cap *= 2;
            all_values = realloc(all_values, cap * sizeof(double));
            all_times = realloc(all_times, cap * sizeof(XTS));
            all_status = realloc(all_status, cap * sizeof(int16_t));
        }
        memcpy(all_values + total, values, (size_t)n * sizeof(double));
        memcpy(all_times + total, times, (size_t)n * sizeof(XTS));
        memcpy(all_status + total, statuses, (size_t)n * sizeof(int16_t));
        total += (size_t)n;
        /* An empty page also ends the loop, which keeps times[n - 1] below in bounds. */
        if (more == 0 || n == 0) break;
        /* The next page starts at the last time returned. From then on options bit 0 is set, the
           bit history_export uses to start after its start time. */
        t1 = times[n - 1];
        options |= 1;
    }
    double seconds = now() - start;
    printf("%zu %.6f\n", total, seconds);
    free(all_values); free(all_times); free(all_status); free(values); free(times); free(statuses);
    DaRelease();
    return 0;
}
