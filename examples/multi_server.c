/*
 * multi_server: reads the same point from several servers, round after
 * round, and keeps going when a server goes away and comes back.
 *
 *   multi_server [-n ROUNDS] [-i MILLISECONDS] CONFIGURATION_LINE...
 *   multi_server -n 10 -i 500 "127.0.0.1 0 /PORT=5000" "127.0.0.1 0 /PORT=5001"
 *
 * Each round reads TK101_LEVEL IP_VALUE from every server (the demonstration
 * plant, velquor34d --demo). A server whose connection is down fails at
 * once (-1002) rather than blocking; the program then asks the library to
 * reconnect it (DaReconnectServer) before the next read. A server that
 * announces its shutdown is reported through the shutdown callback.
 *
 * Exit status: 0 every server answered in the last round, 1 some did not,
 * 2 usage or a configuration line the library refused.
 */
#define _POSIX_C_SOURCE 200809L /* nanosleep */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "velquor34_api.h"

#define MAX_SERVERS 16

struct server {
    int16_t index;
    const char* line;
    int32_t recid; /* TK101_LEVEL on this server (with its index), 0 until known */
    int32_t ftag;
    int failed;    /* the last read failed */
    int ever_failed;
};

static volatile sig_atomic_t shutdown_notices = 0;

/* Runs on the library's listener thread when a server announces its shutdown. */
static void on_shutdown(int32_t server_index) {
    (void)server_index;
    shutdown_notices = shutdown_notices + 1;
}

static void text_of(ERRBLOCK* eb, char* text) {
    int16_t length = 0;
    ERRMESS(eb, text, &length);
    text[length > 0 && length < 80 ? length : 0] = '\0';
}

/* Finds the record and field on this server alone (a one-entry search list). */
static int locate(struct server* s) {
    ERRBLOCK eb = {0, 0, 0};
    static const char name[] = "TK101_LEVEL IP_VALUE";
    if (!DaSetSearchList(&s->index, 1, NULL)) return 0;
    DECODRAF(name, (int16_t)strlen(name), &s->recid, &s->ftag, &eb);
    DaResetSearchList();
    if (eb.code != 0 || s->recid <= 0 || s->ftag <= 0) {
        s->recid = 0;
        return 0;
    }
    return 1;
}

static void pause_ms(long ms) {
    struct timespec t;
    t.tv_sec = ms / 1000;
    t.tv_nsec = (ms % 1000) * 1000000L;
    while (nanosleep(&t, &t) != 0) {
    }
}

int main(int argc, char** argv) {
    struct server servers[MAX_SERVERS];
    int count = 0, rounds = 5, round, i, all_answered = 0;
    long interval_ms = 1000;

    for (i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "-n") == 0 && i + 1 < argc) {
            rounds = atoi(argv[++i]);
        } else if (strcmp(argv[i], "-i") == 0 && i + 1 < argc) {
            interval_ms = atol(argv[++i]);
        } else if (count < MAX_SERVERS) {
            memset(&servers[count], 0, sizeof servers[count]);
            servers[count++].line = argv[i];
        }
    }
    if (count == 0 || rounds < 1 || interval_ms < 0) {
        fprintf(stderr, "usage: multi_server [-n ROUNDS] [-i MILLISECONDS] CONFIGURATION_LINE...\n");
        return 2;
    }
    if (!DaInitialize(0)) {
        fprintf(stderr, "multi_server: the library did not start\n");
        return 1;
    }
    Velquor34RegisterShutdownCallback(0, on_shutdown, 0);
    for (i = 0; i < count; ++i) {
        ERRBLOCK eb = {0, 0, 0};
        /* A server that cannot be reached now is added all the same. */
        int32_t index = DaAddServer(servers[i].line, &eb);
        if (index == 0) {
            char text[80];
            text_of(&eb, text);
            fprintf(stderr, "multi_server: \"%s\": %s\n", servers[i].line, text);
            DaShutdown();
            return 2;
        }
        servers[i].index = (int16_t)index;
    }

    for (round = 1; round <= rounds; ++round) {
        all_answered = 1;
        for (i = 0; i < count; ++i) {
            struct server* s = &servers[i];
            ERRBLOCK eb = {0, 0, 0};
            double value = 0;
            char text[80];
            if (s->failed) {
                /* Not connected: reconnect now rather than wait for the
                   library's background pass. */
                int16_t status = 0;
                DaReconnectServer(s->index, &status);
            }
            if (s->recid == 0 && !locate(s)) {
                printf("round %d: server %d: not reachable\n", round, s->index);
                s->failed = s->ever_failed = 1;
                all_answered = 0;
                continue;
            }
            DB2DUBL(s->recid, s->ftag, &value, &eb);
            if (eb.code != 0) {
                text_of(&eb, text);
                printf("round %d: server %d: %s (status %d)\n", round, s->index, text, eb.code);
                s->failed = s->ever_failed = 1;
                all_answered = 0;
                continue;
            }
            if (s->failed) printf("round %d: server %d: reconnected\n", round, s->index);
            s->failed = 0;
            printf("round %d: server %d: TK101_LEVEL IP_VALUE = %g\n", round, s->index, value);
        }
        fflush(stdout);
        if (round < rounds) pause_ms(interval_ms);
    }
    if (shutdown_notices > 0) printf("%d shutdown notice(s) received\n", (int)shutdown_notices);
    DaShutdown();
    return all_answered ? 0 : 1;
}
