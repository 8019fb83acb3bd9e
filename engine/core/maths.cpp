// The random generator, the integer scramble, 16.16 fixed point and table trigonometry.
#include "engine/core/maths.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"

// Supplies the engine's random numbers and its integer and float geometry. The generator is two
// 32-bit words, m_high and m_low, that step() advances together, so each draw moves the one
// sequence on for later callers; saving and restoring use a single backup slot. Cosine, sine and
// arctangent read tables filled during static initialisation, and symmetry covers the angles
// outside them. The matrix products build their result in a local array and copy it out last, so
// the output may be one of the inputs.
static uint32_t m_high = 0xDEADBEEF, m_low = 0x01234567;
static uint32_t m_high_backup = 0xDEADBEEF, m_low_backup = 0x01234567;

// Swaps the 16-bit halves of m_high, adds m_low, then adds the new m_high to m_low. Two zero words
// would stay zero for good, so ruko_random_set_seeds must not be given such a pair.
static uint32_t step()
{
    m_high = ((m_high << 16) | (m_high >> 16)) + m_low;
    m_low += m_high;
    return m_high;
}

int ruko_rand()
{
    return (int)step();
}

int ruko_random(unsigned n)
{
    if (n == 0) return 0;
    return (int)(step() % n);
}

// Equal seeds give equal sequences. The backup slot is left alone, so a later restore returns to
// the state saved before.
void ruko_srand(int seed)
{
    if (seed == 0) {
        m_low = 0xDEADBEEF;
        m_high = 0x60009755;
    } else {
        m_low = (uint32_t)seed;
        m_high = (uint32_t)seed ^ 0xBEAD29BAu;
    }
}

void ruko_random_save()
{
    m_high_backup = m_high;
    m_low_backup = m_low;
}

void ruko_random_restore()
{
    m_high = m_high_backup;
    m_low = m_low_backup;
}

void ruko_random_get_seeds(uint32_t *high, uint32_t *low)
{
    if (high) *high = m_high;
    if (low) *low = m_low;
}

void ruko_random_set_seeds(uint32_t high, uint32_t low)
{
    m_high = high;
    m_low = low;
}

// Not one-to-one: 0x59C and 0x158 both make the first product 0 and so both end as 1917593.
int32_t ruko_mangle_int32(int32_t value)
{
    // Wrap-around products in unsigned arithmetic; the shifts propagate the sign.
    uint32_t v = (uint32_t)value;
    uint32_t t = (v ^ 0x59Cu) * (v ^ 0x158u);
    t += (uint32_t)((int32_t)t >> 8);
    t = (t ^ 0x59Cu) * (t ^ 0x52Du);
    t += (uint32_t)((int32_t)t >> 8);
    t += (uint32_t)((int32_t)t >> 8);
    return (int32_t)t;
}

int32_t fmul(int32_t a, int32_t b)
{
    // The product needs 64 bits: 1.5 * 2.0 is 98304 * 131072, and the shift brings it back to
    // 196608, or 3.0. Negative results round down, not towards zero.
    return (int32_t)(((int64_t)a * b) >> 16);
}
int32_t fmul_i(int32_t a, int32_t b)
{
    return fmul(a, b);
}

int32_t fdiv(int32_t a, int32_t b)
{
    if (b == 0) return 0x0FFFFFFF;
    // Scaling before dividing keeps the fraction: 1.0 / 2.0 is 65536 * 65536 / 131072 = 32768.
    return (int32_t)(((int64_t)a * 65536) / b);
}

// Both tables are filled once from their formulas before main runs.
static int32_t cos_table[4097];
static int32_t atan_table[2049];
static const bool tables_built = [] {
    const double pi = 3.14159265358979323846;
    // The end entry is included because fcos reads index 4096 at exactly a quarter turn.
    for (int i = 0; i <= 4096; i++)
        cos_table[i] = (int32_t)std::lround(65536.0 * std::cos(i * (pi / 2) / 4096));
    for (int i = 0; i <= 2048; i++)
        atan_table[i] = (int32_t)std::lround(std::atan(i / 2048.0) * 65536.0 / (2 * pi));
    return true;
}();
const int32_t *cos_val = cos_table;
const int32_t *atan_val = atan_table;

int32_t fcos(int32_t angle)
{
    (void)tables_built;
    // Rounds to one of 16384 steps a turn; the mask wraps negative and large angles. Half a turn,
    // 0x8000, gives step 0x2000, which folds to itself and reads -cos_table[0], or -65536.
    int32_t i = (int32_t)(((uint32_t)angle + 2) >> 2) & 0x3FFF;
    if (i > 0x1FFF) i = 0x4000 - i;
    if (i > 0xFFF) return -cos_table[0x2000 - i];
    return cos_table[i];
}

int32_t fsin(int32_t angle)
{
    return fcos((int32_t)((uint32_t)angle + 0x4000));
}

// Expects an index of at least 0. Both callers reduce their ratio to 1.0 or less first, which
// keeps it within 2048.
static int32_t atan_lookup(int64_t i)
{
    if (i > 2048) {
        ruko_debugf("x out of range: %d\n", (int)i);
        i = 2048;
    }
    return atan_table[i];
}

