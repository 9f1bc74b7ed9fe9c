// vq34_version: the version of the loaded library.
#include "velquor34_api.h"

extern "C" VQ34_API const char* vq34_version(void) { return VELQUOR34_VERSION_STRING; }
