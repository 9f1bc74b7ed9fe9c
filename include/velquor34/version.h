/**
 * @file
 * @brief Version of the velquor34 client access library headers (included by velquor34_api.h).
 *
 * The numbers follow the project's version in CMakeLists.txt (a test checks
 * that they agree). Compare VELQUOR34_VERSION_NUMBER at compile time; call
 * vq34_version() for the version of the library actually loaded.
 * @ingroup vq34_version
 */
#ifndef VELQUOR34_VERSION_H
#define VELQUOR34_VERSION_H

/**
 * @defgroup vq34_version Version
 * @brief The version of the headers a program is built with.
 *
 * The library's SONAME changes with the major version only. vq34_version()
 * gives the version of the library actually loaded, which may differ.
 * @{
 */

/** @brief Major version of the headers. */
#define VELQUOR34_VERSION_MAJOR 1
/** @brief Minor version of the headers. */
#define VELQUOR34_VERSION_MINOR 0
/** @brief Patch version of the headers. */
#define VELQUOR34_VERSION_PATCH 0
/** @brief Version of the headers as "MAJOR.MINOR.PATCH". */
#define VELQUOR34_VERSION_STRING "1.0.0"

/** @brief One number for comparisons: major * 10000 + minor * 100 + patch. */
#define VELQUOR34_VERSION_NUMBER \
    (VELQUOR34_VERSION_MAJOR * 10000 + VELQUOR34_VERSION_MINOR * 100 + VELQUOR34_VERSION_PATCH)

/** @} */

#endif /* VELQUOR34_VERSION_H */