int32_t ftan(int32_t ratio)
{
    int64_t x = ratio;
    int32_t s = 1;
    if (x < 0) {
        s = -1;
        x = -x;
    }
    bool mirror = false;
    // Above 1.0 the table is read for 1/x and the angle taken from a quarter turn: for 2.0, index
    // 1024 gives 4836, and 16384 - 4836 = 11548.
    if (x > 0x10000) {
        x = ((int64_t)1 << 32) / x;
        mirror = true;
    }
    int32_t a = atan_lookup(x >> 5);
    if (mirror) a = 0x4000 - a;
    return a * s;
}

int32_t ftan2(int32_t x, int32_t y)
{
    // So small an x counts as vertical, which also keeps zero out of the division; (0, 0) gives
    // 0xC000.
    if (x >= -511 && x <= 511) return y < 0 ? 0x4000 : 0xC000;
    int64_t r = (-(int64_t)y * 65536) / x;
    int32_t s = r < 0 ? -1 : 1;
    if (r < 0) r = -r;
    bool mirror = false;
    int64_t i;
    if (r <= 0x10000) {
        i = r >> 5;
    } else {
        i = (((int64_t)1 << 32) / r) >> 5;
        mirror = true;
    }
    int32_t a = atan_lookup(i);
    if (mirror) a = 0x4000 - a;
    a *= s;
    // The ratio cannot tell opposite directions apart, so the left half gets half a turn more:
    // (-65536, -65536) gives -8192 + 32768 = 0x6000, up and left.
    if (x < 0) a += 0x8000;
    return a & 0xFFFF;
}

int32_t fdist(int32_t dx, int32_t dy)
{
    int64_t ax = std::llabs((int64_t)dx), ay = std::llabs((int64_t)dy);
    int64_t big = ax > ay ? ax : ay, small = ax > ay ? ay : ax;
    // For 3 and 4 this gives 4 + 1 = 5; for 10 and 10 it gives 15, where the true length is about
    // 14.1.
    return (int32_t)(big + (small >> 1));
}

void ruko_normalize(float *v)
{
    if (!v) return;
    float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector becomes the y axis, so callers get a unit vector and no division by zero.
    if (len == 0.0f) {
        v[0] = 0;
        v[1] = 1;
        v[2] = 0;
        return;
    }
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
}

void ruko_cross_product(const float *a, const float *b, float *out)
{
    float x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2],
          z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void ruko_get_identity_matrix(float *m)
{
    std::memset(m, 0, 12 * sizeof(float));
    m[0] = m[4] = m[8] = 1.0f;
}

void ruko_apply_matrix(const float *m, const float *v, float *out)
{
    float r[3];
    for (int i = 0; i < 3; i++)
        r[i] = m[3 * i] * v[0] + m[3 * i + 1] * v[1] + m[3 * i + 2] * v[2] + m[9 + i];
    std::memcpy(out, r, sizeof r);
}

void ruko_apply_matrix_inverse(const float *m, const float *v, float *out)
{
    float d[3] = {v[0] - m[9], v[1] - m[10], v[2] - m[11]};
    // Uses the transpose over the squared length of the first column, which undoes rotation with
    // uniform scale only. A zero column sends each point to the origin.
    float n = m[0] * m[0] + m[3] * m[3] + m[6] * m[6];
    float s = n != 0.0f ? 1.0f / n : 0.0f;
    float r[3];
    for (int c = 0; c < 3; c++) r[c] = s * (m[c] * d[0] + m[3 + c] * d[1] + m[6 + c] * d[2]);
    std::memcpy(out, r, sizeof r);
}

// out = a applied after b: out(v) = a(b(v)).
void ruko_matrix_mul(const float *a, const float *b, float *out)
{
    float r[12];
    for (int row = 0; row < 3; row++) {
        for (int col = 0; col < 3; col++)
            r[3 * row + col] =
                a[3 * row] * b[col] + a[3 * row + 1] * b[3 + col] + a[3 * row + 2] * b[6 + col];
        r[9 + row] =
            a[3 * row] * b[9] + a[3 * row + 1] * b[10] + a[3 * row + 2] * b[11] + a[9 + row];
    }
    std::memcpy(out, r, sizeof r);
}

void ruko_get_vector_rotation_matrix(float *m, float *axis, float angle)
{
    // Normalises the caller's axis in place. The angle is in radians, not in the 65536 units of
    // fcos.
    ruko_normalize(axis);
    float x = axis[0], y = axis[1], z = axis[2];
    float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    float r[12] = {t * x * x + c,
                   t * x * y - s * z,
                   t * x * z + s * y, //
                   t * x * y + s * z,
                   t * y * y + c,
                   t * y * z - s * x, //
                   t * x * z - s * y,
                   t * y * z + s * x,
                   t * z * z + c, //
                   0,
                   0,
                   0};
    std::memcpy(m, r, sizeof r);
}

// Scale first, then the rotations about x, y and z in that order, then the position.
void ruko_get_transformation_matrix(float *m, const float *scale, const float *rotation,
                                    const float *position)
{
    float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float result[12];
    ruko_get_identity_matrix(result);
    for (int i = 0; i < 3; i++) { result[4 * i] = scale ? scale[i] : 1.0f; }
    for (int i = 0; i < 3; i++) {
        float rot[12];
        ruko_get_vector_rotation_matrix(rot, axes[i], rotation ? rotation[i] : 0.0f);
        // Multiplying from the left makes each rotation act after what is already in result.
        ruko_matrix_mul(rot, result, result);
    }
    for (int i = 0; i < 3; i++) result[9 + i] = position ? position[i] : 0.0f;
    std::memcpy(m, result, sizeof result);
}
