// The engine's random generator, fixed-point maths and angle tables.
#pragma once
#include <cstdint>

// 16.16 fixed point: 65536 is 1.0. Angles: 65536 units per turn, y pointing down.
extern const int32_t *cos_val;  // 4097 entries: cosine over a quarter turn
extern const int32_t *atan_val; // 2049 entries: arctangent of 0..1 as angles

// The generator: one process-wide stream, the same on every platform.
int ruko_rand();
// 0 to n - 1; n == 0 gives 0 without stepping.
int ruko_random(unsigned n);
void ruko_srand(int seed);
void ruko_random_save();
void ruko_random_restore();
void ruko_random_get_seeds(uint32_t *high, uint32_t *low);
void ruko_random_set_seeds(uint32_t high, uint32_t low);
// A stateless scramble of an integer.
int32_t ruko_mangle_int32(int32_t value);

int32_t fmul(int32_t a, int32_t b);
int32_t fmul_i(int32_t a, int32_t b);
// 0x0FFFFFFF when b is 0.
int32_t fdiv(int32_t a, int32_t b);
int32_t fcos(int32_t angle);
// fcos(angle + 0x4000): minus the sine, for a y-down screen.
int32_t fsin(int32_t angle);
// The inverse tangent of a 16.16 ratio as a signed angle, at most a quarter turn.
int32_t ftan(int32_t ratio);
// The angle 0..65535 of the screen vector (x, y).
int32_t ftan2(int32_t x, int32_t y);
// max + min / 2 of the absolute values: a length without a square root.
int32_t fdist(int32_t dx, int32_t dy);

// Floating-point helpers of the model code. A matrix is 12 floats: the 3x3 part row by row
// (row r gives output coordinate r), then the translation.
void ruko_normalize(float *v);
void ruko_cross_product(const float *a, const float *b, float *out);
void ruko_get_identity_matrix(float *m);
void ruko_apply_matrix(const float *m, const float *v, float *out);
void ruko_apply_matrix_inverse(const float *m, const float *v, float *out);
void ruko_matrix_mul(const float *a, const float *b, float *out);
void ruko_get_vector_rotation_matrix(float *m, float *axis, float angle);
void ruko_get_transformation_matrix(float *m, const float *scale, const float *rotation,
                                    const float *position);
