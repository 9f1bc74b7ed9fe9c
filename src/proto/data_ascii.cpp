// The text calls of one field are table rows (proto/data_ascii.h); this unit
// keeps the family's object in the protocol library.
#include "proto/data_ascii.h"
