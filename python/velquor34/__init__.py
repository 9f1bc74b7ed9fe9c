"""velquor34: current values and history of velquor34 servers as Python and
pandas data, through the C client library (libvelquor34_api.so.1)."""
from .client import (Client, RecordRef, Velquor34Error, STATUS_BAD, STATUS_NONE, to_xts, xts_to_ns)
from .plot import plot_trend

__all__ = ["Client", "RecordRef", "Velquor34Error", "STATUS_BAD", "STATUS_NONE", "plot_trend", "to_xts", "xts_to_ns"]
