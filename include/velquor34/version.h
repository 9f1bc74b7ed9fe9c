/*
 * velquor34/version.h - version of the velquor34 client access library
 * headers (included by velquor34_api.h).
 *
 * The numbers follow the project's version in CMakeLists.txt (a test checks
 * that they agree). Compare VELQUOR34_VERSION_NUMBER at compile time; call
 * vq34_version() for the version of the library actually loaded.
 */
#ifndef VELQUOR34_VERSION_H
#define VELQUOR34_VERSION_H

#define VELQUOR34_VERSION_MAJOR 1
#define VELQUOR34_VERSION_MINOR 0
#define VELQUOR34_VERSION_PATCH 0
#define VELQUOR34_VERSION_STRING "1.0.0"

/* One number for comparisons: major * 10000 + minor * 100 + patch. */
#define VELQUOR34_VERSION_NUMBER \
    (VELQUOR34_VERSION_MAJOR * 10000 + VELQUOR34_VERSION_MINOR * 100 + VELQUOR34_VERSION_PATCH)

#endif /* VELQUOR34_VERSION_H */
