/*
 * read_write: reads and writes field values with the velquor34 client
 * library, in C.
 *
 *   read_write CONFIGURATION_LINE...
 *   read_write "127.0.0.1 0 /PORT=5000"
 *
 * Works on the demonstration plant (velquor34d --demo): reads tank 101's
 * level point TK101_LEVEL, writes a new level, reads it back and puts the
 * old value back. Exit status: 0 success, 1 a call failed, 2 usage or a
 * configuration line the library refused.
 */
#include <stdio.h>
#include <string.h>

#include "velquor34_api.h"

/* Prints what a failed call left in its error block; returns 1. */
static int report(const char* what, ERRBLOCK* eb) {
    char text[80];
    int16_t length = 0;
    ERRMESS(eb, text, &length);
    fprintf(stderr, "read_write: %s: %.*s (status %d)\n", what, (int)length, text, eb->code);
    return 1;
}

/* Record identifier and field tag of "RECORD FIELD", searched over the servers. */
static int field(const char* name, int32_t* recid, int32_t* ftag) {
    ERRBLOCK eb = {0, 0, 0};
    DECODRAF(name, (int16_t)strlen(name), recid, ftag, &eb);
    if (eb.code != 0 || *recid <= 0 || *ftag <= 0) {
        fprintf(stderr, "read_write: %s: no server knows this record and field\n", name);
        return 0;
    }
    return 1;
}

static int run(void) {
    int32_t level = 0, ft_value = 0, ft_quality = 0, ft_units = 0;
    ERRBLOCK eb = {0, 0, 0};
    double value = 0, old = 0;

    if (!field("TK101_LEVEL IP_VALUE", &level, &ft_value) || !field("TK101_LEVEL IP_QUALITY", &level, &ft_quality) ||
        !field("TK101_LEVEL IP_ENG_UNITS", &level, &ft_units))
        return 1;
    printf("TK101_LEVEL is record %d on server %d\n", (int)DaGetRecordId(level), (int)DaGetServerIndex(level));

    /* One field in one type. */
    DB2DUBL(level, ft_value, &old, &eb);
    if (eb.code != 0) return report("DB2DUBL", &eb);
    printf("IP_VALUE = %g\n", old);

    /* Several fields in one call: a double, a 16-bit integer and a
       12-character field, packed by the value-buffer rule (the double at 0,
       the short at 8, the characters at 10). */
    {
        struct {
            double value;
            int16_t quality;
            char units[12];
        } values;
        const int32_t ftags[3] = {ft_value, ft_quality, ft_units};
        const int16_t types[3] = {DA_DT_DOUBLE, DA_DT_INT16, 12};
        int16_t done = 0;
        RDBVALS(level, 3, ftags, types, &values, &done, &eb);
        if (eb.code != 0) return report("RDBVALS", &eb);
        printf("RDBVALS: %d values: IP_VALUE %g, IP_QUALITY %d, IP_ENG_UNITS \"%.12s\"\n", (int)done, values.value,
               (int)values.quality, values.units);
    }

    /* Write, read back, restore. */
    DUBL2DB(level, ft_value, old + 1.25, &eb);
    if (eb.code != 0) return report("DUBL2DB", &eb);
    DB2DUBL(level, ft_value, &value, &eb);
    if (eb.code != 0) return report("DB2DUBL", &eb);
    printf("after writing %g: IP_VALUE = %g\n", old + 1.25, value);
    if (value != old + 1.25) {
        fprintf(stderr, "read_write: the value read back differs from the value written\n");
        return 1;
    }
    DUBL2DB(level, ft_value, old, &eb);
    if (eb.code != 0) return report("DUBL2DB", &eb);

    /* A character field: written as characters, read back blank-padded. */
    {
        char units[12];
        CHBF2DB(level, ft_units, "m", 1, &eb);
        if (eb.code != 0) return report("CHBF2DB", &eb);
        DB2CHBF(level, ft_units, units, (int16_t)sizeof units, &eb);
        if (eb.code != 0) return report("DB2CHBF", &eb);
        printf("IP_ENG_UNITS = \"%.12s\"\n", units);
    }

    /* A write the server refuses: text into a number. */
    {
        char text[] = "not a number";
        DA_VARTEXT v;
        int16_t type = DA_DT_VARTEXT, done = 0;
        v.text = text;
        v.length = (int16_t)strlen(text);
        memset(v.word, 0, sizeof v.word);
        WDBVALS(level, 1, &ft_value, &type, &v, &done, &eb);
        if (eb.code == 0) {
            fprintf(stderr, "read_write: the server took \"%s\" as a number\n", text);
            return 1;
        }
        report("WDBVALS of a text into IP_VALUE (refused, as expected)", &eb);
    }
    return 0;
}

int main(int argc, char** argv) {
    int i, rc;
    if (argc < 2) {
        fprintf(stderr, "usage: read_write CONFIGURATION_LINE...\n  e.g. read_write \"127.0.0.1 0 /PORT=5000\"\n");
        return 2;
    }
    printf("velquor34 library %s (built with headers %s)\n", vq34_version(), VELQUOR34_VERSION_STRING);
    if (!DaInitialize(0)) {
        fprintf(stderr, "read_write: the library did not start\n");
        return 1;
    }
    for (i = 1; i < argc; ++i) {
        ERRBLOCK eb = {0, 0, 0};
        if (DaAddServer(argv[i], &eb) == 0) {
            report(argv[i], &eb);
            DaShutdown();
            return 2;
        }
    }
    rc = run();
    DaShutdown();
    return rc;
}
