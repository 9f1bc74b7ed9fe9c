"""Loading libvelquor34_api and declaring the exports this package uses."""
import ctypes
import ctypes.util
import glob
import os

SONAME = "libvelquor34_api.so.1"


class ERRBLOCK(ctypes.Structure):
    _fields_ = [("code", ctypes.c_int16), ("arg1", ctypes.c_int32), ("arg2", ctypes.c_int32)]


class XTS(ctypes.Structure):
    _fields_ = [("ts", ctypes.c_int32), ("cycle", ctypes.c_int32)]


class HisDataRequest(ctypes.Structure):
    _fields_ = [
        ("recid", ctypes.c_int32), ("word2", ctypes.c_uint32), ("word3", ctypes.c_int32),
        ("word4", ctypes.c_int32), ("word5", ctypes.c_int32), ("time1", XTS), ("time2", XTS),
        ("nfields", ctypes.c_int16), ("ftags", ctypes.c_void_p), ("dtypes", ctypes.c_void_p),
        ("limit", ctypes.c_int32), ("statuses", ctypes.c_void_p), ("times", ctypes.c_void_p),
        ("values", ctypes.c_void_p), ("nvalues", ctypes.c_int32), ("status", ctypes.c_int16),
    ]


assert ctypes.sizeof(HisDataRequest) == 96

_P = ctypes.c_void_p
_I16, _I32 = ctypes.c_int16, ctypes.c_int32
_PEB = ctypes.POINTER(ERRBLOCK)
_PXTS = ctypes.POINTER(XTS)
_PI16, _PI32 = ctypes.POINTER(_I16), ctypes.POINTER(_I32)

_PROTOTYPES = {
    "DaInitialize": (_I32, [_I32]),
    "DaRelease": (_I32, []),
    "DaGetReferenceCount": (_I32, []),
    "DaAddServer": (_I32, [ctypes.c_char_p, _PEB]),
    "ERRMESS": (_I32, [_PEB, ctypes.c_char_p, _PI16]),
    "DECODNAM": (None, [ctypes.c_char_p, _I16, _PI32, _PEB]),
    "DECODFT": (_I32, [ctypes.c_char_p, _I16, _PI32, _PEB]),
    "RDBVALS": (None, [_I32, _I16, _P, _P, _P, _PI16, _PEB]),
    "WDBVALS": (None, [_I32, _I16, _P, _P, _P, _PI16, _PEB]),
    "RHIS34DATA": (None, [_I32, _I32, _I32, _I32, _I32, _PXTS, _PXTS, _I16, _P, _P, _I32,
                          _P, _P, _P, _PI32, _PI16, _PEB]),
    "RHIS34INTERPOLATE": (None, [_I32, _I32, _I32, _I32, _I32, _I32, _PXTS, _PXTS, _PXTS, _I16, _P, _P,
                                 _I32, _P, _P, _P, _PI32, _PI16, _PEB]),
    "RHIS34AGGREG": (None, [_I32, _I32, _I32, _I32, _PXTS, _PXTS, _PXTS, _I32, _I32, _I32, _I32, _I32,
                            _I32, _P, _P, _P, _P, _P, _P, _PI32, _PEB]),
    "SMRHIS34DATA": (None, [_I32, ctypes.POINTER(HisDataRequest), _PI32, _PEB]),
    "WHISDATA": (None, [_I32, _I32, _I16, _P, _P, _I32, _PI32, _P, _PI32, _PI32, _PI16, _PI16, _PEB]),
}


def _candidates():
    env = os.environ.get("VELQUOR34_LIB")
    if env:
        yield env
        return
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    for path in sorted(glob.glob(os.path.join(root, "build", "*", SONAME))):
        # A sanitizer build cannot be loaded into an interpreter built without one.
        if "asan" not in path and "tsan" not in path:
            yield path
    found = ctypes.util.find_library("velquor34_api")
    if found:
        yield found
    yield SONAME


_lib = None


def library():
    """The loaded library, with argument and result types declared."""
    global _lib
    if _lib is not None:
        return _lib
    errors = []
    for path in _candidates():
        try:
            lib = ctypes.CDLL(path)
            break
        except OSError as exc:
            errors.append(f"{path}: {exc}")
    else:
        raise OSError("libvelquor34_api.so.1 not found (set VELQUOR34_LIB): " + "; ".join(errors))
    for name, (restype, argtypes) in _PROTOTYPES.items():
        fn = getattr(lib, name)
        fn.restype = restype
        fn.argtypes = argtypes
    _lib = lib
    return lib
