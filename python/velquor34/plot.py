"""Trend plots of history DataFrames (matplotlib is imported only here)."""
import numpy as np

from .client import STATUS_BAD


def bad_stretches(df):
    """(first, last) index labels of each run of rows whose status is bad."""
    if "status" not in df or len(df) == 0:
        return []
    bad = (df["status"].to_numpy().astype(np.uint16) & STATUS_BAD) != 0
    edges = np.diff(np.concatenate(([0], bad.astype(np.int8), [0])))
    starts, ends = np.flatnonzero(edges == 1), np.flatnonzero(edges == -1) - 1
    return [(df.index[a], df.index[b]) for a, b in zip(starts, ends)]


def plot_trend(df, ax=None, title=None, output=None):
    """Draws every column but `status` against time, shading the stretches of
    bad status; saves to `output` when given. Returns the Axes."""
    import matplotlib
    if output is not None and ax is None:
        matplotlib.use("Agg", force=False)
    import matplotlib.pyplot as plt
    fig = None
    if ax is None:
        fig, ax = plt.subplots(figsize=(11, 4.5))
    for column in df.columns:
        if column != "status":
            ax.plot(df.index, df[column], linewidth=0.8, label=str(column))
    for i, (first, last) in enumerate(bad_stretches(df)):
        ax.axvspan(first, last, color="tab:red", alpha=0.2, label="bad status" if i == 0 else None)
    ax.set_xlabel("time (UTC)")
    if title:
        ax.set_title(title)
    ax.grid(True, alpha=0.3)
    ax.legend(loc="best")
    if output is not None:
        (fig or ax.figure).autofmt_xdate()
        (fig or ax.figure).savefig(output, dpi=100, bbox_inches="tight")
        if fig is not None:
            plt.close(fig)
    return ax
