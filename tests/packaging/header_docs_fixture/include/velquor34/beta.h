/* Fixture: the family header of util_beta.list. */
#define VQ34_API

/**
 * @brief Documented over several lines.
 */
VQ34_API int BETA1(int a,
                   int b);
