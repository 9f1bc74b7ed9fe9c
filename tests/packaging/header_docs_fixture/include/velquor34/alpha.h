/* Fixture of the header-documentation check: which declarations count as documented. */
#define VQ34_API

/** @brief Documented: a block of its own right before the declaration. */
VQ34_API void RDBVALS(int count);

/* A plain comment documents nothing. */
VQ34_API void MRDBVALS(int count);

/// Documented with line comments.
/// A second line.
VQ34_API int DOCSLASH(void);

typedef struct PAIR {
    int a; /**< documents the member a, not what follows */
} PAIR; /**< documents PAIR */
VQ34_API void TRAILING(void);

VQ34_API void NODOC(void);

/*! Documented, Qt style; the export is sleep, declared as vq34_sleep. */
VQ34_API void vq34_sleep(unsigned seconds);

/** A comment further up does not count once another declaration stands between. */
int unrelated;
VQ34_API void GAMMA2(void);
